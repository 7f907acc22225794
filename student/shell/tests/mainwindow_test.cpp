// The main window: what its load leaves, the menu states, the lesson list of a profile, the
// commands of the shell, the message hook, closing and unloading.
#include "shelltestsupport.h"

#include "student/shell/about.h"
#include "student/shell/messagehook.h"
#include "student/palettes/paletteregistry.h"
#include "student/shell/pictures.h"
#include "student/sound/midiport.h"

#include "platform/registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace shell {
namespace {

using platform::MidiLogEntry;
using testing::ShellTest;

// Builds the copy-data server name from the application name and the data folder, the same two
// inputs the window's hook is named from, so the sends below reach the window loaded in the test.
QString hookName() { return hookServerName(QCoreApplication::applicationName(), platform::Paths::dataFolder()); }

// Runs the event loop in 20 ms slices until the predicate holds or 60 seconds pass. It returns
// quietly on timeout, so every caller checks the condition again with its own expectation.
void pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Flattens one lesson row into seven strings: the texts of columns 0 to 5, then the check state of
// column 0 as "checked" or "unchecked". This lets a whole row be compared with one expected list.
QStringList rowTexts(const QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; c < 6; ++c) out << item->text(c);
    out << (item->checkState(0) == Qt::Checked ? "checked" : "unchecked");
    return out;
}

// Checks what a fresh load leaves. There is no player, an empty score, a disconnected status with
// a picture, practice off, the lesson frame hidden and the score frame shown. Lesson row 1 is
// selected, no element flags are set and the message hook is registered.
TEST_F(ShellTest, LoadLeavesTheStartState) {
    auto frm = loadedWindow();
    EXPECT_EQ(frm->windowTitle(), "Tonvale 1.3");
    QStringList headers;
    for (int c = 0; c < frm->lvwLesson->columnCount(); ++c) headers << frm->lvwLesson->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"Lesson", "Difficulty", "Level", "Completed", "Average", "Attempts"}));
    // Column widths in twips: the list's width less 4800, then the fixed ones.
    EXPECT_EQ(frm->lvwLesson->columnWidth(0), toPixels(12400 - 4800));
    // Columns 1, 2 and 5 have fixed widths; the check covers every column except 3 and 4.
    EXPECT_EQ(frm->lvwLesson->columnWidth(1), toPixels(1300));
    EXPECT_EQ(frm->lvwLesson->columnWidth(2), toPixels(600));
    EXPECT_EQ(frm->lvwLesson->columnWidth(5), toPixels(1300));
    EXPECT_EQ(frm->lblScore->text(), "0%");
    EXPECT_EQ(frm->lblLessonName->toPlainText(), "Tonvale 1.2\nChoose a Player from the File Menu.");
    EXPECT_EQ(frm->statusText->text(), "Disconnected");
    EXPECT_FALSE(frm->statusPicture->pixmap().isNull());
    EXPECT_FALSE(frm->menus()->item("mnuPracticeMode")->isChecked());
    EXPECT_EQ(frm->toolbar()->practiceImage(), int(ImgPracticeOff));
    EXPECT_FALSE(frm->fraLesson0->isVisible());
    EXPECT_TRUE(frm->fraScore->isVisible());
    // The selected row starts at 1, the first lesson, even before any player is chosen.
    EXPECT_EQ(frm->SelectedLessonRow, 1);
    EXPECT_FALSE(frm->LoadedFlags.any());
    EXPECT_TRUE(frm->hook().isHooked());
    // The four key tables are compared entry by entry against the expected arrays; their values
    // are taken as given.
    const KeyTables& t = keyTables();
    EXPECT_EQ(t.SharpPositions, (std::array<int, 8>{0, 0, 3, -1, 2, 5, 1, 4}));
    EXPECT_EQ(t.SharpSteps, (std::array<int, 8>{0, 3, 0, 4, 1, 5, 2, 6}));
    EXPECT_EQ(t.FlatPositions, (std::array<int, 8>{0, 4, 1, 5, 2, 6, 3, 7}));
    EXPECT_EQ(t.FlatSteps, (std::array<int, 8>{0, 6, 2, 5, 1, 4, 0, 3}));
    // Progress row 5 of lessons 1 to 7 must hold each lesson's exercise count as text, filled at
    // load time before any profile is read.
    for (int lesson = 1; lesson <= 7; ++lesson)
        EXPECT_EQ(session().LessonProgress[5][lesson], QString::number(tonvale::kExerciseCounts[lesson]));
}

// One row of the menu table. The first four fields are inputs: a label for the trace, whether a
// player is set, whether an exercise runs, and the current lesson. The rest are the expected
// enabled states of six menu items.
struct MenuCase {
    const char* what;
    bool player, running;
    int lesson;
    bool game, gamePlayer, exportItem, importItem, option, changePassword;
};

// UpdateMenu is driven from three facts: a player name, the running flag and the current lesson.
// With no player, a stale lesson and a running flag give the same result as none. Lesson 0 with a
// player is the only case that enables export, option and change password.
TEST_F(ShellTest, MenuStatesFromTheThreeFacts) {
    const MenuCase cases[] = {
        {"no player", false, false, 0, false, true, false, true, false, false},
        {"no player, stale lesson", false, true, 3, false, true, false, true, false, false},
        {"exercise running", true, true, 2, true, false, false, false, false, false},
        {"lesson shown, not running", true, false, 5, true, true, false, false, false, false},
        {"lesson list", true, false, 0, false, true, true, true, true, true},
    };
    // One window serves all cases, so each case must set every input itself rather than relying on
    // the previous case's leftovers.
    auto frm = loadedWindow();
    MainMenus& m = *frm->menus();
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        session().PlayerName = c.player ? "Ann" : "";
        frm->state.ExerciseRunning = c.running;
        frm->state.CurrentLesson = qint16(c.lesson);
        // Piano is enabled only for lesson 2 and drum only for lesson 4. Toolbar buttons 8 and 9
        // must then mirror those two items after UpdateMenu.
        m.item("mnuPiano")->setEnabled(c.lesson == 2);
        m.item("mnuDrum")->setEnabled(c.lesson == 4);
        // The lesson frame is shown before each update so that its visibility afterwards comes
        // from UpdateMenu alone: visible exactly when a player is set.
        frm->fraLesson0->show();
        frm->UpdateMenu();
        frm->UpdateMenu();   // idempotent
        EXPECT_EQ(m.item("mnuGame")->isEnabled(), c.game);
        EXPECT_EQ(m.item("mnuGamePlayer")->isEnabled(), c.gamePlayer);
        EXPECT_EQ(m.item("mnuExport")->isEnabled(), c.exportItem);
        EXPECT_EQ(m.item("mnuImport")->isEnabled(), c.importItem);
        EXPECT_EQ(m.item("mnuOption")->isEnabled(), c.option);
        EXPECT_EQ(m.item("mnuChangePassword")->isEnabled(), c.changePassword);
        EXPECT_EQ(frm->fraLesson0->isVisible(), c.player);
        // Toolbar buttons 1, 2 and 4 follow the gamePlayer, game and option items; the button
        // numbers are the toolbar's own indices.
        EXPECT_EQ(frm->toolbar()->button(1)->isEnabled(), c.gamePlayer);
        EXPECT_EQ(frm->toolbar()->button(2)->isEnabled(), c.game);
        EXPECT_EQ(frm->toolbar()->button(4)->isEnabled(), c.option);
        EXPECT_EQ(frm->toolbar()->button(8)->isEnabled(), c.lesson == 2);
        EXPECT_EQ(frm->toolbar()->button(9)->isEnabled(), c.lesson == 4);
    }
}

// Chooses Ann through the scripted login, then Bob, to show the lesson list and session values are
// rebuilt for each player. Nothing from the first player survives the switch.
TEST_F(ShellTest, LessonListOfTheChosenPlayerThenAnother) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();

    scriptLogin("Ann", "pw");
    frm->runMenuCommand("mnuGamePlayer");
    ASSERT_EQ(session().PlayerName, "Ann");
    // Exactly seven rows, one per lesson, are expected; the loop below indexes rows 0 to 6 against
    // lessons 1 to 7.
    ASSERT_EQ(frm->lvwLesson->topLevelItemCount(), 7);
    const QStringList expected[] = {
        {"1. Identify these intervals.", "Incremental", "3", "33%", "75%", "6", "checked"},
        {"2. Playback or Write the following melodies.", "Incremental", "1", "0%", "0%", "0", "unchecked"},
        {"3. Identify these chords.", "Incremental", "1", "0%", "100%", "1", "unchecked"},
        {"4. Playback or Write the following rhythms.", "Incremental", "1", "0%", "0%", "0", "unchecked"},
        {"5. Identify the following cadences.", "Incremental", "1", "0%", "0%", "0", "unchecked"},
        {"6. Identify the following time signatures.", "Incremental", "1", "0%", "0%", "0", "unchecked"},
        {"7. Play the following rhythms.", "Incremental", "1", "0%", "0%", "0", "unchecked"},
    };
    // Only lesson 1 carries Ann's records: level 3, 33% completed, 75% average over 6 attempts. It
    // is the only checked row; lesson 3 shows one attempt at 100%.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rowTexts(frm->lvwLesson->topLevelItem(i)), expected[i]) << i;
    EXPECT_TRUE(frm->lvwLesson->topLevelItem(0)->isSelected());
    // The check in column 0 is display only: the row is not user-checkable, so a click cannot
    // change it.
    EXPECT_FALSE(frm->lvwLesson->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(session().UpperBound, 85);
    EXPECT_EQ(session().LowerBound, 70);
    EXPECT_EQ(session().IntervalStyle, 2);
    EXPECT_EQ(session().AverageScore[1], 75);
    EXPECT_EQ(session().AttemptCount[1], 6);
    EXPECT_EQ(session().CompletedLevel[1], 3);
    // Ann's profile turns practice mode on. The menu check, the toolbar lamp picture and the blink
    // timer must all agree.
    EXPECT_TRUE(frm->menus()->item("mnuPracticeMode")->isChecked());
    EXPECT_EQ(frm->toolbar()->practiceImage(), int(ImgPracticeOn));
    EXPECT_TRUE(frm->tmrPractice->isActive());
    // Exactly one interval terminology item is checked, the one matching IntervalStyle 2.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(frm->menus()->intervalTerm(i)->isChecked(), i == 2);
    // The interval palette's quality buttons show the letters style's pictures.
    const int letters[] = {15, 16, 17, 18, 14};
    // Buttons 3 to 7 of the interval palette map to letters[b - 3]. For example, button 3 expects
    // picture 15, and button 7 expects picture 14.
    for (int b = 3; b <= 7; ++b) EXPECT_EQ(frm->state.tools.Image("frmIntervals", b), letters[b - 3]);

    // Bob has no records: nothing of Ann's is left.
    scriptLogin("Bob", "b");
    frm->runMenuCommand("mnuGamePlayer");
    ASSERT_EQ(session().PlayerName, "Bob");
    // Only columns 2 onward are compared for Bob, since the lesson titles in columns 0 and 1 do
    // not depend on the player.
    for (int i = 0; i < 7; ++i) {
        const QStringList row = rowTexts(frm->lvwLesson->topLevelItem(i));
        EXPECT_EQ(row.mid(2), (QStringList{"1", "0%", "0%", "0", "unchecked"})) << i;
    }
    // A player without records gets average 100, zero attempts and level 0 for every lesson. The
    // list still shows 0% average and level 1.
    for (int lesson = 1; lesson <= 7; ++lesson) {
        EXPECT_EQ(session().AverageScore[lesson], 100);
        EXPECT_EQ(session().AttemptCount[lesson], 0);
        EXPECT_EQ(session().CompletedLevel[lesson], 0);
    }
    // Bob's defaults differ from Ann's stored values: bounds 89/79, terminology 3, practice off
    // and the blink timer stopped.
    EXPECT_EQ(session().UpperBound, 89);
    EXPECT_EQ(session().LowerBound, 79);
    EXPECT_EQ(session().IntervalStyle, 3);
    EXPECT_FALSE(frm->menus()->item("mnuPracticeMode")->isChecked());
    EXPECT_FALSE(frm->tmrPractice->isActive());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(frm->menus()->intervalTerm(i)->isChecked(), i == 3);
}

// Overwrites the profile with a line that is not a stored record, then returns to the lesson list.
// The reread must report failure and reset the rows to defaults instead of keeping Ann's.
TEST_F(ShellTest, UnreadableProfileShowsDefaultsNotThePreviousRows) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Ann", "pw");
    frm->runMenuCommand("mnuGamePlayer");
    ASSERT_EQ(frm->lvwLesson->topLevelItem(0)->text(2), "3");
    {
        QFile f(tonvale::ProfileStore::profilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\"not a stored text\"\r\n");
    }
    // SelectFrame(0) rereads the profile; the first test shows it as the path back to the lesson
    // list.
    frm->SelectFrame(0);
    EXPECT_FALSE(frm->lessonList().profileRead());
    EXPECT_EQ(rowTexts(frm->lvwLesson->topLevelItem(0)).mid(2), (QStringList{"1", "0%", "0%", "0", "unchecked"}));
    EXPECT_EQ(session().AverageScore[1], 100);
}

// Drives the device menu, then sends copy-data messages of kind 3 to the hook. Only the exact
// lowercase texts act: "closemidi" closes the open port and "openmidi" reopens the device chosen
// earlier.
TEST_F(ShellTest, MessageHookClosesAndReopensTheChosenDevice) {
    midi_.setOutputs({"Synth A", "Synth B"});
    auto frm = loadedWindow();
    frm->menus()->device(2)->trigger();   // device 1
    ASSERT_EQ(midi_.openConnections(), 1);
    ASSERT_TRUE(sendCopyData(hookName(), 3, "closemidi"));
    // The copy-data message is handled through the event loop, so the test pumps events until the
    // connection count changes.
    pumpUntil([&] { return midi_.openConnections() == 0; });
    EXPECT_EQ(midi_.openConnections(), 0);
    ASSERT_TRUE(sendCopyData(hookName(), 3, "OpenMIDI"));   // other letter case: nothing
    ASSERT_TRUE(sendCopyData(hookName(), 2, "openmidi"));   // other kind: nothing
    ASSERT_TRUE(sendCopyData(hookName(), 3, "openmidi"));
    pumpUntil([&] { return midi_.openConnections() == 1; });
    EXPECT_EQ(midi_.openConnections(), 1);
    // The reopen must target device id 1 again, the one from the menu, and leave that menu entry
    // checked.
    EXPECT_EQ(midi_.log().back().kind, MidiLogEntry::Open);
    EXPECT_EQ(midi_.log().back().deviceId, 1);
    EXPECT_TRUE(frm->menus()->device(2)->isChecked());
}

// Both windows share one data folder and so one server name. Only the first one registers; the
// second runs without a hook and does not fail to load.
TEST_F(ShellTest, SecondProgramOnTheSameDataFolderRunsWithoutHook) {
    auto first = loadedWindow();
    auto second = loadedWindow();
    EXPECT_TRUE(first->hook().isHooked());
    EXPECT_FALSE(second->hook().isHooked());
}

// Closing with no exercise running shows no dialog. It releases the hook, closes the MIDI
// connection opened at load and hides another top-level widget named frmKeyboard.
TEST_F(ShellTest, QuitWithoutExerciseAsksNothingAndUnloadsInOrder) {
    auto frm = loadedWindow();
    ASSERT_EQ(midi_.openConnections(), 1);
    // The server name is read before closing, since afterwards the hook no longer holds it; the
    // failed send proves no server answers on that name.
    const QString name = frm->hook().serverName();
    QWidget other;
    other.setObjectName("frmKeyboard");
    other.show();
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(dialogs_.shown.isEmpty());
    EXPECT_FALSE(frm->hook().isHooked());
    EXPECT_FALSE(sendCopyData(name, 3, "openmidi"));
    EXPECT_EQ(midi_.openConnections(), 0);
    EXPECT_EQ(midi_.log().back().kind, MidiLogEntry::Close);
    EXPECT_FALSE(other.isVisible());
}

TEST_F(ShellTest, QuitDuringAnExercise) {
    auto frm = loadedWindow();
    int scored = 0;
    // Replaces lesson 1's table row so that its second slot counts calls. That slot is expected to
    // run only when the quit is confirmed.
    frm->lessonTable.setRow(1, {{}, [&](lessons::LessonContext&) { ++scored; }, {}});
    frm->state.CurrentLesson = 1;
    frm->state.ExerciseRunning = true;
    // No and Cancel both refuse the close. The window stays visible and hooked, and the lesson's
    // second slot is not called.
    for (int answer : {platform::AnsNo, platform::AnsCancel}) {
        dialogs_.answers.push_back(answer);
        EXPECT_FALSE(frm->close());
        EXPECT_TRUE(frm->isVisible());
        EXPECT_EQ(scored, 0);
        EXPECT_TRUE(frm->hook().isHooked());
    }
    ASSERT_EQ(dialogs_.shown.size(), 2);
    EXPECT_EQ(dialogs_.shown[0].title, "Exit");
    EXPECT_EQ(dialogs_.shown[0].text, "You may lose points if you Quit now.\r\n\r\nAre you sure you want to quit?");
    EXPECT_EQ(dialogs_.shown[0].style, platform::YesNoCancel + platform::Question);
    // Yes lets the close through, after which the second slot has run once and the MIDI connection
    // is closed.
    dialogs_.answers.push_back(platform::AnsYes);
    EXPECT_TRUE(frm->close());
    EXPECT_EQ(scored, 1);
    EXPECT_EQ(midi_.openConnections(), 0);
}

// The new lesson command asks first while an exercise runs. No keeps the lesson and the running
// flag; Yes from the toolbar's New button returns to the lesson list with lesson 0 and nothing
// running.
TEST_F(ShellTest, NewLessonDuringAnExerciseAnsweredNoChangesNothing) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Ann", "pw");
    frm->runMenuCommand("mnuGamePlayer");
    frm->state.CurrentLesson = 3;
    frm->state.ExerciseRunning = true;
    dialogs_.answers.push_back(platform::AnsNo);
    frm->runMenuCommand("mnuGameNewLesson");
    EXPECT_EQ(frm->state.CurrentLesson, 3);
    EXPECT_TRUE(frm->state.ExerciseRunning);
    dialogs_.answers.push_back(platform::AnsYes);
    frm->Toolbar_ButtonClick("New");
    EXPECT_EQ(frm->state.CurrentLesson, 0);
    EXPECT_FALSE(frm->state.ExerciseRunning);
    EXPECT_TRUE(frm->lvwLesson->isVisible());
}

// The restart question is asked before anything changes. No leaves level 5, Ann's six attempts and
// the builder uncalled.
TEST_F(ShellTest, RestartLesson) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Ann", "pw");
    frm->runMenuCommand("mnuGamePlayer");
    frm->menus()->item("mnuPracticeMode")->setChecked(true);
    int built = 0;
    // Lesson 1's first slot counts builds, to show that a confirmed restart rebuilds the lesson
    // exactly once.
    frm->lessonTable.setRow(1, {[&](lessons::LessonContext&) { ++built; }, {}, {}});
    frm->state.CurrentLesson = 1;
    frm->state.CurrentLevel = 5;
    dialogs_.answers.push_back(platform::AnsNo);
    frm->runMenuCommand("mnuGameRestart");
    EXPECT_EQ(dialogs_.shown.back().text, "Are you sure you want to restart this lesson from the beginning?");
    EXPECT_EQ(dialogs_.shown.back().title, "Question");
    EXPECT_EQ(frm->state.CurrentLevel, 5);
    EXPECT_EQ(session().AttemptCount[1], 6);
    EXPECT_EQ(built, 0);
    dialogs_.answers.push_back(platform::AnsYes);
    frm->runMenuCommand("mnuGameRestart");
    // A confirmed restart sets the level to 2 and the lesson's records to the no-record defaults.
    // It keeps lesson 1 current and shows the score frame in place of the list.
    EXPECT_EQ(frm->state.CurrentLevel, 2);
    EXPECT_EQ(session().AttemptCount[1], 0);
    EXPECT_EQ(session().AverageScore[1], 100);
    EXPECT_EQ(session().CompletedLevel[1], 0);
    EXPECT_EQ(frm->state.CurrentLesson, 1);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(frm->fraScore->isVisible());
    EXPECT_FALSE(frm->lvwLesson->isVisible());
}

TEST_F(ShellTest, PracticeToggleAndTerminologyAreSaved) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Bob", "b");
    frm->runMenuCommand("mnuGamePlayer");
    // Reads Bob's stored block afresh from the profile text on each call, so every check sees what
    // the last action wrote. The start and length outputs are discarded.
    auto bobsBlock = [this] {
        qint32 start = 0, length = 0;
        return common::ExtractBlock(start, length, profileText(), "name=Bob");
    };

    // The toolbar button and the menu item toggle the same state. Each press updates the check,
    // the lamp picture and the timer, and writes a practice line framed by CRLF into Bob's block.
    frm->Toolbar_ButtonClick("Practice");
    EXPECT_TRUE(frm->menus()->item("mnuPracticeMode")->isChecked());
    EXPECT_EQ(frm->toolbar()->practiceImage(), int(ImgPracticeOn));
    EXPECT_TRUE(frm->tmrPractice->isActive());
    EXPECT_TRUE(bobsBlock().contains("\r\npractice=true\r\n")) << bobsBlock().toStdString();

    frm->menus()->item("mnuPracticeMode")->trigger();
    EXPECT_FALSE(frm->menus()->item("mnuPracticeMode")->isChecked());
    EXPECT_EQ(frm->toolbar()->practiceImage(), int(ImgPracticeOff));
    EXPECT_FALSE(frm->tmrPractice->isActive());
    EXPECT_TRUE(bobsBlock().contains("\r\npractice=false\r\n"));

    // Choosing terminology 1 unchecks the other two items, sets IntervalStyle to 1 and gives
    // palette button 3 picture 10. It also saves interval=1 in the profile.
    frm->menus()->intervalTerm(1)->trigger();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(frm->menus()->intervalTerm(i)->isChecked(), i == 1);
    EXPECT_EQ(session().IntervalStyle, 1);
    EXPECT_EQ(frm->state.tools.Image("frmIntervals", 3), 10);
    EXPECT_TRUE(bobsBlock().contains("\r\ninterval=1\r\n"));
}

TEST_F(ShellTest, ThePracticeButtonBlinksWithPicturesOfItsOwn) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Ann", "pw");
    frm->runMenuCommand("mnuGamePlayer");
    ASSERT_TRUE(frm->tmrPractice->isActive());
    // Renders an action's icon at 24 by 24 so pictures can be compared as images rather than by
    // index.
    auto picture = [](const QAction* a) { return a->icon().pixmap(24, 24).toImage(); };
    const MainToolbar* bar = frm->toolbar();
    std::vector<QImage> others, own;
    // Pictures of the other five buttons; no step of the blink may borrow one of them.
    for (const char* key : {"User", "New", "Report", "Piano", "Drum"}) others.push_back(picture(bar->buttonByKey(key)));
    std::vector<int> shown;
    for (int tick = 0; tick < 8; ++tick) {
        // Invoking the timer's timeout signal advances the blink one step without waiting for the
        // interval.
        QMetaObject::invokeMethod(frm->tmrPractice, "timeout");
        shown.push_back(bar->practiceImage());
        const QImage now = picture(bar->buttonByKey("Practice"));
        for (const QImage& other : others)
            EXPECT_FALSE(now == other) << "tick " << tick << " shows another button's picture (image " << shown.back() << ")";
        // Collects each distinct practice picture seen; eight ticks cover the four-step cycle
        // twice.
        if (std::find(own.begin(), own.end(), now) == own.end()) own.push_back(now);
    }
    // Off, bright, off, on, and again: three pictures of the practice lamp.
    EXPECT_EQ(shown, (std::vector<int>{5, 6, 5, 4, 5, 6, 5, 4}));
    EXPECT_EQ(own.size(), 3u);
}

// Inside a lesson the practice button cannot be pressed (the options wait for the lesson
// list), yet practice mode is on and its lamp blinks: as the toolbar draws it there, the lamp
// is lit in colour at the on and bright steps and grey at the off step.
TEST_F(ShellTest, ThePracticeLampBlinksInSightInsideALesson) {
    // Starts lesson 1 from Ann's list, with practice mode on, so the practice button is disabled
    // while the timer still runs.
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Ann", "pw");
    frm->runMenuCommand("mnuGamePlayer");
    frm->lvwLesson->topLevelItem(0)->setSelected(true);
    frm->cmdStart_Click();
    ASSERT_EQ(frm->state.CurrentLesson, 1);
    QAction* practice = frm->toolbar()->buttonByKey("Practice");
    ASSERT_FALSE(practice->isEnabled());
    ASSERT_TRUE(frm->tmrPractice->isActive());
    // The toolbar's widget for the action is grabbed, since a disabled button may be drawn
    // differently from its icon.
    QWidget* button = frm->toolbar()->bar()->widgetForAction(practice);
    ASSERT_NE(button, nullptr);
    // The most saturated colour drawn on the button.
    auto colourShown = [button] {
        const QImage shot = button->grab().toImage();
        int most = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) most = std::max(most, QColor(shot.pixel(x, y)).hsvSaturation());
        return most;
    };
    // Keyed by the lamp picture shown. Four ticks visit all three pictures, and a repeated picture
    // just overwrites its entry.
    std::map<int, int> colourAt;   // practice image -> saturation shown
    for (int tick = 0; tick < 4; ++tick) {
        QMetaObject::invokeMethod(frm->tmrPractice, "timeout");
        colourAt[frm->toolbar()->practiceImage()] = colourShown();
    }
    ASSERT_EQ(colourAt.size(), 3u);
    EXPECT_GE(colourAt[ImgPracticeOn], 100);
    EXPECT_GE(colourAt[ImgPracticeLit], 100);
    EXPECT_LT(colourAt[ImgPracticeOff], 40);
}

TEST_F(ShellTest, PianoAndDrumButtonsToggleTheirWindows) {
    auto frm = loadedWindow();
    QPointer<QWidget> keyboard;
    // Registers a factory for the keyboard window. The QPointer clears itself if the window is
    // destroyed, so the ASSERT below catches a window that was never built.
    frm->paletteWindows().addToolWindow("frmKeyboard", [&](QWidget* owner) {
        keyboard = new QWidget(owner, Qt::Tool);
        return keyboard.data();
    });
    QAction* piano = frm->menus()->item("mnuPiano");
    // The first Piano press checks the item and shows the keyboard window; the second press
    // unchecks it and hides the window again.
    frm->Toolbar_ButtonClick("Piano");
    EXPECT_TRUE(piano->isChecked());
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->isVisible());
    frm->Toolbar_ButtonClick("Piano");
    EXPECT_FALSE(piano->isChecked());
    EXPECT_FALSE(frm->paletteWindows().isVisible("frmKeyboard"));
    // The drum's window is not built: the item follows the presses all the same.
    frm->Toolbar_ButtonClick("Drum");
    EXPECT_TRUE(frm->menus()->item("mnuDrum")->isChecked());
    frm->Toolbar_ButtonClick("Drum");
    EXPECT_FALSE(frm->menus()->item("mnuDrum")->isChecked());
}

// Bob has practice off, so starting a lesson asks the Test Mode question first. No leaves lesson 0
// and level 2; Yes starts the third row as lesson 3.
TEST_F(ShellTest, TestModeQuestionDeclinedLeavesTheListNumberedZero) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Bob", "b");
    frm->runMenuCommand("mnuGamePlayer");
    ASSERT_FALSE(frm->menus()->item("mnuPracticeMode")->isChecked());
    // Selects row index 2, which is lesson 3, and clears the first row's selection so that only
    // one row is selected at start.
    frm->lvwLesson->topLevelItem(2)->setSelected(true);
    frm->lvwLesson->topLevelItem(0)->setSelected(false);
    dialogs_.answers.push_back(platform::AnsNo);
    frm->cmdStart_Click();
    EXPECT_EQ(dialogs_.shown.back().text, "The Practice Mode is deactivated. Continue anyway?");
    EXPECT_EQ(dialogs_.shown.back().title, "Test Mode");
    EXPECT_EQ(dialogs_.shown.back().style, platform::YesNo);
    EXPECT_EQ(frm->state.CurrentLesson, 0);
    EXPECT_EQ(frm->state.CurrentLevel, 2);

    dialogs_.answers.push_back(platform::AnsYes);
    frm->cmdStart_Click();
    EXPECT_EQ(frm->state.CurrentLesson, 3);
    // SelectedLessonRow counts from 1, so row index 2 gives 3. The lesson name label shows that
    // row's title.
    EXPECT_EQ(frm->SelectedLessonRow, 3);
    EXPECT_EQ(frm->lblLessonName->toPlainText(), "3. Identify these chords.");
    EXPECT_TRUE(frm->menus()->item("mnuViewIntervals")->isChecked());
    EXPECT_TRUE(frm->menus()->item("mnuViewIntervals")->isEnabled());
    EXPECT_FALSE(frm->menus()->item("mnuViewTime")->isEnabled());
    EXPECT_TRUE(frm->menus()->item("mnuGame")->isEnabled());
    EXPECT_FALSE(frm->menus()->item("mnuExport")->isEnabled());
}

TEST_F(ShellTest, ScrollBarsFollowTheWindowSize) {
    // Checks scroll bar visibility, range and placement against the client area, and how the
    // horizontal value moves Frame1.
    auto frm = loadedWindow();
    // Window sizes by their canvas area (pixels): wide and tall, then the minimum.
    frm->resize(1200, 800);
    QApplication::processEvents();
    // outerWidth is the client width in twips plus kOuterExtraWidth. Frame1 is 100 twips wider
    // than that when no scroll bar is needed.
    EXPECT_EQ(frm->outerWidth(), toTwips(frm->client()->width()) + kOuterExtraWidth);
    EXPECT_FALSE(frm->HScroll1->isVisible());
    EXPECT_FALSE(frm->VScroll1->isVisible());
    EXPECT_EQ(frm->Frame1->width(), toPixels(frm->outerWidth() + 100));

    // The window's height minus the client's height is added back so that the client area itself
    // ends up at the minimum canvas size.
    const int chrome = frm->height() - frm->client()->height();
    frm->resize(toPixels(kCanvasMinWidth - kOuterExtraWidth), toPixels(kCanvasMinHeight - kOuterExtraHeight) + chrome);
    QApplication::processEvents();
    ASSERT_LE(frm->outerWidth(), kCanvasMinWidth);
    EXPECT_TRUE(frm->HScroll1->isVisible());
    // The horizontal range must equal the maximum from the last layout pass, and Frame1 is held at
    // the minimum canvas width.
    EXPECT_EQ(frm->HScroll1->maximum(), frm->lastLayout().hScrollMax);
    EXPECT_EQ(frm->Frame1->width(), toPixels(kCanvasMinWidth));
    // The bars sit flush with the canvas area's edges.
    EXPECT_EQ(frm->HScroll1->geometry().bottom() + 1, frm->client()->height());
    EXPECT_EQ(frm->VScroll1->geometry().right() + 1, frm->client()->width());

    // Each horizontal step shifts Frame1 left by one hundredth of the minimum canvas width. For
    // example, a value of 1 gives x = toPixels(-0.01 * kCanvasMinWidth), and 0 returns it to x =
    // 0.
    frm->HScroll1->setValue(1);
    EXPECT_EQ(frm->Frame1->x(), toPixels(-0.01 * kCanvasMinWidth));
    frm->HScroll1->setValue(0);
    EXPECT_EQ(frm->Frame1->x(), 0);
}

// Checks the About box's texts by their line counts, then its system information button against an
// ini-backed registry and a recording program starter.
TEST_F(ShellTest, AboutBox) {
    FrmAbout about;
    EXPECT_EQ(about.windowTitle(), "About Tonvale");
    EXPECT_EQ(about.lblVersion->text(), "Version 1.3.0");
    EXPECT_EQ(about.lblTitle->text(), "Tonvale");
    EXPECT_EQ(about.lblDescription->text().split("\r\n").size(), 3);
    EXPECT_TRUE(about.lblDisclaimer->text().startsWith("\r\n"));
    EXPECT_EQ(about.lblDisclaimer->text().split("\r\n").size(), 7);
    EXPECT_EQ(about.cmdSysInfo->text(), "&System Info...");

    platform::Registry registry(dir_.filePath("keys.ini"));
    QStringList started;
    about.setRegistry(&registry);
    about.setProgramStarter([&](const QString& p) { started << p; return true; });
    // With neither registry key present, the button shows the unavailable message and starts
    // nothing.
    about.cmdSysInfo_Click();
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(dialogs_.shown[0].text, "System Information Is Unavailable At This Time");
    EXPECT_TRUE(started.isEmpty());

    // A folder whose program is missing: still unavailable.
    registry.setValue("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", dir_.path());
    about.cmdSysInfo_Click();
    EXPECT_EQ(dialogs_.shown.size(), 2);
    QFile program(dir_.filePath("MSINFO32.EXE"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    about.cmdSysInfo_Click();
    EXPECT_EQ(started, QStringList{dir_.path() + "/MSINFO32.EXE"});
    // The full path wins without the second key being read.
    registry.setValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", "/opt/sysinfo/run");
    about.cmdSysInfo_Click();
    EXPECT_EQ(started.last(), "/opt/sysinfo/run");
    EXPECT_EQ(dialogs_.shown.size(), 2);

    QString value;
    // A missing key returns false and leaves the output empty. A stored value ending in a NUL
    // comes back without it.
    EXPECT_FALSE(GetKeyValue(registry, "SOFTWARE\\Nothing", "PATH", value));
    EXPECT_TRUE(value.isEmpty());
    registry.setValue("K", "V", QString("text") + QChar(0));
    EXPECT_TRUE(GetKeyValue(registry, "K", "V", value));
    EXPECT_EQ(value, "text");
}

TEST_F(ShellTest, AboutCommandRunsTheBoxModally) {
    auto frm = loadedWindow();
    // The About command is expected to run frmAbout as a modal dialog, as recorded by the dialog
    // stub.
    frm->runMenuCommand("mnuAbout");
    EXPECT_EQ(dialogs_.modalsShown, QStringList{"frmAbout"});
}

} // namespace
} // namespace shell

namespace shell {
namespace {

using testing::ShellTest;

// Drives the sound port directly and compares the raw MIDI short messages it sends, by status and
// data bytes.
TEST_F(ShellTest, NotesGoOutThroughTheWindowsPort) {
    auto frm = loadedWindow();
    sound::MidiPort* port = frm->sound().port();
    ASSERT_NE(port, nullptr);
    // The log is cleared after load so that only the messages from the calls below are compared.
    midi_.clearLog();
    port->StartNote(0);
    port->StopNote(0);
    port->SetChannel(9);
    port->StartNote(15);
    port->StopNote(15);
    port->SetChannel(0);
    std::vector<std::vector<quint8>> bytes;
    // Note n goes out as MIDI note 60 + n at velocity 127, with note-off at velocity 0. Note 0 is
    // 0x3C, and note 15 is 0x4B on channel 9. SetChannel(9) emits a program change 0xC9 with
    // program 0.
    for (const platform::TimedMessage& m : midi_.messages()) bytes.push_back(platform::shortMessageBytes(m.message));
    EXPECT_EQ(bytes, (std::vector<std::vector<quint8>>{
                         {0x90, 0x3C, 0x7F}, {0x80, 0x3C, 0x00}, {0xC9, 0x00}, {0x99, 0x4B, 0x7F}, {0x89, 0x4B, 0x00}}));
}

} // namespace
} // namespace shell

namespace shell {
namespace {

// In test mode the question comes first: No leaves the lesson shown, its elements and the
// menus as they were.
TEST_F(ShellTest, TestModeQuestionDeclinedChangesNothing) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Bob", "b");
    frm->runMenuCommand("mnuGamePlayer");
    // Lesson 3's builder loads element 1 of two arrays and records the letter load in flag (1,1).
    // This gives the test elements that must survive a No and go on a Yes.
    frm->lessonTable.setRow(3, {[](lessons::LessonContext& ctx) {
                                    ctx.arrays.lblAs.load(1);
                                    ctx.LoadedFlags.set(1, 1, ctx.arrays.lblLetter.load(1));
                                },
                                {}, {}});
    frm->lvwLesson->topLevelItem(2)->setSelected(true);
    frm->lvwLesson->topLevelItem(0)->setSelected(false);
    dialogs_.answers.push_back(platform::AnsYes);
    frm->cmdStart_Click();
    ASSERT_EQ(frm->state.CurrentLesson, 3);
    // Piano is enabled by hand, so a No must leave it enabled and a Yes must show the new lesson
    // disabling it.
    frm->menus()->item("mnuPiano")->setEnabled(true);

    dialogs_.answers.push_back(platform::AnsNo);
    // Switching lessons with practice off asks the Test Mode question again. No keeps lesson 3
    // with its elements, its flag, the piano item and the intervals view item unchanged.
    frm->SelectFrame(1);
    EXPECT_EQ(frm->state.CurrentLesson, 3);
    EXPECT_TRUE(frm->arrays->lblLetter.exists(1));
    EXPECT_TRUE(frm->arrays->lblAs.exists(1));
    EXPECT_TRUE(frm->LoadedFlags.get(1, 1));
    EXPECT_TRUE(frm->menus()->item("mnuPiano")->isEnabled());
    EXPECT_TRUE(frm->menus()->item("mnuViewIntervals")->isChecked());

    // Yes: the chords' elements go before the new lesson is built.
    dialogs_.answers.push_back(platform::AnsYes);
    // On Yes, lesson 3's letter element and flag go first. Lesson 1 is then built from its own
    // row, which reloads element 1 of lblAs with its own text.
    frm->SelectFrame(1);
    EXPECT_EQ(frm->state.CurrentLesson, 1);
    EXPECT_FALSE(frm->arrays->lblLetter.exists(1));
    EXPECT_TRUE(frm->arrays->lblAs[1]->text().startsWith("You have 3 chances"));
    EXPECT_FALSE(frm->LoadedFlags.any());
    EXPECT_FALSE(frm->menus()->item("mnuPiano")->isEnabled());
    // The lesson's palette opens with the lesson's set-up, and closes with the lesson list.
    EXPECT_TRUE(frm->paletteWindows().isVisible("frmIntervals"));
    EXPECT_FALSE(frm->state.tools.Visible("frmIntervals", 20));
    frm->SelectFrame(0);
    EXPECT_FALSE(frm->paletteWindows().isVisible("frmIntervals"));
    EXPECT_TRUE(frm->state.tools.Visible("frmIntervals", 20));
}

} // namespace
} // namespace shell
