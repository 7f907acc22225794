// Hallbrin's start on a data folder it cannot simply take: one where no lock can be made (a full
// disk, a read-only folder), one another computer's Hallbrin has marked; and how long the folder
// stays held.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "classserver/frmhallbrin.h"
#include "common/singlecopy/singlecopy.h"
#include "fakeclient.h"
#include "lockfiles.h"
#include "ownfilesystem.h"
#include "platform/dialogs.h"
#include "testsupport.h"
#include "waituntil.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

class HallbrinDataFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(putTemplate(share.path())); }
    std::unique_ptr<frmHallbrin> makeWindow(const QString& folder) {
        auto w = std::make_unique<frmHallbrin>(scratchOptions(folder, share.path()));
        w->server().setShutdownTimeoutMs(2000);
        w->server().setHostNameLookup({});
        return w;
    }
    QStringList shown() const {
        QStringList out;
        for (const platform::ShownMessage& m : dialogs.shown) out << m.title + ": " + m.text;
        return out;
    }

    QTemporaryDir share;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard{&dialogs};
};

// A full disk or a read-only folder is no running Hallbrin: the start says what stands in the
// way, then, as before, why its working copy cannot be made, and listens all the same.
TEST_F(HallbrinDataFolder, AFolderWhereNoLockCanBeMadeIsToldAndTheWorkingCopysFailureToo) {
    for (const UnwritableKind& c : kUnwritableKinds) {
        SCOPED_TRACE(c.what);
        QTemporaryDir place;
        OwnFileSystem disk(place.filePath("disk"), 256);
        if (!disk.mounted()) GTEST_SKIP() << disk.why.toStdString();
        const QString folder = place.filePath("disk/hallbrin");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(disk.makeUnwritable(c));
        dialogs.shown.clear();

        auto w = makeWindow(folder);
        ASSERT_TRUE(w->Form_Load()) << shown().join("\n").toStdString();
        ASSERT_EQ(dialogs.shown.size(), 2) << shown().join("\n").toStdString();
        EXPECT_EQ(dialogs.shown[0].title, "Data Folder");
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(common::folderUnavailableText(folder, "Hallbrin", c.reason)))
            << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(dialogs.shown[1].title, "Class Database");
        EXPECT_TRUE(dialogs.shown[1].text.contains(c.reason)) << dialogs.shown[1].text.toStdString();
        EXPECT_NE(w->listeningPort(), 0);
    }
}

// A lock left by a Hallbrin on another computer: Enter leaves the folder as it is and ends,
// Yes takes it over.
TEST_F(HallbrinDataFolder, AnotherComputersLockIsAskedAboutAndTakenOverOnlyOnYes) {
    QTemporaryDir data;
    const QString lockFile = common::dataFolderLockFile(data.path(), "Hallbrin");
    const QByteArray lock = anotherComputersLock("Hallbrin", "TEACHER-2");
    {
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lock);
    }
    auto first = makeWindow(data.path());
    EXPECT_FALSE(first->Form_Load());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Data Folder in Use");
    EXPECT_TRUE(dialogs.shown[0].text.contains("TEACHER-2")) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(first->listeningPort(), 0);
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), QStringList{"Hallbrin.lock"});

    dialogs.answers = {platform::AnsYes};
    auto second = makeWindow(data.path());
    EXPECT_TRUE(second->Form_Load());
    EXPECT_TRUE(QFile::exists(second->workingCopyPath()));
    EXPECT_EQ(common::lockDataFolder(data.path(), "Hallbrin").state, common::FolderClaim::InUse);
}

// Closing waits for the student programs to hang up while default.mdb is still in use: the
// folder stays held through that wait, and no longer than the window.
TEST_F(HallbrinDataFolder, TheFolderIsHeldThroughTheShutDownWait) {
    QTemporaryDir data;
    auto w = makeWindow(data.path());
    ASSERT_TRUE(w->Form_Load());
    w->show();
    FakeClient asleep(w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
    w->close();
    ASSERT_TRUE(w->isVisible()) << "closed without waiting";
    EXPECT_EQ(common::lockDataFolder(data.path(), "Hallbrin").state, common::FolderClaim::InUse)
        << "the folder was let go at the start of the shut-down wait";
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    w.reset();
    EXPECT_EQ(common::lockDataFolder(data.path(), "Hallbrin").state, common::FolderClaim::Held);
}

} // namespace
