// One running copy of a program per data folder: a second copy is refused while the first
// lives; a copy that died, or a lock that names no copy, holds nothing back; a lock of another
// computer is shown and may be taken over; a folder where no lock can be made is no running copy.
#include "common/singlecopy/singlecopy.h"

#include "lockfiles.h"
#include "ownfilesystem.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using common::FolderClaim;

// The next line a holder says (the wait only bounds a hang).
QByteArray nextLine(QProcess& holder) {
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead(60000)) return "said nothing: " + holder.readAllStandardError();
    return holder.readLine().trimmed();
}

// Another copy of a program, started on `folder`: what it said of the folder ("held" or "in use").
QByteArray startHolder(QProcess& holder, const QStringList& arguments) {
    holder.start(QStringLiteral(LOCK_HOLDER), arguments);
    // The waits only bound a hang.
    if (!holder.waitForStarted(60000)) return "not started";
    return nextLine(holder);
}
QByteArray startHolder(QProcess& holder, const QString& folder, const QString& program = QStringLiteral("Tonvale")) {
    return startHolder(holder, {folder, program});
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

bool setAge(const QString& path, const QDateTime& when) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

FolderClaim::State stateOf(const QString& folder, const QString& program = QStringLiteral("Tonvale")) {
    return common::lockDataFolder(folder, program).state;
}

// What this process writes into a lock file: its number, name, computer, machine and boot.
QList<QByteArray> ownLockLines() {
    QTemporaryDir scratch;
    auto probe = common::lockDataFolder(scratch.path(), "Tonvale");
    if (probe.state != FolderClaim::Held) return {};
    return contents(common::dataFolderLockFile(scratch.path(), "Tonvale")).split('\n');
}

} // namespace

TEST(SingleCopy, ARunningCopyHoldsItsFolderAndOneKilledHoldsNothing) {
    QTemporaryDir dir;
    QProcess first;
    ASSERT_EQ(startHolder(first, dir.path()), "held");

    // Refused while it runs, in this process and in another.
    EXPECT_EQ(stateOf(dir.path()), FolderClaim::InUse);
    QProcess second;
    EXPECT_EQ(startHolder(second, dir.path()), "in use");
    EXPECT_TRUE(second.waitForFinished(60000));
    // The other program, and this one on another folder, are not held back.
    QTemporaryDir other;
    EXPECT_EQ(stateOf(dir.path(), "Hallbrin"), FolderClaim::Held);
    EXPECT_EQ(stateOf(other.path()), FolderClaim::Held);

    // Killed: its lock file is left behind, and the next start goes ahead all the same.
    kill9(first);
    ASSERT_TRUE(QFile::exists(common::dataFolderLockFile(dir.path(), "Tonvale")));
    auto next = common::lockDataFolder(dir.path(), "Tonvale");
    EXPECT_EQ(next.state, FolderClaim::Held);
    // Which it holds in turn, until it ends.
    EXPECT_EQ(startHolder(second, dir.path()), "in use");
    second.waitForFinished(60000);
    next.lock.reset();
    EXPECT_FALSE(QFile::exists(common::dataFolderLockFile(dir.path(), "Tonvale")));
    EXPECT_EQ(startHolder(second, dir.path()), "held");
    second.closeWriteChannel();
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
}

// Lock files that name a process that looks alive but holds nothing: left before a power cut
// (another boot), or by an earlier process whose number this one now has.
TEST(SingleCopy, ALockLeftBeforeARestartHoldsNothing) {
    QTemporaryDir dir;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
    const QList<QByteArray> lines = ownLockLines();
    ASSERT_GE(lines.size(), 5);

    struct Case {
        const char* left;
        QByteArray text;
    };
    QList<QByteArray> otherBoot = lines;
    otherBoot[4] = "00000000-0000-0000-0000-000000000000";
    for (const Case& c : {Case{"by this process's number", lines.join('\n')}, Case{"on another boot", otherBoot.join('\n')}}) {
        SCOPED_TRACE(c.left);
        ASSERT_TRUE(write(path, c.text));
        auto claim = common::lockDataFolder(dir.path(), "Tonvale");
        ASSERT_EQ(claim.state, FolderClaim::Held);
        // Held now: another copy is refused.
        QProcess second;
        EXPECT_EQ(startHolder(second, dir.path()), "in use");
        second.waitForFinished(60000);
    }
}

// A lock file that names no copy: empty (its text never reached the disk before a power cut),
// cut short, or something else. Once older than a start takes to write its name, it holds
// nothing back; a copy that keeps it locked is running all the same.
TEST(SingleCopy, ALockThatNamesNoCopyHoldsNothingOnceOld) {
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    struct Case {
        const char* what;
        QByteArray text;
        QDateTime written;  // invalid: just now
    };
    const Case cases[] = {
        {"empty, from before a power cut", "", old},
        {"cut in its number", "12", old},
        {"cut after its program", "4242\nTonvale\n", old},
        {"not a lock", "hello\nworld\nthere\n", old},
        // Waited for until a starting copy would have written its name.
        {"empty, just made", "", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
        ASSERT_TRUE(write(path, c.text));
        if (c.written.isValid()) {
            ASSERT_TRUE(setAge(path, c.written));
        }
        auto claim = common::lockDataFolder(dir.path(), "Tonvale");
        ASSERT_EQ(claim.state, FolderClaim::Held);
        EXPECT_EQ(contents(path).split('\n').value(0).toLongLong(), QCoreApplication::applicationPid());
    }

    // An old empty lock that a running copy keeps locked: it is in use, whatever its age.
    QTemporaryDir dir;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
    QProcess starting;
    ASSERT_EQ(startHolder(starting, {"--empty", path}), "held");
    ASSERT_TRUE(setAge(path, old));
    EXPECT_EQ(stateOf(dir.path()), FolderClaim::InUse);
    EXPECT_EQ(contents(path), "");
    kill9(starting);
    EXPECT_EQ(stateOf(dir.path()), FolderClaim::Held);
}

// A lock written on another computer (a network home, a student who moved after a crash) or on
// another machine of this computer's name: this computer cannot tell whether its copy runs.
// It is shown for what it is, and taken over only when asked to.
TEST(SingleCopy, AnotherComputersLockIsShownAndTakenOverOnlyWhenAsked) {
    QList<QByteArray> lines = ownLockLines();
    ASSERT_GE(lines.size(), 5);
    QList<QByteArray> otherMachine = lines;
    otherMachine[3] = "0123456789abcdef0123456789abcdef";
    const QDateTime written = QDateTime::currentDateTime().addDays(-2);
    struct Case {
        const char* what;
        QByteArray text;
        QString computer;
    };
    for (const Case& c : {Case{"another computer", anotherComputersLock("Tonvale", "MUSIC-LAB-07"), "MUSIC-LAB-07"},
                          Case{"another machine of this name", otherMachine.join('\n'), QSysInfo::machineHostName()}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
        ASSERT_TRUE(write(path, c.text));
        ASSERT_TRUE(setAge(path, written));

        const FolderClaim seen = common::lockDataFolder(dir.path(), "Tonvale");
        ASSERT_EQ(seen.state, FolderClaim::Unjudged);
        EXPECT_TRUE(seen.holder.otherComputer);
        EXPECT_EQ(seen.holder.computer, c.computer);
        EXPECT_EQ(seen.holder.since.toSecsSinceEpoch(), written.toSecsSinceEpoch());
        EXPECT_EQ(contents(path), c.text) << "the lock was touched";
        const QString text = common::folderUnjudgedText(dir.path(), "Tonvale", seen.holder);
        EXPECT_TRUE(text.contains(c.computer)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLocale().toString(QDateTime::fromSecsSinceEpoch(written.toSecsSinceEpoch()),
                                                     QLocale::ShortFormat)))
            << text.toStdString();

        const FolderClaim taken = common::lockDataFolder(dir.path(), "Tonvale", true);
        ASSERT_EQ(taken.state, FolderClaim::Held);
        EXPECT_EQ(contents(path).split('\n').value(0).toLongLong(), QCoreApplication::applicationPid());
    }
}

// Another user's copy on a folder both users share, killed: the system tells it holds nothing.
TEST(SingleCopy, AnotherUsersDeadCopyHoldsNothing) {
    QTemporaryDir dir;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
    QList<QByteArray> lines = ownLockLines();
    ASSERT_GE(lines.size(), 5);
    lines[0] = "999999999";  // no such process
    ASSERT_TRUE(write(path, lines.join('\n')));
    // Root may give a file away, a user namespace's root or a plain user may not.
    if (::chown(QFile::encodeName(path).constData(), 4242, 4242) != 0)
        GTEST_SKIP() << "this run may not give a file to another user: " << std::strerror(errno);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(stateOf(dir.path()), FolderClaim::Held);
}

// A full disk, a read-only folder: no lock can be made, and that is said in the system's words,
// never taken for a running copy.
TEST(SingleCopy, AFolderWhereNoLockCanBeMadeIsNoRunningCopy) {
    QTemporaryDir dir;
    OwnFileSystem full(dir.filePath("full"), 64);
    if (!full.mounted()) GTEST_SKIP() << full.why.toStdString();
    const QString folder = dir.filePath("full/tonvale");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(full.fill());
    FolderClaim claim = common::lockDataFolder(folder, "Tonvale");
    EXPECT_EQ(claim.state, FolderClaim::Unavailable);
    EXPECT_EQ(claim.reason, "No space left on device");
    EXPECT_FALSE(QFile::exists(common::dataFolderLockFile(folder, "Tonvale"))) << "an empty lock was left";

    OwnFileSystem readOnly(dir.filePath("ro"), 64);
    ASSERT_TRUE(readOnly.mounted());
    const QString kept = dir.filePath("ro/kept");
    ASSERT_TRUE(QDir().mkpath(kept));
    // A dead copy's lock that cannot be removed.
    ASSERT_TRUE(write(common::dataFolderLockFile(kept, "Tonvale"), ""));
    ASSERT_TRUE(setAge(common::dataFolderLockFile(kept, "Tonvale"), QDateTime::currentDateTime().addSecs(-60)));
    ASSERT_TRUE(readOnly.makeReadOnly());
    struct Case {
        const char* what;
        QString folder;
        QString reason;
    };
    for (const Case& c :
         {Case{"a read-only folder", dir.filePath("ro"), "Read-only file system"},
          Case{"a folder that cannot be made", dir.filePath("ro/tonvale"), "Read-only file system"},
          Case{"a dead copy's lock there", kept,
               QStringLiteral("the lock file %1 cannot be removed: Read-only file system")
                   .arg(common::dataFolderLockFile(kept, "Tonvale"))}}) {
        SCOPED_TRACE(c.what);
        claim = common::lockDataFolder(c.folder, "Tonvale");
        EXPECT_EQ(claim.state, FolderClaim::Unavailable);
        EXPECT_EQ(claim.reason, c.reason);
    }
}

// The lock's end removes only its own file: a folder taken over meanwhile stays the other's.
TEST(SingleCopy, ALockTakenOverMeanwhileIsLeftToItsNewHolder) {
    QTemporaryDir dir;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
    auto first = common::lockDataFolder(dir.path(), "Tonvale");
    ASSERT_EQ(first.state, FolderClaim::Held);
    ASSERT_TRUE(QFile::remove(path));
    QProcess second;
    ASSERT_EQ(startHolder(second, dir.path()), "held");
    first.lock.reset();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(stateOf(dir.path()), FolderClaim::InUse);
    kill9(second);
}

TEST(SingleCopy, AStartSaysWhatStandsInTheWay) {
    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride use(&dialogs);
    auto first = common::claimDataFolder(dir.path(), "Hallbrin", "in use", "without");
    ASSERT_TRUE(first.goOn);
    ASSERT_NE(first.lock, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // In use.
    const auto second = common::claimDataFolder(dir.path(), "Hallbrin", "Hallbrin is already running on " + dir.path(), "");
    EXPECT_FALSE(second.goOn);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Hallbrin is already running on " + dir.path());
    EXPECT_EQ(dialogs.shown[0].title, "Already Running");
    first.lock.reset();

    // Another computer's lock: Enter (No) leaves it; Yes takes it over.
    const QByteArray another = anotherComputersLock("Hallbrin", "MUSIC-LAB-07");
    const QString path = common::dataFolderLockFile(dir.path(), "Hallbrin");
    ASSERT_TRUE(write(path, another));
    dialogs.shown.clear();
    EXPECT_FALSE(common::claimDataFolder(dir.path(), "Hallbrin", "in use", "without").goOn);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Data Folder in Use");
    EXPECT_EQ(dialogs.shown[0].style & 7, platform::YesNo);
    EXPECT_TRUE(dialogs.shown[0].text.contains("MUSIC-LAB-07")) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(contents(path), another);
    dialogs.answers = {platform::AnsYes};
    const auto taken = common::claimDataFolder(dir.path(), "Hallbrin", "in use", "without");
    EXPECT_TRUE(taken.goOn);
    EXPECT_NE(taken.lock, nullptr);
    EXPECT_EQ(dialogs.shown.size(), 2);
}

TEST(SingleCopy, AStartOnAFullDiskSaysWhyAndGoesOn) {
    QTemporaryDir dir;
    OwnFileSystem full(dir.filePath("full"), 64);
    if (!full.mounted()) GTEST_SKIP() << full.why.toStdString();
    ASSERT_TRUE(full.fill());
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride use(&dialogs);
    const auto start = common::claimDataFolder(dir.filePath("full"), "Tonvale", "in use", "Tonvale starts all the same.");
    EXPECT_TRUE(start.goOn);
    EXPECT_EQ(start.lock, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Data Folder");
    EXPECT_EQ(dialogs.shown[0].text, common::folderUnavailableText(dir.filePath("full"), "Tonvale",
                                                                   "No space left on device") +
                                         "\n\nTonvale starts all the same.");
    EXPECT_FALSE(dialogs.shown[0].text.contains("already running"));
}

// A computer renamed since its copy ran, in the same boot, is still this system: its lock is
// judged as this computer's own, never shown as another computer's.
TEST(SingleCopy, ALockOfThisComputerUnderItsFormerNameIsJudgedAsItsOwn) {
    QList<QByteArray> lines = ownLockLines();
    ASSERT_GE(lines.size(), 5);
    lines[0] = "999999999";  // no such process
    lines[2] = "FORMER-NAME";
    QTemporaryDir dir;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");

    // Its copy runs: it keeps the lock locked.
    ASSERT_TRUE(write(path, lines.join('\n')));
    const int running = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
    const FolderClaim seen = common::lockDataFolder(dir.path(), "Tonvale");
    EXPECT_EQ(seen.state, FolderClaim::InUse);
    EXPECT_FALSE(seen.holder.otherComputer);
    ::close(running);

    // Its copy died: taken over without a question.
    EXPECT_EQ(stateOf(dir.path()), FolderClaim::Held);
}

// A lock file an older copy of the program has only just made, not yet named nor locked: a
// starting copy waits for its name instead of taking it from that copy, and while it waits it
// keeps no lock on it, so that the copy naming it can lock it.
TEST(SingleCopy, ALockJustMadeIsWaitedForNotTaken) {
    QTemporaryDir dir;
    const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
    QList<QByteArray> lines = ownLockLines();
    ASSERT_GE(lines.size(), 5);
    // The other copy names and locks its lock while this one waits.
    struct NamingClock : platform::VirtualClock {
        QString path;
        QByteArray name;
        int fd = -1;
        int waits = 0;
        bool lockedInTheWait = false;
        void sleepMs(int ms) override {
            VirtualClock::sleepMs(ms);
            if (waits++ > 0) return;
            fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            lockedInTheWait = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            write(path, name);
        }
    } clock;
    clock.path = path;
    lines[0] = "1";  // a running process
    clock.name = lines.join('\n');
    platform::ClockOverride use(&clock);

    ASSERT_TRUE(write(path, ""));
    EXPECT_EQ(common::lockDataFolder(dir.path(), "Tonvale").state, FolderClaim::InUse);
    EXPECT_GE(clock.waits, 1) << "the unnamed lock was not waited for";
    EXPECT_TRUE(clock.lockedInTheWait) << "the copy waiting kept the lock locked";
    EXPECT_EQ(contents(path), clock.name);
    if (clock.fd >= 0) ::close(clock.fd);
}

// The lock is found among the window's children by its type, and nothing else is.
TEST(SingleCopy, TheLockIsFoundByItsType) {
    QTemporaryDir dir;
    QObject window;
    new QObject(&window);
    auto claim = common::lockDataFolder(dir.path(), "Tonvale");
    ASSERT_EQ(claim.state, FolderClaim::Held);
    common::DataFolderLock* lock = claim.lock.release();
    lock->setParent(&window);
    new QObject(&window);
    EXPECT_EQ(window.findChildren<common::DataFolderLock*>(), QList<common::DataFolderLock*>{lock});
}

namespace {

// Copies of the program that start at the same moment, again and again (folder_lock_holder
// --rounds), each step on the lock file slowed down at random.
class StartingCopies {
public:
    StartingCopies(int count, bool noLinks) {
        for (int i = 0; i < count; ++i) {
            auto copy = std::make_unique<QProcess>();
            copy->setProcessEnvironment(jitteredEnvironment(QStringLiteral("Tonvale.lock"), noLinks));
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            onTwoCpus(*copy);
            copy->start(QStringLiteral(LOCK_HOLDER), {QStringLiteral("--rounds"), QStringLiteral("Tonvale")});
            copies_.push_back(std::move(copy));
        }
        for (auto& copy : copies_) ready_ = ready_ && nextLine(*copy) == "ready";
    }
    ~StartingCopies() {
        for (auto& copy : copies_) {
            copy->closeWriteChannel();
            if (!copy->waitForFinished(60000)) copy->kill();
        }
    }
    bool ready() const { return ready_; }

    // What each of the first `count` copies said, all told to take `folder` at one instant.
    QList<QByteArray> startAtOnce(int count, const QString& folder) {
        const qint64 at = monotonicNs() + 20 * 1000 * 1000;
        for (int i = 0; i < count; ++i) {
            copies_[i]->write("claim " + QFile::encodeName(folder) + ' ' + QByteArray::number(at) + '\n');
            // Sent now, not once the copy before has answered.
            copies_[i]->waitForBytesWritten(60000);
        }
        QList<QByteArray> said;
        for (int i = 0; i < count; ++i) said << nextLine(*copies_[i]);
        return said;
    }
    QByteArray release(int copy) {
        copies_[copy]->write("release\n");
        return nextLine(*copies_[copy]);
    }

private:
    std::vector<std::unique_ptr<QProcess>> copies_;
    bool ready_ = true;
};

} // namespace

// Two and three copies starting at the same moment, hundreds of times, squeezed onto two CPUs,
// on an empty folder and on one a dead copy or a power cut left its lock in: each time exactly
// one copy holds the folder and the others say it is in use. Also where the file system gives
// a file one name only.
TEST(SingleCopy, OfCopiesStartingAtOnceExactlyOneHoldsTheFolder) {
    QList<QByteArray> dead = ownLockLines();
    ASSERT_GE(dead.size(), 5);
    dead[0] = "999999999";
    const QByteArray deadCopysLock = dead.join('\n');
    for (const bool noLinks : {false, true}) {
        SCOPED_TRACE(noLinks ? "files of one name only" : "files with several names");
        StartingCopies copies(3, noLinks);
        ASSERT_TRUE(copies.ready());
        const int rounds = noLinks ? 50 : 120;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            QTemporaryDir dir;
            const QString path = common::dataFolderLockFile(dir.path(), "Tonvale");
            const int left = round % 3;  // 0: nothing, 1: a dead copy's lock, 2: an empty lock of long ago
            if (left == 1) {
                ASSERT_TRUE(write(path, deadCopysLock));
            } else if (left == 2) {
                ASSERT_TRUE(write(path, ""));
                ASSERT_TRUE(setAge(path, QDateTime::currentDateTime().addSecs(-3600)));
            }
            const int count = round % 4 == 3 ? 3 : 2;
            const QList<QByteArray> said = copies.startAtOnce(count, dir.path());
            int holder = -1;
            for (int i = 0; i < count; ++i) {
                if (said[i].startsWith("held ")) {
                    EXPECT_EQ(holder, -1) << "two copies hold the folder: " << said.join(", ").toStdString();
                    holder = i;
                } else {
                    EXPECT_EQ(said[i], "in use");
                }
            }
            ASSERT_NE(holder, -1) << "no copy holds the folder: " << said.join(", ").toStdString();
            EXPECT_EQ(lockedBy(path), said[holder].mid(5).toLongLong()) << "the lock is not the holder's";
            ASSERT_EQ(copies.release(holder), "released");
            EXPECT_FALSE(QFile::exists(path));
            ASSERT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
                << "left behind: " << QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).join(' ').toStdString();
            if (HasFailure()) return;
        }
    }
}
