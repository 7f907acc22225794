// The class database as a document: New, Open, Save, Save As, Exit and the close, against the
// instructor's answers.
#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include "fakeclient.h"
#include "platform/vexel/vexel.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

// The six ways a case drives the window; the switch below maps each to a menu action, the
// toolbar's third button (Save) or the window's own close.
enum class Command { New, Open, Save, SaveAs, Exit, Close };

// One row of the table: the first five fields set a case up, the rest are checked once the command
// has run; closed defaults to false, so rows that leave the window open end at workingFresh.
struct DocCase {
    const char* what;
    Command command;
    bool changed;                     // unsaved work in the working copy before
    std::vector<int> answers;         // message boxes, in order
    // "{X}" names a folder that does not exist, so a save there fails.
    std::vector<const char*> files;   // file dialogs: "{T}" the target folder, "{D}" the data folder, "" cancelled
    // Afterwards:
    QStringList titles;               // the message boxes shown, by title
    // The expected DataChanged once the command and any poll it started are over.
    bool changedAfter;
    // The expected DatabasePath after expand(); the tree's top item must also carry its file name.
    const char* current;              // the document
    const char* annIn;                // a file that holds the working copy's student ("" none)
    bool working;                     // default.mdb is there...
    // Checked as the working copy's Student row count: 0 when fresh from the template, 1 while it
    // still holds Ann.
    bool workingFresh;                // ...and fresh from the template
    // When true the case waits for the window to hide; otherwise it only pumps events and expects
    // the window still shown.
    bool closed = false;
};

// Both folders live as long as the fixture; the table test empties and recreates them for each
// case.
class Documents : public ::testing::Test {
protected:
    // {B}: the one kept copy of the working copy in the data folder.
    QString expand(QString s) const {
        // Read at call time, so "{B}" names the copy kept in the data folder at that moment; with
        // none or several, the text "(n kept copies)" goes in, so the comparison fails and shows
        // the count.
        const QStringList kept = keptCopies(data.path());
        return s.replace("{T}", target.path())
            .replace("{D}", data.path())
            .replace("{X}", "/no/such/folder")
            .replace("{B}", kept.size() == 1 ? kept[0] : QString("(%1 kept copies)").arg(kept.size()));
    }
    // Where the instructor's own files go: Monday.mdb, Junk.mdb, Keep.mdb.
    QTemporaryDir target;
    // The data folder handed to the window; default.mdb, the working copy, is checked here.
    QTemporaryDir data;
};

} // namespace

// Each row runs against a freshly made window and folders, so no case sees another's files or
// answers.
TEST_F(Documents, CommandsFollowTheAnswers) {
    using C = Command;
    const int Yes = platform::AnsYes, No = platform::AnsNo, Cancel = platform::AnsCancel;
    // The title of the "save first?" box, which is also the first expected title whenever one is
    // asked.
    const QString save = "Save File";
    // Take "Open, Yes" as an example. Yes to the save box, then the first file dialog saves the
    // working copy as Keep.mdb and the second opens Monday.mdb. Afterwards Keep.mdb holds Ann,
    // Monday.mdb is the document, default.mdb is gone and nothing is left unsaved.
    const DocCase cases[] = {
        // The working copy holds Ann: what replaces it keeps her in a file of her own, and says so.
        {"New, nothing to save", C::New, false, {}, {}, {"New"}, false, "{D}/default.mdb", "{B}", true, true},
        {"New, No", C::New, true, {No}, {}, {save, "New"}, false, "{D}/default.mdb", "{B}", true, true},
        {"New, Yes", C::New, true, {Yes}, {"{T}/Keep.mdb"}, {save}, false, "{D}/default.mdb", "{T}/Keep.mdb", true, true},
        {"New, Yes, dialog cancelled", C::New, true, {Yes}, {""}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"New, Yes, unwritable", C::New, true, {Yes}, {"{X}/Keep.mdb"}, {save, "Save As"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Open, No", C::Open, true, {No}, {"{T}/Monday.mdb"}, {save, "Open"}, false, "{T}/Monday.mdb", "{B}", false, false},
        {"Open, nothing to save", C::Open, false, {}, {"{T}/Monday"}, {"Open"}, false, "{T}/Monday.mdb", "{B}", false, false},
        {"Open, No, dialog cancelled", C::Open, true, {No}, {""}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Open, No, missing file", C::Open, true, {No}, {"{T}/Absent.mdb"}, {save, "Open"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Open, No, not a database", C::Open, true, {No}, {"{T}/Junk.mdb"}, {save, "Open"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Open, No, the working copy", C::Open, true, {No}, {"{D}/default.mdb"}, {save, "Open"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Open, Yes, Save As cancelled", C::Open, true, {Yes}, {"", "{T}/Monday.mdb"}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Open, Yes", C::Open, true, {Yes}, {"{T}/Keep.mdb", "{T}/Monday.mdb"}, {save}, false, "{T}/Monday.mdb", "{T}/Keep.mdb", false, false},
        {"Save", C::Save, true, {}, {"{T}/Keep"}, {}, true, "{T}/Keep.mdb", "{T}/Keep.mdb", false, false},
        {"Save As, cancelled", C::SaveAs, true, {}, {""}, {}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Save As, unwritable", C::SaveAs, true, {}, {"{X}/Keep.mdb"}, {"Save As"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Save As over a database", C::SaveAs, true, {}, {"{T}/Monday.mdb"}, {}, true, "{T}/Monday.mdb", "{T}/Monday.mdb", false, false},
        {"Save As, typed name of an existing file, kept", C::SaveAs, true, {No}, {"{T}/Monday"}, {"Save As"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Save As onto the working copy", C::SaveAs, true, {}, {"{D}/default.mdb"}, {"Save As"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Exit, nothing to save", C::Exit, false, {}, {}, {}, false, "{D}/default.mdb", "{D}/default.mdb", true, false, true},
        // Exit asks once, as the close does: No, one more answer, would be taken for a second box.
        {"Exit, Cancel", C::Exit, true, {Cancel, No}, {}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Exit, No", C::Exit, true, {No, No}, {}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false, true},
        {"Exit, Yes, dialog cancelled", C::Exit, true, {Yes, No}, {""}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Exit, Yes", C::Exit, true, {Yes, No}, {"{T}/Keep.mdb"}, {save}, true, "{T}/Keep.mdb", "{T}/Keep.mdb", false, false, true},
        {"Close, Yes, unwritable", C::Close, true, {Yes}, {"{X}/Keep.mdb"}, {save, "Save As"}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
        {"Close, Cancel", C::Close, true, {Cancel}, {}, {save}, true, "{D}/default.mdb", "{D}/default.mdb", true, false},
    };
    for (const DocCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh start: the working copy holds Ann; Monday.mdb is a saved class database.
        QDir(target.path()).removeRecursively();
        QDir().mkpath(target.path());
        QDir(data.path()).removeRecursively();
        QDir().mkpath(data.path());
        // A template folder per case, made from scratch so the working copy of each case starts
        // fresh.
        QTemporaryDir share;
        ASSERT_TRUE(putTemplate(share.path()));
        // Monday.mdb is made from the template and holds only Mon; the check near the end uses
        // that to show it was left alone.
        ASSERT_TRUE(makeWorkingCopy(templatePath(), target.path() + "/Monday.mdb"));
        addStudent(target.path() + "/Monday.mdb", "Mon", "LAB9", 11);
        // Bytes that are not a database, for the "not a database" case.
        QFile junk(target.path() + "/Junk.mdb");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();

        // Created inside the loop, so answers and files left unused by one case never reach the
        // next; the guard sends the window's dialogs here until the iteration ends.
        platform::ScriptedDialogs dialogs;
        platform::DialogsOverride guard(&dialogs);
        frmHallbrin w(scratchOptions(data.path(), share.path()));
        // A short shut-down wait keeps the closing cases quick.
        w.server().setShutdownTimeoutMs(500);
        w.Form_Load();
        w.show();
        // Ann goes into the working copy after Form_Load has made it; the row's changed flag, not
        // this edit, decides whether the save box appears.
        addStudent(w.DatabasePath, "Ann", "LAB1", 11);
        w.DataChanged = c.changed;
        // Answers and file names are queued in order and taken one per box or file dialog.
        for (int a : c.answers) dialogs.answers.push_back(a);
        for (const char* f : c.files) dialogs.files.push_back(expand(f));
        // Made before the command, so a poll started by New or Open is counted.
        QSignalSpy polled(&w, &frmHallbrin::pollFinished);

        switch (c.command) {
        case C::New: w.mnuFileNew->trigger(); break;
        case C::Open: w.mnuFileOpen->trigger(); break;
        // Save goes through the toolbar's third button, not a menu item.
        case C::Save: w.toolbarButtons.at(2)->trigger(); break;
        case C::SaveAs: w.mnuFileSaveAs->trigger(); break;
        case C::Exit: w.mnuFileExit->trigger(); break;
        case C::Close: w.close(); break;
        }
        // New and Open may start asking the student programs; waiting for that poll to end lets
        // the path, tree and status settle before checking.
        if (w.isPolling()) {
            ASSERT_TRUE(waitUntil([&] { return polled.count() == 1; }));
        }
        // A closing case may first wait for connected programs, so it waits until the window
        // hides.
        if (c.closed) {
            ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
        } else {
            pump(20);
        }

        // Compared as an ordered list, so a missing, extra or reordered box fails the case.
        QStringList titles;
        for (const platform::ShownMessage& m : dialogs.shown) titles << m.title;
        EXPECT_EQ(titles, c.titles);
        // Only where the save box came first are its text and buttons checked.
        if (!dialogs.shown.isEmpty() && dialogs.shown[0].title == save) {
            EXPECT_EQ(dialogs.shown[0].text, "Do you want to Save default.mdb");
            // Leaving may be called off; New and Open go on either way.
            const bool leaving = c.command == C::Exit || c.command == C::Close;
            // Exit and Close offer Cancel; New and Open ask only Yes or No.
            EXPECT_EQ(dialogs.shown[0].style, leaving ? platform::YesNoCancel : platform::YesNo);
        }
        EXPECT_EQ(w.DataChanged, c.changedAfter);
        EXPECT_EQ(w.DatabasePath, expand(c.current));
        // The tree's top item is named after whichever file is now the document.
        EXPECT_EQ(w.tvwLesson->topLevelItem(0)->text(0), QFileInfo(w.DatabasePath).fileName());
        EXPECT_EQ(w.isVisible(), !c.closed);
        const QString working = data.path() + "/default.mdb";
        // Open leaves default.mdb gone; cases that keep the working copy leave it there.
        EXPECT_EQ(QFileInfo::exists(working), c.working);
        if (c.working) {
            // 0 rows means New replaced it from the template; 1 means Ann is still in it.
            EXPECT_EQ(count(working, "Student"), c.workingFresh ? 0 : 1);
        }
        // An empty annIn means no file is expected to hold Ann, so nothing is checked.
        if (*c.annIn) {
            EXPECT_EQ(rows(expand(c.annIn), "SELECT StudentName FROM Student"), QStringList({"Ann"}));
        }
        // A kept copy is named where it is told.
        if (QString(c.annIn) == "{B}") {
            ASSERT_FALSE(dialogs.shown.isEmpty());
            EXPECT_TRUE(dialogs.shown.back().text.contains(expand("{B}"))) << dialogs.shown.back().text.toStdString();
        }
        // What was not chosen stays as it was.
        if (QString(c.annIn) != "{T}/Monday.mdb") {
            EXPECT_EQ(rows(target.path() + "/Monday.mdb", "SELECT StudentName FROM Student"), QStringList({"Mon"}));
        }
        // A failed open must not create the file it was asked for.
        EXPECT_FALSE(QFileInfo::exists(target.path() + "/Absent.mdb"));
        // No temporary is left behind.
        EXPECT_TRUE(QDir(target.path()).entryList({".*tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// While a poll runs, each command that changes the document is disabled and does nothing even when
// called directly.
TEST_F(Documents, CommandsThatChangeTheDocumentWaitForARunningPoll) {
    QTemporaryDir share;
    ASSERT_TRUE(putTemplate(share.path()));
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard(&dialogs);
    frmHallbrin w(scratchOptions(data.path(), share.path()));
    // With no deadline, the silent client below keeps the poll running until it is stopped.
    w.server().setRequestTimeoutMs(kNoDeadlineMs);
    w.Form_Load();
    FakeClient silent(w.listeningPort());  // keeps the poll waiting
    ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == 1; }));
    // Refresh starts the poll that the silent client never answers.
    w.mnuRefresh_Click();
    ASSERT_TRUE(w.isPolling());
    for (QAction* a : {w.mnuFileNew, w.mnuFileOpen, w.mnuFileSave, w.mnuFileSaveAs, w.mnuViewConnections,
                       w.toolbarButtons.at(0), w.toolbarButtons.at(1), w.toolbarButtons.at(2)})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Even when reached another way, none of them acts.
    dialogs.files = {target.path() + "/Keep.mdb"};
    // Save As reports false when it does nothing.
    EXPECT_FALSE(w.mnuFileSaveAs_Click());
    w.mnuFileNew_Click();
    w.mnuFileOpen_Click();
    // The one queued file name is still unused, so no file dialog was opened.
    EXPECT_EQ(dialogs.files.size(), 1u);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(w.DatabasePath, data.path() + "/default.mdb");
    // Stops the poll that is still waiting on the silent client before the window goes out of
    // scope.
    w.poll().stop(StopReason::Shutdown);
}

// New needs the template to make a fresh working copy; without it the document and Ann stay as
// they were.
TEST_F(Documents, NewWithoutATemplateSaysSoAndKeepsTheDocument) {
    QTemporaryDir share;
    ASSERT_TRUE(putTemplate(share.path()));
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard(&dialogs);
    frmHallbrin w(scratchOptions(data.path(), share.path()));
    w.Form_Load();
    addStudent(w.DatabasePath, "Ann", "LAB1", 11);
    // Removed after Form_Load, so the working copy already exists but New cannot replace it.
    QFile::remove(share.path() + "/templates/default.mdb");
    w.mnuFileNew_Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "New");
    EXPECT_TRUE(dialogs.shown[0].text.contains("missing"));
    EXPECT_FALSE(w.isPolling());
    EXPECT_EQ(count(w.DatabasePath, "Student"), 1);
}

namespace {
// Types a name into the file dialog once it shows and presses Open; a message box the dialog
// raises (such as "File not found") is closed and the dialog then cancelled.
class DocumentsTypeIntoFileDialog : public QObject {
public:
    // Installed on the application, it sees the Show event of every object, including the dialog
    // that mnuFileOpen_Click creates and runs; the destructor removes it.
    explicit DocumentsTypeIntoFileDialog(QString typed) : typed_(std::move(typed)) { qApp->installEventFilter(this); }
    ~DocumentsTypeIntoFileDialog() override { qApp->removeEventFilter(this); }
    // The name filters of the last file dialog shown.
    QStringList filters;
    // Set when any message box shows while the filter is installed.
    bool refused = false;

protected:
    // Only watches; returning false lets every event go on to its object.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        // The box's parent is taken to be the file dialog: the box is rejected first and the
        // dialog on a later turn, so the modal loops end one after the other.
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            refused = true;
            // Deferred with a zero timer so it runs once the box's modal loop is going, not during
            // its Show.
            QTimer::singleShot(0, box, [box] {
                auto* dialog = qobject_cast<QFileDialog*>(box->parentWidget());
                box->reject();
                if (dialog) QTimer::singleShot(0, dialog, &QFileDialog::reject);
            });
        } else if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
            // The filters are read as the dialog shows, before anything is typed.
            filters = dialog->nameFilters();
            QTimer::singleShot(0, dialog, [this, dialog] {
                // The line edit is found by its object name; if none is found, the dialog is
                // accepted with nothing typed in.
                if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(typed_);
                // accept is called through the meta-object system, queued behind the text change.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        }
        return false;
    }

private:
    QString typed_;
};
} // namespace

// The real open dialog: a name typed without extension opens the .mdb of that name, and kept
// work can be listed beside the class databases.
TEST_F(Documents, OpenFindsANameTypedWithoutItsExtension) {
    QTemporaryDir share;
    ASSERT_TRUE(putTemplate(share.path()));
    const QString monday = target.path() + "/Monday.mdb";
    ASSERT_TRUE(makeWorkingCopy(templatePath(), monday));
    // The real dialogs, so a real QFileDialog is shown and the event filter drives it.
    platform::QtDialogs real;
    platform::DialogsOverride guard(&real);
    frmHallbrin w(scratchOptions(data.path(), share.path()));
    w.server().setHostNameLookup({});
    w.Form_Load();
    // The name is typed without ".mdb"; Open must still find Monday.mdb.
    DocumentsTypeIntoFileDialog typing(target.path() + "/Monday");
    w.mnuFileOpen_Click();
    // No message box means the dialog accepted the typed name.
    EXPECT_FALSE(typing.refused);
    EXPECT_EQ(w.DatabasePath, monday);
    // Two filters: the class databases and the kept work beside them.
    ASSERT_EQ(typing.filters.size(), 2);
    EXPECT_TRUE(typing.filters[0].contains("*.mdb)"));
    EXPECT_TRUE(typing.filters[1].contains("*.mdb.bak")) << typing.filters[1].toStdString();
    // Open starts a poll; it must end before the window goes out of scope.
    ASSERT_TRUE(waitUntil([&] { return !w.isPolling(); }));
}

// The status bar says what Open and New did, and what their asking of the student programs
// brought; with no student program connected, nothing was asked and nothing failed.
TEST_F(Documents, OpenAndNewSayWhatTheyDid) {
    enum class How { Open, New, Refresh };
    const struct {
        const char* what;
        How how;
        int programs;   // connected: 1 answers, 2 answers nothing and is waited for until Esc
        const char* status;
    } cases[] = {
        {"Open, none connected", How::Open, 0, "Opened Monday.mdb; no student program is connected."},
        {"New, none connected", How::New, 0, "New class database; no student program is connected."},
        {"Refresh, none connected", How::Refresh, 0, "Refresh: no student program is connected."},
        {"Open, one", How::Open, 1,
         "Opened Monday.mdb; asked the student programs: 1 of 1 program answered; 1 player imported."},
        {"New, one", How::New, 1,
         "New class database; asked the student programs: 1 of 1 program answered; 1 player imported."},
        {"Open, one silent, Esc", How::Open, 2,
         "Opened Monday.mdb; asking the student programs stopped: 1 of 2 programs answered; 1 player imported; "
         "no profile from 127.0.0.1."},
    };
    // One template and Monday.mdb serve every case; Monday.mdb is emptied again at the end of
    // each.
    QTemporaryDir share;
    ASSERT_TRUE(putTemplate(share.path()));
    const QString monday = target.path() + "/Monday.mdb";
    ASSERT_TRUE(makeWorkingCopy(templatePath(), monday));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new data folder for each case, so each window starts with its own working copy.
        QTemporaryDir data;
        platform::ScriptedDialogs dialogs;
        platform::DialogsOverride guard(&dialogs);
        frmHallbrin w(scratchOptions(data.path(), share.path()));
        w.server().setRequestTimeoutMs(kNoDeadlineMs);
        w.server().setHostNameLookup({});
        w.Form_Load();
        // Owns the fake student programs for one case; they disconnect when it is cleared at the
        // end of the iteration.
        std::vector<std::unique_ptr<FakeClient>> room;
        for (int i = 0; i < c.programs; ++i) {
            room.push_back(std::make_unique<FakeClient>(w.listeningPort()));
            // Only the first program answers, with Ann's block; the second has no answer set, so
            // it stays silent.
            if (i == 0)
                room.back()->onRequest = FakeClient::answering(
                    "LAB1", "Tonvale 1.2", platform::Vexel::EncodeText(block("Ann", "a"), platform::kStoredTextKey));
            // Each connection is waited for before the next, so the count matches i + 1.
            ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == i + 1; }));
        }
        QSignalSpy polled(&w, &frmHallbrin::pollFinished);
        // Set for every case but used only by Open.
        dialogs.files = {monday};
        switch (c.how) {
        case How::Open: w.mnuFileOpen->trigger(); break;
        case How::New: w.mnuFileNew->trigger(); break;
        case How::Refresh: w.mnuRefresh->trigger(); break;
        }
        // With a silent program the poll waits until it is stopped; this waits for the progress
        // status first, so Refresh stops a poll already under way.
        if (c.programs == 2) {
            ASSERT_TRUE(waitUntil([&] {
                return w.statusText() == "Opened Monday.mdb; asking the student programs: 1 of 2 answered";
            })) << w.statusText().toStdString();
            w.mnuRefresh->trigger();   // stops it, as Esc does
        }
        ASSERT_TRUE(waitUntil([&] { return polled.count() == 1; }));
        EXPECT_EQ(w.statusText(), c.status);
        EXPECT_TRUE(dialogs.shown.isEmpty());
        // Monday.mdb is emptied of lessons and students so the next case imports into it afresh,
        // giving "1 player imported" again.
        ASSERT_TRUE(execSql(monday, "DELETE FROM Lesson") && execSql(monday, "DELETE FROM Student"));
    }
}

// Kept work opens as it was kept, for the teacher to look at: no student program is asked, and
// nothing changes it until it is saved under a name of its own. A command that would change
// it offers that Save As first; No leaves the kept file as it is.
TEST_F(Documents, KeptWorkOpensAsItWasKeptUntilSavedUnderANameOfItsOwn) {
    // Kept work opens untouched and without a poll; commands that would change it are refused
    // until it is saved under a new name.
    QTemporaryDir share;
    ASSERT_TRUE(putTemplate(share.path()));
    // A name ending ".mdb.bak" in the data folder, which the window treats as kept work.
    const QString kept = data.path() + "/default-2026-12-11-0915.mdb.bak";
    ASSERT_TRUE(makeWorkingCopy(templatePath(), kept));
    const qint64 ann = addStudent(kept, "Ann", "LAB1", 11);
    // SHA-256 of the file's bytes, or an empty array when it cannot be read, so a failed read can
    // never look unchanged.
    auto fingerprint = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    };
    const QByteArray asKept = fingerprint(kept);
    // An empty fingerprint would mean the file could not be read.
    ASSERT_FALSE(asKept.isEmpty());

    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard(&dialogs);
    frmHallbrin w(scratchOptions(data.path(), share.path()));
    w.server().setRequestTimeoutMs(kNoDeadlineMs);
    w.server().setHostNameLookup({});
    w.Form_Load();
    // A connected program that would answer with Cy; any poll would reach it and import Cy.
    FakeClient cy(w.listeningPort());
    cy.onRequest = FakeClient::answering("LAB3", "Tonvale 1.2",
                                         platform::Vexel::EncodeText(block("Cy", "c"), platform::kStoredTextKey));
    ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == 1; }));
    QSignalSpy polled(&w, &frmHallbrin::pollFinished);

    dialogs.files = {kept};
    w.mnuFileOpen->trigger();
    // Pumps events so a poll, if one had started, could show itself.
    pump(50);
    EXPECT_EQ(w.DatabasePath, kept);
    EXPECT_TRUE(w.isKeptWork());
    EXPECT_FALSE(w.isPolling());
    EXPECT_EQ(polled.count(), 0);
    // Cy got no request at all, not merely an ignored one.
    EXPECT_TRUE(cy.requests.isEmpty());
    EXPECT_EQ(w.statusText(), "Opened default-2026-12-11-0915.mdb.bak as it was kept; no student program was asked.");
    EXPECT_EQ(w.tvwLesson->topLevelItem(0)->text(0), "default-2026-12-11-0915.mdb.bak");
    // Ann is looked up by her key and by the row id addStudent returned.
    QTreeWidgetItem* annNode = w.tvwLesson->findNode(studentKey("Ann", "LAB1", 11), ann);
    ASSERT_NE(annNode, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Open");
    EXPECT_TRUE(dialogs.shown[0].text.contains("kept work")) << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.contains("File > Save As...")) << dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(w.DataChanged);

    // Each command that would change it asks first; answered No, it does nothing.
    dialogs.shown.clear();
    // Each command must first offer Save As under the command's own title.
    const struct {
        const char* title;
        std::function<void()> command;
    } changes[] = {
        {"Refresh", [&] { w.mnuRefresh->trigger(); }},
        {"Move", [&] { w.moveStudent(annNode, w.tvwLesson->findNode("Class 12")); }},
        {"Edit", [&] {
             // The Class 12 node is selected so that Edit has something to edit.
             w.tvwLesson->setCurrentItem(w.tvwLesson->findNode("Class 12"));
             w.mnuEditEdit->trigger();
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.title);
        // Each command starts from the same tree; the Move that was refused must leave Class 12 in
        // place.
        ASSERT_NE(w.tvwLesson->findNode("Class 12"), nullptr);
        // No to the offer: the command must then do nothing.
        dialogs.answers = {platform::AnsNo};
        change.command();
        pump(20);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].title, change.title);
        EXPECT_TRUE(dialogs.shown[0].text.contains("kept work")) << dialogs.shown[0].text.toStdString();
        dialogs.shown.clear();
        EXPECT_FALSE(w.isPolling());
        // No editor window was opened for Edit.
        EXPECT_TRUE(dialogs.modalsShown.isEmpty());
        // The kept file's bytes must be exactly as they were kept.
        EXPECT_EQ(fingerprint(kept), asKept);
    }
    // Save is Save As; a name of kept work is refused, whichever it is.
    dialogs.fileDialogsAsked.clear();
    // Two names of kept work, the file itself and another .bak; each of the two Save commands gets
    // one and both are refused.
    dialogs.files = {kept, data.path() + "/default-2026-12-11-1015.mdb.bak"};
    // On kept work the toolbar's Save opens the Save As file dialog.
    w.toolbarButtons.at(2)->trigger();
    EXPECT_FALSE(w.mnuFileSaveAs_Click());
    ASSERT_EQ(dialogs.shown.size(), 2);
    for (const platform::ShownMessage& m : dialogs.shown) {
        EXPECT_EQ(m.title, "Save As");
        EXPECT_TRUE(m.text.contains("kept work, which is never replaced")) << m.text.toStdString();
    }
    // One file dialog for each of the two commands.
    EXPECT_EQ(dialogs.fileDialogsAsked.size(), 2);
    // The refused name was never written.
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/default-2026-12-11-1015.mdb.bak"));
    EXPECT_EQ(w.DatabasePath, kept);
    dialogs.shown.clear();

    // Yes: saved under a name of its own, the Refresh goes into that file.
    const QString tuesday = target.path() + "/Tuesday.mdb";
    // Yes to the offer, and Tuesday.mdb as the new name; the Refresh then runs into it.
    dialogs.answers = {platform::AnsYes};
    dialogs.files = {tuesday};
    w.mnuRefresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return polled.count() == 1; }));
    EXPECT_EQ(w.DatabasePath, tuesday);
    EXPECT_FALSE(w.isKeptWork());
    // Ann comes from the kept file and Cy from the poll.
    EXPECT_EQ(rows(tuesday, "SELECT StudentName FROM Student ORDER BY StudentName"), QStringList({"Ann", "Cy"}));
    EXPECT_EQ(w.statusText(), "Refresh: 1 of 1 program answered; 1 player imported.");
    // Saving under a new name left the kept file's bytes as they were.
    EXPECT_EQ(fingerprint(kept), asKept);
    // Only the Refresh offer was shown; the save and the poll raised no box.
    EXPECT_EQ(dialogs.shown.size(), 1);
}
