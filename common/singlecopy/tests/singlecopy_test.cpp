// One running copy of a program per data folder: a second copy is refused while the first
// lives, and a copy that died holds nothing back.
#include "common/singlecopy/singlecopy.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Another copy of a program, started on `folder`: what it said of the folder ("held" or "in use").
QByteArray startHolder(QProcess& holder, const QString& folder, const QString& program = QStringLiteral("Tonvale")) {
    holder.start(QStringLiteral(LOCK_HOLDER), {folder, program});
    // The waits only bound a hang.
    if (!holder.waitForStarted(60000)) return "not started";
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead(60000)) return "said nothing: " + holder.readAllStandardError();
    return holder.readLine().trimmed();
}

void kill9(QProcess& holder) {
    holder.kill();
    holder.waitForFinished(60000);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(SingleCopy, ARunningCopyHoldsItsFolderAndOneKilledHoldsNothing) {
    QTemporaryDir dir;
    QProcess first;
    ASSERT_EQ(startHolder(first, dir.path()), "held");

    // Refused while it runs, in this process and in another.
    EXPECT_EQ(common::lockDataFolder(dir.path(), "Tonvale"), nullptr);
    QProcess second;
    EXPECT_EQ(startHolder(second, dir.path()), "in use");
    EXPECT_TRUE(second.waitForFinished(60000));
    // The other program, and this one on another folder, are not held back.
    QTemporaryDir other;
    EXPECT_NE(common::lockDataFolder(dir.path(), "Hallbrin"), nullptr);
    EXPECT_NE(common::lockDataFolder(other.path(), "Tonvale"), nullptr);

    // Killed: its lock file is left behind, and the next start goes ahead all the same.
    kill9(first);
    ASSERT_TRUE(QFile::exists(common::dataFolderLockFile(dir.path(), "Tonvale")));
    auto next = common::lockDataFolder(dir.path(), "Tonvale");
    EXPECT_NE(next, nullptr);
    // Which it holds in turn, until it ends.
    EXPECT_EQ(startHolder(second, dir.path()), "in use");
    second.waitForFinished(60000);
    next.reset();
    EXPECT_EQ(startHolder(second, dir.path()), "held");
    second.closeWriteChannel();
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
}

// Lock files that name a process that looks alive but holds nothing: left before a power cut
// (another boot), or by an earlier process whose number this one now has.
TEST(SingleCopy, ALockLeftBeforeARestartHoldsNothing) {
    QTemporaryDir dir, scratch;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
    // What this process writes into a lock file: its number, name, computer, machine and boot.
    QByteArray own;
    {
        auto probe = common::lockDataFolder(scratch.path(), "Tonvale");
        ASSERT_NE(probe, nullptr);
        own = contents(common::dataFolderLockFile(scratch.path(), "Tonvale"));
    }
    QList<QByteArray> lines = own.split('\n');
    ASSERT_GE(lines.size(), 5) << own.toStdString();

    struct Case {
        const char* left;
        QByteArray text;
    };
    QList<QByteArray> otherBoot = lines;
    otherBoot[4] = "00000000-0000-0000-0000-000000000000";
    for (const Case& c : {Case{"by this process's number", own}, Case{"on another boot", otherBoot.join('\n')}}) {
        SCOPED_TRACE(c.left);
        ASSERT_TRUE(write(path, c.text));
        auto lock = common::lockDataFolder(dir.path(), "Tonvale");
        ASSERT_NE(lock, nullptr);
        // Held now: another copy is refused.
        QProcess second;
        EXPECT_EQ(startHolder(second, dir.path()), "in use");
        second.waitForFinished(60000);
    }
}

TEST(SingleCopy, ASecondStartSaysTheFolderIsInUse) {
    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride use(&dialogs);
    auto first = common::claimDataFolder(dir.path(), "Hallbrin", "in use");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(common::claimDataFolder(dir.path(), "Hallbrin", "Hallbrin is already running on " + dir.path()), nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Hallbrin is already running on " + dir.path());
    EXPECT_EQ(dialogs.shown[0].title, "Already Running");
}
