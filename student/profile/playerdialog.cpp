/*
 * Keeps the player list and the state of the dialog's buttons in PlayerForm, and shows that state
 * in PlayerDialog, a modal Qt window. Each widget signal calls a PlayerForm click method and then
 * after(), which copies the form's fields onto the widgets and closes the window once the form
 * sets closed. Before Add, Delete or OK acts, inStepWithFile re-reads the player file and merges
 * in the players added here but not yet written. An entry with an empty block is such an added
 * player, and SaveProfiles gives it a block once the file is written.
 */
#include "playerdialog.h"

#include "mainwindowseam.h"
#include "passworddialog.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tonvale {

namespace {
// Gives nullptr for any index outside the list, including the -1 that means no selection, so
// callers use it both as a bounds check and as a test for a selection.
const PlayerEntry* entryAt(const QVector<PlayerEntry>& players, int index) {
    return index >= 0 && index < players.size() ? &players[index] : nullptr;
}
} // namespace

QStringList PlayerForm::names() const {
    QStringList out;
    for (const PlayerEntry& p : players) out << p.name;
    return out;
}

QString PlayerForm::selectedName() const {
    const PlayerEntry* p = entryAt(players, selected);
    return p ? p->name : QString();
}

void PlayerForm::load() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    players.clear();
    selected = -1;
    profile = ProfileStore::read();
    players = ProfileStore::scanPlayers(profile.text);
    // Every button starts disabled; only clickList or changeName enables them again.
    okEnabled = deleteEnabled = viewEnabled = addEnabled = false;
    QApplication::restoreOverrideCursor();

    platform::Dialogs& dialogs = platform::Dialogs::instance();
    if (!profile.usable()) {
        // The file is then never rewritten by this dialog.
        ProfileStore::tellFailure(QStringLiteral("The player file could not be read."), profile.why,
                                  QStringLiteral("It has been left unchanged."), owner_);
        return;
    }
    // With the main window hidden, no message is shown and no first player is selected, so the
    // buttons stay disabled.
    if (!MainWindowSeam::instance().isMainWindowVisible()) return;
    if (players.isEmpty()) {
        dialogs.messageBox(QStringLiteral("There are no User names in the list.") + common::CRLF +
                               QStringLiteral("Create a new User name for a player then click the Add button.") +
                               common::CRLF +
                               QStringLiteral("Afterwards, You will be asked to create a new password for that User."),
                           platform::Information, QStringLiteral("New Player"), owner_);
    } else {
        // Selecting the first player enables OK, Delete and View.
        clickList(0);
    }
}

void PlayerForm::clickList(int index) {
    // An index from the widget that is out of range, such as -1 when the list is cleared, leaves
    // no selection, yet View stays enabled.
    selected = entryAt(players, index) ? index : -1;
    if (selected >= 0) {
        okEnabled = deleteEnabled = viewEnabled = true;
    } else {
        okEnabled = deleteEnabled = false;
        viewEnabled = true;
    }
    addEnabled = !nameText.isEmpty();
}

void PlayerForm::changeName(const QString& text) {
    nameText = firstLine(text);
    addEnabled = !nameText.isEmpty();
}

// The file is re-read first, so the duplicate check below sees names another instance has written;
// that check is an exact, case-sensitive comparison.
void PlayerForm::clickAdd() {
    if (!inStepWithFile()) return;
    for (const PlayerEntry& p : players) {
        if (p.name == nameText) {
            tellNameExists();
            return;
        }
    }
    const QString typed = nameText;
    // A name that is blank once trimmed adds no entry, but the password question is still asked
    // and its answer goes unused.
    const bool listed = !typed.trimmed().isEmpty();
    if (listed) {
        PlayerEntry p;
        p.name = typed;
        players.append(p);
    }
    const QString answer = PasswordDialog::NewPassword(owner_);
    // Cancelled: the player stays listed without a password.
    if (listed && answer != kCancelSentinel) {
        // last() is the entry appended just above, because listed is true on this path.
        players.last().hasPassword = true;
        players.last().password = answer;
    }
    addEnabled = false;
    // refresh() in after() copies the cleared text into the field while refreshing_ is set, so
    // changeName is not called back.
    nameText.clear();
}

void PlayerForm::clickDelete() {
    PlayerSession& session = PlayerSession::instance();
    // A player the file no longer holds is off the list now: there is no one left to delete.
    bool save = inStepWithFile() && entryAt(players, selected);
    if (save) {
        const QString name = selectedName();
        session.PlayerName = name;
        switch (askPassword(name, true, nullptr)) {
        case Asked::Matched: {
            // A copy is kept so that a failed save can put the deleted player back.
            const QVector<PlayerEntry> before = players;
            players.removeAt(selected);
            selected = -1;
            if (!saveList(name)) players = before;  // still in the file, so still in the list
            // The deletion was saved, or restored after a failed save, in the case above, so the
            // common save below must not run again.
            save = false;
            break;
        }
        case Asked::Cancelled:
            platform::Dialogs::instance().messageBox(
                QStringLiteral("You don't have sufficient permission to delete this user profile."),
                platform::Exclamation, QStringLiteral("Password Verification Failure"), owner_);
            break;
        case Asked::Stopped:
            save = false;
            break;
        }
    }
    if (save) saveList(QString());
    deleteEnabled = false;
    viewEnabled = false;
    if (nameText.isEmpty()) okEnabled = false;
    session.PlayerName.clear();
    MainWindowSeam::instance().selectFrame(0);
}

void PlayerForm::clickOk() {
    if (!inStepWithFile() || !entryAt(players, selected)) return;
    PlayerSession& session = PlayerSession::instance();
    const QString name = selectedName();
    session.PlayerName = name;
    QString answer;
    // Only a matching password logs in; a cancel, or a list that changed under the question,
    // clears the session name.
    if (askPassword(name, false, &answer) != Asked::Matched) {
        session.PlayerName.clear();
        return;
    }
    // A player who is not in the file yet logs in only once written.
    const bool inFile = !players[selected].block.isEmpty();
    // A player already in the file logs in even when the save fails; one added in this dialog
    // needs the save to succeed.
    if (!saveList(QString()) && !inFile) {
        session.PlayerName.clear();
        return;
    }
    session.PlayerPassword = answer;
    // closed and accepted make after() call accept().
    closed = accepted = true;
}

PlayerForm::Asked PlayerForm::askPassword(const QString& name, bool masterToo, QString* given) {
    // The question is asked again after each wrong answer; the loop ends only on a cancel, a list
    // change, or a match.
    for (QString answer = PasswordDialog::GetPassword(owner_);; answer = PasswordDialog::GetPassword(owner_)) {
        // given receives each answer as it comes, so on Cancelled it holds kCancelSentinel.
        if (given) *given = answer;
        if (answer == kCancelSentinel) return Asked::Cancelled;
        // The file may have changed while the question was open: the answer is checked against
        // the password it holds now, so that a password changed meanwhile is the one asked for.
        if (!inStepWithFile() || !entryAt(players, selected) || selectedName() != name) return Asked::Stopped;
        // Case-insensitive: "ABC" matches a stored "abc".
        auto is = [&answer](const QString& password) { return answer.compare(password, Qt::CaseInsensitive) == 0; };
        // The master password is accepted only when masterToo is set, which only clickDelete does.
        if (is(players[selected].password) || (masterToo && is(kMasterPassword))) return Asked::Matched;
        platform::Dialogs::instance().messageBox(QStringLiteral("Wrong Password, try again."), platform::Exclamation,
                                                 QStringLiteral("Password Verification Failure"), owner_);
    }
}

bool PlayerForm::inStepWithFile() {
    // A dialog whose opening read failed lists no one and writes nothing. A file that no longer
    // reads, or is not found (its folder gone or moved), says nothing of who the players are:
    // the list stays, and the save that follows says what went wrong.
    if (!profile.usable()) return true;
    const ProfileText now = ProfileStore::read();
    if (now.status != ProfileRead::Ok) return true;
    const QString chosen = selectedName();
    // The file's players replace the list, and then each added name the file lacks is appended. An
    // added name the file now holds is dropped, since the file's own entry stays. Example: "Ana"
    // is added here and another instance then saves "Ana". Ana is taken, the file's Ana is
    // selected, the message is shown, and false is returned.
    QVector<PlayerEntry> listed = ProfileStore::scanPlayers(now.text);
    QString taken;
    for (const PlayerEntry& p : players) {
        if (!p.block.isEmpty()) continue;  // the file's player: as the file has it now, or gone from it
        const bool inFile = std::any_of(listed.cbegin(), listed.cend(), [&p](const PlayerEntry& q) { return q.name == p.name; });
        if (!inFile) {
            listed.append(p);
        } else if (taken.isEmpty()) {
            taken = p.name;
        }
    }
    players = listed;
    // indexOf finds the first entry with that name. A chosen player since removed from the file
    // gives -1 and clears the selection.
    const int at = int(names().indexOf(taken.isEmpty() ? chosen : taken));
    if (at >= 0) {
        clickList(at);
    } else {
        selected = -1;
        // View and Add keep whatever state they had before.
        okEnabled = deleteEnabled = false;
    }
    if (taken.isEmpty()) return true;
    // Someone else has given the file a player of a name added here: that name is theirs now.
    tellNameExists();
    return false;
}

void PlayerForm::tellNameExists() {
    platform::Dialogs::instance().messageBox(QStringLiteral("This name already exists. Please choose another."),
                                             platform::Information, QStringLiteral("Error"), owner_);
}

void PlayerForm::clickCancel() {
    closed = true;
    accepted = false;
}

bool PlayerForm::SaveProfiles(const QString& deleted) {
    const QStringList gone = deleted.isEmpty() ? QStringList() : QStringList{deleted};
    if (!ProfileStore::SaveProfiles(profile, players, gone, &lastFailure_)) return false;
    // A failed save leaves lastFailure_ set by ProfileStore, and saveList passes it on to
    // tellFailure.
    lastFailure_.clear();
    // The players added here are in the file now.
    for (PlayerEntry& p : players)
        if (p.block.isEmpty()) p.block = ProfileStore::newBlock(p.name, p.hasPassword, p.password);
    return true;
}

bool PlayerForm::saveList(const QString& deleted) {
    // The added names are collected before the save, because a successful save fills their blocks.
    // For example, a failed delete of Bo with Ana and Cy added gives two lines: Bo could not be
    // deleted, and the players "Ana", "Cy" could not be created.
    QStringList added;
    for (const PlayerEntry& p : players)
        if (p.block.isEmpty()) added << QLatin1Char('"') + p.name + QLatin1Char('"');
    if (SaveProfiles(deleted)) return true;
    QStringList what;
    if (!deleted.isEmpty()) what << QStringLiteral("The player \"%1\" could not be deleted.").arg(deleted);
    if (added.size() == 1) what << QStringLiteral("The player %1 could not be created.").arg(added[0]);
    if (added.size() > 1) what << QStringLiteral("The players %1 could not be created.").arg(added.join(QStringLiteral(", ")));
    // This covers a failed save with nothing deleted or added, such as the save clickOk makes for
    // a player already in the file.
    if (what.isEmpty()) what << QStringLiteral("The player list could not be saved.");
    ProfileStore::tellFailure(what.join(common::CRLF), lastFailure_, QStringLiteral("The player file has been left unchanged."),
                              owner_);
    return false;
}

// ---- The window ----------------------------------------------------------------------------

PlayerDialog::PlayerDialog(QWidget* owner) : QDialog(owner), form_(this) {
    setObjectName(QStringLiteral("frmPlayer"));
    setWindowTitle(QStringLiteral("Player"));
    setModal(true);

    auto* choose = new QLabel(QStringLiteral("Choose a player from the list below."), this);
    lbxNames_ = new QListWidget(this);
    lbxNames_->setObjectName(QStringLiteral("lbxNames"));
    lbxNames_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* addLabel = new QLabel(QStringLiteral("Add New Player:"), this);
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName(QStringLiteral("txtName"));
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        // Only OK is the default button, so Enter presses OK unless eventFilter takes it for Add.
        b->setAutoDefault(false);
        return b;
    };
    cmdAdd_ = button("cmdAdd", "Add");
    cmdDelete_ = button("cmdDelete", "Delete");
    cmdOK_ = button("cmdOK", "OK");
    cmdOK_->setDefault(true);
    cmdCancel_ = button("cmdCancel", "Cancel");
    auto* report = new QGroupBox(QStringLiteral("Report"), this);
    report->setObjectName(QStringLiteral("fraReport"));
    cmdReport_ = button("cmdReport", "View");
    cmdCustReport_ = button("cmdCustReport", "Customize");
    auto* reportLayout = new QVBoxLayout(report);
    reportLayout->addWidget(cmdReport_);
    reportLayout->addWidget(cmdCustReport_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(choose, 0, 0);
    // The list spans rows 1 to 4 beside OK, Cancel, Delete and the Report group.
    grid->addWidget(lbxNames_, 1, 0, 4, 1);
    grid->addWidget(cmdOK_, 1, 1);
    grid->addWidget(cmdCancel_, 2, 1);
    grid->addWidget(cmdDelete_, 3, 1);
    grid->addWidget(report, 4, 1);
    grid->addWidget(addLabel, 5, 0);
    grid->addWidget(txtName_, 6, 0);
    grid->addWidget(cmdAdd_, 6, 1);

    connect(lbxNames_, &QListWidget::currentRowChanged, this, [this](int row) {
        // refreshing_ stops the signals that refresh() itself causes from reaching the form again.
        if (refreshing_) return;
        form_.clickList(row);
        after();
    });
    // A click on the name already highlighted selects it again (currentRowChanged stays quiet).
    connect(lbxNames_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (refreshing_) return;
        form_.clickList(lbxNames_->row(item));
        after();
    });
    connect(txtName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (refreshing_) return;
        form_.changeName(text);
        after();
    });
    // Enter in the name field adds the name typed, as Add does, rather than pressing OK for the
    // player highlighted in the list; with no name typed it is the dialog's Enter.
    txtName_->installEventFilter(this);
    connect(cmdAdd_, &QPushButton::clicked, this, [this] { form_.clickAdd(); after(); });
    connect(cmdDelete_, &QPushButton::clicked, this, [this] { form_.clickDelete(); after(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { form_.clickOk(); after(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { form_.clickCancel(); after(); });
    connect(cmdReport_, &QPushButton::clicked, this,
            [this] { MainWindowSeam::instance().showPlayerReport(form_.selectedName(), this); });
    connect(cmdCustReport_, &QPushButton::clicked, this, [this] { MainWindowSeam::instance().customizeReport(this); });
    // The list is still empty here; load() fills it and refreshes again.
    refresh();
}

bool PlayerDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter is taken from the field only while Add is enabled, which means a name has been typed.
    if (watched == txtName_ && event->type() == QEvent::KeyPress && cmdAdd_->isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdAdd_->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PlayerDialog::refresh() {
    refreshing_ = true;
    const QStringList names = form_.names();
    QStringList shown;
    for (int i = 0; i < lbxNames_->count(); ++i) shown << lbxNames_->item(i)->text();
    // The list is rebuilt only when its names differ, so an unchanged list keeps its items as they
    // are.
    if (shown != names) {
        lbxNames_->clear();
        lbxNames_->addItems(names);
    }
    // Row -1 clears the current row; clearSelection also removes any highlight left behind.
    lbxNames_->setCurrentRow(form_.selected);
    if (form_.selected < 0) lbxNames_->clearSelection();
    if (txtName_->text() != form_.nameText) txtName_->setText(form_.nameText);
    cmdOK_->setEnabled(form_.okEnabled);
    cmdDelete_->setEnabled(form_.deleteEnabled);
    cmdAdd_->setEnabled(form_.addEnabled);
    cmdReport_->setEnabled(form_.viewEnabled);
    refreshing_ = false;
}

void PlayerDialog::after() {
    refresh();
    if (!form_.closed) return;
    if (form_.accepted) {
        accept();
    } else {
        // This calls the base reject directly, since the overridden reject would call clickCancel
        // and after() again.
        QDialog::reject();
    }
}

// Escape and the close button pass through here, so the form records the dialog as not accepted.
void PlayerDialog::reject() {
    form_.clickCancel();
    after();
}

void PlayerDialog::load() {
    form_.load();
    refresh();
}

bool PlayerDialog::showPlayerDialog(QWidget* owner) {
    PlayerDialog dialog(owner);
    dialog.load();
    platform::Dialogs::instance().runModal(dialog);
    // True only when clickOk set accepted; a cancel or a close gives false.
    return dialog.form().accepted;
}

} // namespace tonvale
