// Tonvale's start on a data folder it cannot simply take: one where no lock can be made (a full
// disk, a read-only folder), one another computer's Tonvale has marked; and how long the folder
// stays held.
#include "student/shell/startup.h"

#include "shelltestsupport.h"

#include "common/singlecopy/singlecopy.h"
#include "lockfiles.h"
#include "ownfilesystem.h"
#include "platform/paths.h"
#include "student/profile/profilestore.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace shell {
namespace {

using testing::ShellTest;

class DataFolderTest : public ShellTest {
protected:
    StartupOptions quiet() const {
        StartupOptions options;
        options.showSplash = false;
        return options;
    }
    // Makes `folder` the data folder, with the fixture's client settings and `profile`.
    void useFolder(const QString& folder, const QString& profile) {
        platform::Paths::setDataFolder(folder);
        classlink::writeClientConfig(QDir(folder).filePath("Client.cfg"), "127.0.0.1", "1");
        writeProfile(profile);
    }
    QStringList titles() const {
        QStringList out;
        for (const platform::ShownMessage& m : dialogs_.shown) out << m.title;
        return out;
    }
};

// A full disk or a read-only folder is no running Tonvale: the start says what stands in the way
// and goes on as Tonvale did before it marked its folder; every save that fails says so.
TEST_F(DataFolderTest, AFolderWhereNoLockCanBeMadeIsToldAndWorkedInAsBefore) {
    for (const UnwritableKind& c : kUnwritableKinds) {
        SCOPED_TRACE(c.what);
        QTemporaryDir place;
        OwnFileSystem disk(place.filePath("disk"), 256);
        if (!disk.mounted()) GTEST_SKIP() << disk.why.toStdString();
        const QString folder = place.filePath("disk/tonvale");
        ASSERT_TRUE(QDir().mkpath(folder));
        useFolder(folder, testing::twoPlayerProfile());
        const QString profile = profileText();
        ASSERT_TRUE(disk.makeUnwritable(c));
        dialogs_.shown.clear();
        scriptLogin("Ann", "pw");

        auto frm = Main(quiet());
        ASSERT_NE(frm, nullptr) << messageTexts().join("\n").toStdString();
        ASSERT_GE(dialogs_.shown.size(), 1);
        EXPECT_EQ(dialogs_.shown[0].title, "Data Folder");
        EXPECT_EQ(dialogs_.shown[0].text, common::folderUnavailableText(folder, "Tonvale", c.reason) + "\n\n" +
                                              folderWithoutLockText());
        EXPECT_FALSE(messageTexts().join("\n").contains("already running")) << messageTexts().join("\n").toStdString();
        EXPECT_EQ(session().PlayerName, "Ann");

        // A result: the save fails and says why; the file stays as it was.
        dialogs_.shown.clear();
        const auto saved = tonvale::ProfileStore::SaveProfile(session(), 2, 3);
        EXPECT_NE(saved, tonvale::ProfileStore::SaveResult::Saved);
        ASSERT_EQ(titles(), QStringList{"Profile Error"});
        EXPECT_TRUE(dialogs_.shown[0].text.contains(c.reason)) << dialogs_.shown[0].text.toStdString();
        EXPECT_EQ(profileText(), profile);
        frm->close();
        frm.reset();
        platform::Paths::setDataFolder(dir_.path());
    }
}

// A lock left by a Tonvale on another computer (a network home): the student is told whose and
// since when; Enter leaves the folder as it is, Yes takes it over.
TEST_F(DataFolderTest, AnotherComputersLockIsAskedAboutAndTakenOverOnlyOnYes) {
    writeProfile(testing::twoPlayerProfile());
    const QString folder = platform::Paths::dataFolder();
    const QString lockFile = common::dataFolderLockFile(folder, "Tonvale");
    const QByteArray lock = anotherComputersLock("Tonvale", "MUSIC-LAB-07");
    {
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lock);
    }
    const QString profile = profileText();
    scriptLogin("Ann", "pw");

    EXPECT_EQ(Main(quiet()), nullptr);
    EXPECT_TRUE(dialogs_.modalsShown.isEmpty()) << dialogs_.modalsShown.join(", ").toStdString();
    ASSERT_EQ(titles(), QStringList{"Data Folder in Use"});
    EXPECT_TRUE(dialogs_.shown[0].text.contains("MUSIC-LAB-07")) << dialogs_.shown[0].text.toStdString();
    EXPECT_EQ(profileText(), profile);
    QFile f(lockFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), lock);
    f.close();

    dialogs_.shown.clear();
    dialogs_.answers = {platform::AnsYes};
    auto frm = Main(quiet());
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(session().PlayerName, "Ann");
    EXPECT_EQ(common::lockDataFolder(folder, "Tonvale").state, common::FolderClaim::InUse);
}

// The closing save is Tonvale's last write in its folder: the folder is held until it is done,
// and no longer than the window.
TEST_F(DataFolderTest, TheFolderIsHeldUntilTheClosingSaveIsDone) {
    writeProfile(testing::twoPlayerProfile());
    const QString folder = platform::Paths::dataFolder();
    scriptLogin("Bob", "b");
    auto frm = Main(quiet());
    ASSERT_NE(frm, nullptr);
    ASSERT_EQ(session().PlayerName, "Bob");

    frm->lessonTable.setRow(7, {[](lessons::LessonContext& ctx) { ctx.state.ExerciseRunning = true; },
                                [](lessons::LessonContext& ctx) { ctx.state.ExerciseScore = 95; }, {}});
    frm->lvwLesson->topLevelItem(6)->setSelected(true);
    frm->lvwLesson->topLevelItem(0)->setSelected(false);
    dialogs_.answers.push_back(platform::AnsYes);
    frm->cmdStart_Click();
    ASSERT_TRUE(frm->state.ExerciseRunning);
    const QString before = profileText();

    // Quit mid-exercise: the close marks the exercise and saves the result.
    dialogs_.answers = {platform::AnsYes};
    frm->close();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_NE(profileText(), before) << "no closing save";
    EXPECT_EQ(common::lockDataFolder(folder, "Tonvale").state, common::FolderClaim::InUse)
        << "the folder was let go before the window's last write";
    frm.reset();
    EXPECT_EQ(common::lockDataFolder(folder, "Tonvale").state, common::FolderClaim::Held);
}

} // namespace
} // namespace shell
