// The main window's commands: the menu items, the toolbar's buttons and the help buttons, each
// reaching the dialog, window or lesson switch it names.
#include "mainwindow.h"

#include "about.h"
#include "scorebounds.h"

#include "common/basic.h"
#include "common/helpwindow.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "student/lessons/menurules.h"
#include "student/palettes/palettespecs.h"
#include "student/palettes/paletteregistry.h"
#include "student/shell/classlink/frmconfig.h"
#include "student/profile/passworddialog.h"
#include "student/profile/playerdialog.h"
#include "student/profile/playersession.h"
#include "student/profile/profilestore.h"
#include "student/shell/report/reportmodule.h"
#include "student/shell/report/reportoptions.h"

#include <QApplication>
#include <QDialog>
#include <QTreeWidget>

namespace shell {

// ---- Help ------------------------------------------------------------------------------------

void FrmTonvale::cmdHelp_Click() {
    // Finds the first selected list row and takes the number basic::Val reads from its first
    // column as the help context. With no row selected, the lesson stays 0 and the help opens its
    // index page.
    int lesson = 0;
    // Rows are counted from 1 to match SelectedLessonRow, so the item index is row - 1.
    for (int row = 1; row <= lvwLesson->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = lvwLesson->topLevelItem(row - 1);
        if (!item->isSelected()) continue;
        lesson = int(basic::Val(item->text(0)));
        SelectedLessonRow = row;
        break;
    }
    // The context is kept so that F1, which calls showHelp() with no argument, reopens the same
    // page later.
    HelpContextID = lesson;
    showHelp();
}

void FrmTonvale::showHelp() { showHelp(HelpContextID); }

void FrmTonvale::showHelp(int context) {
    // Contexts 1 to 7 map to one page per lesson (4 gives lesson4.html); 0 and every other value
    // open index.html.
    const QString page = context >= 1 && context <= 7 ? QStringLiteral("lesson%1.html").arg(context)
                                                      : QStringLiteral("index.html");
    // The help is read beside the lesson, like a tool window.
    common::HelpWindow::showPage(platform::Paths::shareFile("help"), page, QStringLiteral("Tonvale Help"), this,
                                 [this](QWidget& help) { palettes_->placeAside(help); });
}

// ---- Commands ---------------------------------------------------------------------------------

void FrmTonvale::onMenuCommand(const QString& name, int index) { runMenuCommand(name, index); }

// Dispatches on the menu item's object name; index carries the chosen member of an item group,
// such as an interval term or a device. A name that matches no branch and is not a view palette
// item does nothing.
void FrmTonvale::runMenuCommand(const QString& name, int index) {
    if (name == "mnuFileExit") close();
    else if (name == "mnuGameNewLesson") mnuGameNewLesson_Click();
    else if (name == "mnuGamePlayer") mnuGamePlayer_Click();
    else if (name == "mnuGameRestart") mnuGameRestart_Click();
    else if (name == "mnuHelpContent") mnuHelpContent_Click();
    else if (name == "mnuIntervalTerm") mnuIntervalTerm_Click(index);
    else if (name == "mnuAbout") mnuAbout_Click();
    else if (name == "mnuBounds") showScoreBounds(playerSession(), this);
    else if (name == "mnuChangePassword") mnuChangePassword_Click();
    else if (name == "mnuConfigNetwork") {
        // classLink_ is only created in Form_Load, so before that the network settings item does
        // nothing.
        if (classLink_) classlink::showNetworkSettings(*classLink_, this);
    }
    else if (name == "mnuConfigReport") customizeReport(this);
    else if (name == "mnuExport") tonvale::ProfileStore::exportPlayer();
    else if (name == "mnuImport") tonvale::ProfileStore::importPlayer();
    else if (name == "mnuViewReport") showPlayerReport(playerSession().PlayerName, this);
    else if (name == "mnuPracticeMode") mnuPracticeMode_Click();
    else if (name == "mnuPiano" || name == "mnuDrum") palettes_->toggle(name);
    else if (name == "mnuDevice") mnuDevice_Click(index);
    else if (lessons::viewPaletteItems().contains(name)) {
        palettes_->toggle(name);
    }
}

// Each toolbar key reaches the same method as its menu item; unknown keys are ignored.
void FrmTonvale::Toolbar_ButtonClick(const QString& key) {
    if (key == "User") {
        // Any open player or password window is shut before the player dialog is opened again. A
        // visible QDialog is rejected, ending its exec loop, and any other widget is closed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "frmPlayer" && w->objectName() != "frmPassword") continue;
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
            else if (w->isVisible()) w->close();
        }
        // choosePlayer then resets the lesson area through afterPlayerChoice.
        choosePlayer();
    } else if (key == "New") {
        mnuGameNewLesson_Click();
    } else if (key == "Practice") {
        mnuPracticeMode_Click();
    } else if (key == "Report") {
        showPlayerReport(playerSession().PlayerName, this);
    } else if (key == "Piano") {
        palettes_->toggle("mnuPiano");
    } else if (key == "Drum") {
        palettes_->toggle("mnuDrum");
    }
}

void FrmTonvale::mnuGameNewLesson_Click() {
    // ConfirmQuit asks only while an exercise runs, and with Yes it scores the exercise before the
    // lesson list returns.
    if (!ConfirmQuit()) return;
    state.ExerciseRunning = false;
    SelectFrame(0);
    UpdateMenu();
    state.tools.setMousePointer(lessons::kPointerDefault);
}

void FrmTonvale::mnuGamePlayer_Click() { choosePlayer(); }

void FrmTonvale::choosePlayer() {
    tonvale::PlayerDialog::showPlayerDialog(this);
    // Runs once showPlayerDialog returns, whichever player, if any, was chosen.
    afterPlayerChoice();
}

void FrmTonvale::afterPlayerChoice() {
    // The score frame and list are hidden first. With no player, SelectFrame returns early and
    // they stay hidden; with a player, SelectFrame(0) shows the list again through
    // ResetFrameControls.
    fraScore->hide();
    lvwLesson->hide();
    update();
    SelectFrame(0);
    UpdateMenu();
}

void FrmTonvale::mnuGameRestart_Click() {
    const int answer = platform::Dialogs::instance().messageBox(
        "Are you sure you want to restart this lesson from the beginning?", platform::YesNo, "Question", this);
    // Only an explicit Yes restarts the lesson.
    if (answer != platform::AnsYes) return;
    tonvale::PlayerSession& s = playerSession();
    // The restart puts the level back to 2 and clears the lesson's progress: no attempts, an
    // average of 100 and no completed level. The bounds check keeps the writes to indexes 0 to 7.
    state.CurrentLevel = 2;
    const int n = state.CurrentLesson;
    if (n >= 0 && n <= 7) {
        s.AttemptCount[n] = 0;
        s.AverageScore[n] = 100;
        s.CompletedLevel[n] = 0;
    }
    // SelectFrame rebuilds the same lesson, unloading the old elements first.
    SelectFrame(n);
}

void FrmTonvale::mnuIntervalTerm_Click(int index) {
    // An index outside 1 to 3 is ignored. Otherwise the items are checked radio-style, the style
    // is saved in the profile, and the interval images are swapped.
    if (index < 1 || index > 3) return;
    for (int i = 1; i <= 3; ++i) menus_->intervalTerm(i)->setChecked(i == index);
    playerSession().IntervalStyle = index;
    tonvale::ProfileStore::SaveProfile(playerSession(), state.CurrentLesson, state.CurrentLevel,
                                       tonvale::ProfileStore::SaveReason::Settings);
    palettes::setIntervalImages(state.tools, index);
}

void FrmTonvale::mnuPracticeMode_Click() {
    QAction* item = menus_->item("mnuPracticeMode");
    // The check is flipped here, so the menu item and the toolbar's Practice button share one
    // path. The session copies the new state, the blink timer follows it, and the profile is
    // saved.
    item->setChecked(!item->isChecked());
    playerSession().PracticeMode = item->isChecked();
    setPracticeIndicator();
    tonvale::ProfileStore::SaveProfile(playerSession(), state.CurrentLesson, state.CurrentLevel,
                                       tonvale::ProfileStore::SaveReason::Settings);
}

void FrmTonvale::mnuChangePassword_Click() {
    const QString answer = tonvale::PasswordDialog::NewPassword(this);
    // A result equal to kCancelSentinel leaves the password unchanged and saves nothing.
    if (answer == tonvale::kCancelSentinel) return;
    playerSession().PlayerPassword = answer;
    tonvale::ProfileStore::SaveProfile(playerSession(), state.CurrentLesson, state.CurrentLevel,
                                       tonvale::ProfileStore::SaveReason::Password);
}

void FrmTonvale::mnuAbout_Click() {
    // The dialog lives on the stack, so it must stay modal until runModal returns.
    FrmAbout about(this);
    platform::Dialogs::instance().runModal(about);
}

// The menu always opens the index page, whichever lesson is selected.
void FrmTonvale::mnuHelpContent_Click() { showHelp(0); }

void FrmTonvale::showPlayerReport(const QString& playerName, QWidget* owner) {
    report::openStudentReport(playerName, owner);
}

void FrmTonvale::customizeReport(QWidget* owner) { report::showReportOptions(owner); }

} // namespace shell
