// Start-up: the main window first, the MIDI output closed while the splash plays its tune,
// reopened before the player dialog, then the lesson list of the chosen player.
#include "shelltestsupport.h"

#include "student/shell/splash.h"
#include "student/shell/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>

namespace shell {
namespace {

using platform::MidiLogEntry;
using testing::ShellTest;

// Reduces the recorder's log to its opens and closes, dropping every Message entry; an Open keeps
// its device id and a Close is paired with 0, so the expected lists below compare only order and
// device, as in {Open,-1},{Close,0},{Open,-1}.
std::vector<std::pair<MidiLogEntry::Kind, int>> opensAndCloses(const platform::RecorderMidiDevices& midi) {
    std::vector<std::pair<MidiLogEntry::Kind, int>> out;
    for (const MidiLogEntry& e : midi.log())
        if (e.kind != MidiLogEntry::Message) out.emplace_back(e.kind, e.kind == MidiLogEntry::Open ? e.deviceId : 0);
    return out;
}

TEST_F(ShellTest, StartUpOrder) {
    writeProfile(testing::twoPlayerProfile());
    QStringList events;
    // Records the state at the moment the splash is shown (whether its parent window is visible,
    // how many MIDI connections are open, the song calls so far), then presses Space so the splash
    // closes and start-up goes on.
    dialogs_.modalHandlers["frmSplash"] = [&](QDialog& dlg) {
        events << QString("splash: window shown %1, open MIDI connections %2, songs [%3]")
                      .arg(dlg.parentWidget() && dlg.parentWidget()->isVisible())
                      .arg(midi_.openConnections())
                      .arg(songs_.calls.join("; "));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(&dlg, &key);
        return dlg.result();
    };
    scriptLogin("Ann", "pw");
    // Copies the handler scriptLogin installed, and the wrapper captures that copy by value, so it
    // can log and then hand over to the login script; calling the map entry itself would reach the
    // wrapper again.
    auto playerHandler = dialogs_.modalHandlers["frmPlayer"];
    dialogs_.modalHandlers["frmPlayer"] = [&, playerHandler](QDialog& dlg) {
        events << QString("player: open MIDI connections %1, songs [%2]")
                      .arg(midi_.openConnections())
                      .arg(songs_.calls.join("; "));
        return playerHandler(dlg);
    };

    // Default options show the splash, so both handlers above run inside this call.
    std::unique_ptr<FrmTonvale> frm = Main();

    const QString song = platform::Paths::shareFile("fugue7.mid");
    // While the splash plays, the song has been opened and played with no MIDI connection open; by
    // the player dialog the song has been closed and one connection is open again.
    EXPECT_EQ(events, (QStringList{
                          QString("splash: window shown 1, open MIDI connections 0, songs [open %1 -> 0; play -> 0]").arg(song),
                          QString("player: open MIDI connections 1, songs [open %1 -> 0; play -> 0; close -> 0]").arg(song),
                      }));
    EXPECT_EQ(dialogs_.modalsShown, (QStringList{"frmSplash", "frmPlayer", "frmPassword"}));
    // The output is opened, closed for the splash tune, then opened again, each open with device
    // id -1.
    EXPECT_EQ(opensAndCloses(midi_), (std::vector<std::pair<MidiLogEntry::Kind, int>>{
                                         {MidiLogEntry::Open, -1}, {MidiLogEntry::Close, 0}, {MidiLogEntry::Open, -1}}));

    // The lesson list of the chosen player, with the menus of the lesson list.
    EXPECT_EQ(session().PlayerName, "Ann");
    EXPECT_EQ(frm->state.CurrentLesson, 0);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(frm->fraLesson0->isVisible());
    EXPECT_TRUE(frm->lvwLesson->isVisible());
    EXPECT_FALSE(frm->fraScore->isVisible());
    ASSERT_EQ(frm->lvwLesson->topLevelItemCount(), 7);
    EXPECT_EQ(frm->lvwLesson->topLevelItem(0)->text(2), "3");
    EXPECT_EQ(frm->lblPlayerName->text(), "Ann");
    EXPECT_FALSE(frm->menus()->item("mnuGame")->isEnabled());
    EXPECT_TRUE(frm->menus()->item("mnuExport")->isEnabled());
    EXPECT_TRUE(frm->menus()->item("mnuOption")->isEnabled());
    EXPECT_TRUE(frm->toolbar()->button(4)->isEnabled());
}

// Even with no splash and no song, start-up closes and reopens the output in the same sequence as
// with one.
TEST_F(ShellTest, StartUpWithoutSplashStillClosesAndReopens) {
    scriptLogin("nobody", "");
    // What a save killed half-way left behind.
    const QString stale = QDir(platform::Paths::dataFolder()).filePath(".Tonvale.txt.tmp-0badf00d");
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    StartupOptions options;
    options.showSplash = false;
    auto frm = Main(options);
    EXPECT_FALSE(QFileInfo::exists(stale));
    // No splash and no song calls here; for this login only the player dialog is shown.
    EXPECT_EQ(dialogs_.modalsShown, QStringList{"frmPlayer"});
    EXPECT_TRUE(songs_.calls.isEmpty());
    EXPECT_EQ(opensAndCloses(midi_), (std::vector<std::pair<MidiLogEntry::Kind, int>>{
                                         {MidiLogEntry::Open, -1}, {MidiLogEntry::Close, 0}, {MidiLogEntry::Open, -1}}));
}

// A student who starts Tonvale twice: the second start finds the folder in use, says so and
// how to give a second Tonvale a folder of its own, and ends without touching the profile or
// the first one's save in progress.
TEST_F(ShellTest, ASecondStartOnAFolderInUseChangesNothingThere) {
    writeProfile(testing::twoPlayerProfile());
    scriptLogin("Ann", "pw");
    StartupOptions options;
    options.showSplash = false;
    // The first start holds the data folder for the rest of the test, until it is reset.
    auto first = Main(options);
    ASSERT_NE(first, nullptr);
    const QString folder = platform::Paths::dataFolder();
    // Named like the stale file of the test above, but here it stands for the running instance's
    // save, so the second start must leave it in place.
    const QString saving = QDir(folder).filePath(".Tonvale.txt.tmp-0badf00d");
    {
        QFile f(saving);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the first one's save in progress");
    }
    // Snapshots the profile and clears the dialog logs, so the checks after the second start see
    // only what that start did.
    const QString profile = profileText();
    dialogs_.modalsShown.clear();
    dialogs_.shown.clear();

    // The refused start returns no window, opens no modal dialog and shows exactly one message,
    // the text folderInUseText builds for this folder.
    EXPECT_TRUE(Main(options) == nullptr) << "a second main window opened";
    EXPECT_TRUE(dialogs_.modalsShown.isEmpty()) << dialogs_.modalsShown.join(", ").toStdString();
    ASSERT_EQ(dialogs_.shown.size(), 1);
    const QString said = dialogs_.shown[0].text;
    EXPECT_EQ(said, folderInUseText(folder));
    EXPECT_TRUE(said.contains(folder)) << said.toStdString();
    EXPECT_TRUE(said.contains("XDG_DATA_HOME")) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(saving));
    EXPECT_EQ(profileText(), profile);

    // Once the first has ended, a start goes ahead.
    first.reset();
    // With the first window destroyed the folder is free, so the next start returns a window and
    // shows no message.
    dialogs_.shown.clear();
    auto next = Main(options);
    EXPECT_NE(next, nullptr);
    EXPECT_TRUE(dialogs_.shown.isEmpty());
}

TEST_F(ShellTest, NoPlayerChosenLeavesTheLessonAreaHidden) {
    writeProfile(testing::twoPlayerProfile());
    // Cancelling the player dialog leaves the session without a player name.
    dialogs_.modalHandlers["frmPlayer"] = [](QDialog& dlg) {
        dlg.findChild<QPushButton*>("cmdCancel")->click();
        return dlg.result();
    };
    StartupOptions options;
    options.showSplash = false;
    auto frm = Main(options);
    EXPECT_TRUE(session().PlayerName.isEmpty());
    // With no player only choosing a player and importing stay available: the lesson frame, Game,
    // Export, Options and Change Password are off, and of the toolbar buttons checked only button
    // 1 is enabled.
    EXPECT_FALSE(frm->fraLesson0->isVisible());
    EXPECT_FALSE(frm->menus()->item("mnuGame")->isEnabled());
    EXPECT_TRUE(frm->menus()->item("mnuGamePlayer")->isEnabled());
    EXPECT_TRUE(frm->menus()->item("mnuImport")->isEnabled());
    EXPECT_FALSE(frm->menus()->item("mnuExport")->isEnabled());
    EXPECT_FALSE(frm->menus()->item("mnuOption")->isEnabled());
    EXPECT_FALSE(frm->menus()->item("mnuChangePassword")->isEnabled());
    EXPECT_TRUE(frm->toolbar()->button(1)->isEnabled());
    EXPECT_FALSE(frm->toolbar()->button(2)->isEnabled());
    EXPECT_FALSE(frm->toolbar()->button(4)->isEnabled());
}

TEST_F(ShellTest, SplashClosesOnKeyOrLogoClickAndStopsItsTune) {
    // Logs the play and close calls instead of sounding, so their order and count can be checked.
    struct SongLog : SilentSound {
        QStringList calls;
        void PlaySong(const QString& path) override { calls << "play " + path; }
        void CloseSong() override { calls << "close"; }
    } sound;
    {
        // The constructor starts the tune at once; the path with blanks must reach PlaySong whole.
        FrmSplash splash(sound, "/songs/with blanks/fugue7.mid");
        EXPECT_EQ(sound.calls, QStringList{"play /songs/with blanks/fugue7.mid"});
        splash.show();
        QApplication::processEvents();
        // Shown and processed, the splash is still visible, so only input closes it.
        EXPECT_TRUE(splash.isVisible());   // no timer closes it
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&splash, &key);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(splash.result(), QDialog::Accepted);
        EXPECT_EQ(sound.calls, (QStringList{"play /songs/with blanks/fugue7.mid", "close"}));
    }
    // Destroying the splash after it closed adds no second close call.
    EXPECT_EQ(sound.calls.size(), 2);   // the tune is closed once
    sound.calls.clear();
    {
        FrmSplash splash(sound, "x.mid");
        splash.show();
        // A left-button release on the logo closes the splash and stops its tune just as a key
        // does.
        QMouseEvent click(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(splash.imgLogo(), &click);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(sound.calls, (QStringList{"play x.mid", "close"}));
    }
}

} // namespace
} // namespace shell
