#include "singlecopy.h"

#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The name the system gives the executable of process `pid`, or empty where it cannot be read.
QString executableName(qint64 pid) {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return exe.isEmpty() ? QString() : QFileInfo(exe).fileName();
}

QByteArray ownLockText() {
    const qint64 pid = QCoreApplication::applicationPid();
    QString name = executableName(pid);
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    // The layout older copies wrote too, so that each judges the other's locks.
    return QByteArray::number(pid) + '\n' + name.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n' +
           QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

// A lock file's text: at least its process, program and computer, each line whole.
struct LockText {
    bool named = false;
    qint64 pid = 0;
    QString program, computer;
    QByteArray machine, boot;
};

LockText parseLockText(const QByteArray& text) {
    LockText t;
    if (!text.endsWith('\n')) return t;  // cut short
    const QList<QByteArray> lines = text.left(text.size() - 1).split('\n');
    if (lines.size() < 3) return t;
    bool ok = false;
    t.pid = lines[0].toLongLong(&ok);
    if (!ok || t.pid <= 0) return t;
    t.program = QString::fromUtf8(lines[1]);
    t.computer = QString::fromUtf8(lines[2]);
    if (t.computer.isEmpty()) return t;
    if (lines.size() > 3) t.machine = lines[3];
    if (lines.size() > 4) t.boot = lines[4];
    t.named = true;
    return t;
}

bool readAll(int fd, QByteArray* out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out->append(buffer, n);
        if (out->size() > 65536) return false;  // no lock file of ours
    }
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// Whether `path` still names the file open as `fd`: not removed, nor replaced by another copy's.
bool stillNames(const QByteArray& path, int fd) {
    struct stat open {}, there {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &there) == 0 && open.st_dev == there.st_dev &&
           open.st_ino == there.st_ino;
}

// The name of the user `uid`; empty where it has none here.
QString userName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

enum class Verdict {
    Gone,      // no lock file there any more
    Live,      // a running copy holds it
    Dead,      // its copy is gone: it holds nothing back
    Unnamed,   // it names no copy
    Unknown,   // this computer cannot tell
};

// An existing lock file, open for reading while it is judged (and locked by us where no one
// else held it), so that what is removed is the very file judged.
struct Judged {
    Verdict verdict = Verdict::Gone;
    int fd = -1;
    FolderHolder holder;

    Judged() = default;
    Judged(const Judged&) = delete;
    Judged& operator=(const Judged&) = delete;
    ~Judged() { close(); }
    // Lets go of the file and of the lock taken on it only to look.
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Whether the process `pid` of this computer and boot still runs the program `program`, where
// the system tells: true or false, or nothing.
std::optional<bool> runsProgram(qint64 pid, const QString& program) {
    if (pid == QCoreApplication::applicationPid()) return false;  // this one holds nothing yet
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH) return false;
    // A number the system has given to another program since.
    const QString exe = executableName(pid);
    if (!exe.isEmpty()) return exe == program;
    // Another user's process: the system gives its name cut to 15 characters.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (!name.isEmpty()) return name == program.left(15);
    }
    return std::nullopt;
}

void judge(const QByteArray& path, Judged& j) {
    j.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const int unreadable = j.fd < 0 ? errno : 0;
    if (unreadable == ENOENT) {
        j.verdict = Verdict::Gone;
        return;
    }
    struct stat st {};
    const int statted = j.fd >= 0 ? ::fstat(j.fd, &st) : ::lstat(path.constData(), &st);
    if (statted == 0) {
        j.holder.since = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        j.holder.user = userName(st.st_uid);
        j.holder.otherUser = st.st_uid != ::geteuid();
    } else if (errno == ENOENT) {
        j.verdict = Verdict::Gone;
        return;
    }
    if (j.fd < 0) {
        // Another user's lock that this one may not read: whether its copy runs cannot be told
        // here. A file that is not one (a link, a special file) names no copy.
        j.verdict = unreadable == EACCES && j.holder.otherUser ? Verdict::Unknown : Verdict::Unnamed;
        return;
    }
    // A running copy keeps its lock file locked: on this computer the system tells for sure,
    // whoever the copy's user, and over a network folder where the file system passes locks on.
    // Elsewhere (a file system without such locks) the lock's text is all there is to go by.
    bool lockedByUs = false;
    if (::flock(j.fd, LOCK_EX | LOCK_NB) == 0)
        lockedByUs = true;
    else if (errno == EWOULDBLOCK)
        j.verdict = Verdict::Live;

    QByteArray text;
    const LockText t = readAll(j.fd, &text) ? parseLockText(text) : LockText{};
    if (t.named) {
        j.holder.computer = t.computer;
        // The same machine in the same boot is this very system, whatever it has been renamed
        // to since; a machine of another boot may be a copy of this one's disk elsewhere.
        const bool thisSystem = !t.machine.isEmpty() && t.machine == QSysInfo::machineUniqueId() &&
                                !t.boot.isEmpty() && t.boot == QSysInfo::bootUniqueId();
        j.holder.otherComputer =
            !thisSystem && (t.computer != QSysInfo::machineHostName() ||
                            (!t.machine.isEmpty() && t.machine != QSysInfo::machineUniqueId()));
    }
    if (j.verdict == Verdict::Live) return;
    if (!t.named) {
        j.verdict = Verdict::Unnamed;
        return;
    }
    if (j.holder.otherComputer) {
        // Its lock may not reach this computer: that copy may run all the same.
        j.verdict = Verdict::Unknown;
        return;
    }
    if (!t.boot.isEmpty() && t.boot != QSysInfo::bootUniqueId()) {
        j.verdict = Verdict::Dead;  // from before a restart
        return;
    }
    if (lockedByUs) {
        j.verdict = Verdict::Dead;
        return;
    }
    const std::optional<bool> runs = runsProgram(t.pid, t.program);
    j.verdict = !runs ? Verdict::Unknown : *runs ? Verdict::Live : Verdict::Dead;
}

// Removes the judged lock file, where it is still the one judged. False (with errno) when it
// cannot be removed.
bool removeJudged(const QByteArray& path, const Judged& j) {
    if (j.fd >= 0 && !stillNames(path, j.fd)) return true;  // already replaced: judged anew on the next try
    if (::unlink(path.constData()) == 0 || errno == ENOENT) return true;
    return false;
}

bool makeFolder(const QString& folder, int* error) {
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) return true;
    // mkpath keeps the system's reason to itself: ask for the last step again.
    const QByteArray path = QFile::encodeName(folder);
    *error = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
    if (*error == EEXIST) *error = ENOTDIR;
    if (*error == 0) *error = EIO;
    return false;
}

// How an attempt to put this copy's lock in place went.
enum class Placed {
    Held,     // in place, named and locked: the folder is this copy's
    There,    // a lock file is there already: it is to be judged
    Again,    // nothing done that stands: go round again
    NoLinks,  // this file system makes no second name for a file
    Failed,   // no lock can be made there: the error says why
};

// Writes this copy's name into its new lock file `fd`, on the disk before anything in the
// folder is touched: a power cut leaves a lock that names this copy, not an empty one.
bool writeName(int fd) {
    // Readable by every user of a shared folder, so that each can judge it.
    ::fchmod(fd, 0644);
    if (!writeAll(fd, ownLockText())) return false;
    ::fdatasync(fd);
    return true;
}

bool linksRefused(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

// Where a copy makes its lock before putting it in place: hidden, beside the lock file.
QString asidePrefix(const QString& program) { return QStringLiteral(".%1.lock-").arg(program); }

// The lock is made whole under a name of its own (locked, named, synced), then given the lock
// file's name in one step that fails where that name is taken. So no other copy ever sees this
// copy's lock unnamed or unlocked, and of copies starting together exactly one puts its own in place.
Placed placeAside(const QString& folder, const QString& program, const QByteArray& path, int* fd, int* error) {
    const QString name = asidePrefix(program) + QStringLiteral("%1-%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray aside = QFile::encodeName(QDir(folder).filePath(name));
    *fd = ::open(aside.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (*fd < 0) {
        *error = errno;
        return *error == EEXIST ? Placed::Again : Placed::Failed;
    }
    Placed placed = Placed::Failed;
    // Where the file system keeps no such locks, the text alone tells whether this copy runs.
    if (::flock(*fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        placed = Placed::Again;  // a copy that cannot lock what it made does not go on with it
    else if (!writeName(*fd))
        *error = errno;
    else if (::link(aside.constData(), path.constData()) == 0)
        placed = Placed::Held;
    else {
        *error = errno;
        struct stat st {};
        // Over a network a link that was made can still come back as failed.
        if (::fstat(*fd, &st) == 0 && st.st_nlink == 2)
            placed = Placed::Held;
        else if (*error == EEXIST)
            placed = Placed::There;
        else if (*error == ENOENT)
            placed = Placed::Again;  // taken for a dead copy's stray while this one stalled
        else if (linksRefused(*error))
            placed = Placed::NoLinks;
    }
    ::unlink(aside.constData());
    if (placed != Placed::Held) {
        ::close(*fd);
        *fd = -1;
    }
    return placed;
}

// Where files have one name only, the lock is made in place and so is unnamed for a moment: a
// copy that finds it so waits for its name. One that looks takes the lock only for the instant
// it reads, so the copy that made it waits for its turn to lock it.
Placed placeInPlace(const QByteArray& path, int* fd, int* error) {
    *fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (*fd < 0) {
        *error = errno;
        return *error == EEXIST ? Placed::There : Placed::Failed;
    }
    Placed placed = Placed::Failed;
    while (::flock(*fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!stillNames(path, *fd))
        placed = Placed::Again;  // taken for a dead copy's while this one stalled
    else if (!writeName(*fd)) {
        *error = errno;
        ::unlink(path.constData());
    } else
        placed = Placed::Held;
    if (placed != Placed::Held) {
        ::close(*fd);
        *fd = -1;
    }
    return placed;
}

// Locks made aside by a copy killed before it put them in place. A starting copy's own is
// locked, or younger than the time it has to name its lock.
void removeStrayAsides(const QString& folder, const QString& program) {
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList found =
        QDir(folder).entryInfoList({asidePrefix(program) + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& stray : found) {
        if (stray.lastModified().msecsTo(now) <= kLockNamingGraceMs) continue;
        const QByteArray p = QFile::encodeName(stray.filePath());
        const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNames(p, fd)) ::unlink(p.constData());
        ::close(fd);
    }
}

FolderClaim answer(FolderClaim::State state, const FolderHolder& holder = {}) {
    FolderClaim c;
    c.state = state;
    c.holder = holder;
    return c;
}

FolderClaim unavailable(int error, const QString& what = QString()) {
    FolderClaim c = answer(FolderClaim::Unavailable);
    c.reason = what.isEmpty() ? systemReason(error) : what + QStringLiteral(": ") + systemReason(error);
    return c;
}

} // namespace

DataFolderLock::~DataFolderLock() {
    // Only while the file there is still this copy's: a copy that took the folder over after
    // asking has a lock of its own under this name.
    const QByteArray path = QFile::encodeName(path_);
    if (stillNames(path, fd_)) ::unlink(path.constData());
    ::close(fd_);
}

QString dataFolderLockFile(const QString& folder, const QString& program) {
    return QDir(folder).filePath(program + QStringLiteral(".lock"));
}

FolderClaim lockDataFolder(const QString& folder, const QString& program, bool takeOver) {
    int error = 0;
    if (!makeFolder(folder, &error)) return unavailable(error);
    const QString lockPath = dataFolderLockFile(folder, program);
    const QByteArray path = QFile::encodeName(lockPath);
    platform::Clock& clock = platform::Clock::instance();
    const qint64 watchedFrom = clock.nowMs();
    bool links = true;
    // Each turn either takes the folder, gives an answer, or clears a lock that holds nothing;
    // other copies starting at the same moment can make a turn go round again, a few times.
    for (int turn = 0; turn < 1000; ++turn) {
        int fd = -1;
        const Placed placed = links ? placeAside(folder, program, path, &fd, &error) : placeInPlace(path, &fd, &error);
        switch (placed) {
        case Placed::Held: {
            removeStrayAsides(folder, program);
            FolderClaim c = answer(FolderClaim::Held);
            c.lock = std::make_unique<DataFolderLock>(lockPath, fd);
            return c;
        }
        case Placed::NoLinks:
            links = false;
            continue;
        case Placed::Again:
            continue;
        case Placed::Failed: {
            // Where nothing can be written, a lock there still tells whether a copy runs.
            struct stat there {};
            if (::lstat(path.constData(), &there) != 0) return unavailable(error);
            break;
        }
        case Placed::There:
            break;
        }

        Judged j;
        judge(path, j);
        switch (j.verdict) {
        case Verdict::Gone:
            continue;
        case Verdict::Live:
            return answer(FolderClaim::InUse, j.holder);
        case Verdict::Unknown:
            if (!takeOver) return answer(FolderClaim::Unjudged, j.holder);
            break;
        case Verdict::Unnamed: {
            // A starting copy writes its name at once; one that has not done so by now died
            // first (a power cut) or wrote something else there.
            const bool old = !j.holder.since.isValid() ||
                             j.holder.since.msecsTo(QDateTime::currentDateTime()) > kLockNamingGraceMs;
            if (!old && clock.nowMs() - watchedFrom <= kLockNamingGraceMs) {
                // Not while keeping the lock taken to look: the copy naming it would wait for it.
                j.close();
                clock.sleepMs(kLockNamingPollMs);
                continue;
            }
            break;
        }
        case Verdict::Dead:
            break;
        }
        if (!removeJudged(path, j))
            return unavailable(errno, QStringLiteral("the lock file %1 cannot be removed")
                                          .arg(QDir::toNativeSeparators(lockPath)));
    }
    return answer(FolderClaim::InUse);
}

namespace {

QString sinceText(const FolderHolder& holder) {
    return holder.since.isValid() ? QLocale().toString(holder.since, QLocale::ShortFormat) : QStringLiteral("?");
}

} // namespace

QString folderHolderNote(const FolderHolder& holder) {
    QString note;
    if (holder.otherComputer && !holder.computer.isEmpty())
        note = QStringLiteral("It runs on the computer %1").arg(holder.computer);
    else if (holder.otherUser && !holder.user.isEmpty())
        note = QStringLiteral("It runs under the user name %1").arg(holder.user);
    if (note.isEmpty()) return note;
    return note + QStringLiteral(", since %1.").arg(sinceText(holder));
}

QString folderUnjudgedText(const QString& folder, const QString& program, const FolderHolder& holder) {
    QString who;
    if (holder.otherComputer)
        who = QStringLiteral("a %1 on the computer %2").arg(program, holder.computer);
    else if (holder.otherUser && !holder.user.isEmpty())
        who = QStringLiteral("a %1 of the user %2 on this computer").arg(program, holder.user);
    else
        who = QStringLiteral("another %1").arg(program);
    return QStringLiteral("The data folder\n%1\nhas been marked as in use by %2 since %3.\n\n"
                          "This computer cannot tell whether that %4 still runs. If it does, a second %4 on the "
                          "same folder would write over its work.\n\n"
                          "Start %4 here only if that one is closed. Is it closed?")
        .arg(QDir::toNativeSeparators(folder), who, sinceText(holder), program);
}

QString folderUnavailableText(const QString& folder, const QString& program, const QString& reason) {
    return QStringLiteral("%1 cannot mark its data folder\n%2\nas in use: %3.")
        .arg(program, QDir::toNativeSeparators(folder), reason);
}

FolderStart claimDataFolder(const QString& folder, const QString& program, const QString& inUse, const QString& without) {
    platform::Dialogs& dialogs = platform::Dialogs::instance();
    auto tell = [&](const QString& text, int style, const QString& title) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return dialogs.messageBox(text, style, title);
    };
    FolderClaim claim = lockDataFolder(folder, program);
    if (claim.state == FolderClaim::Unjudged) {
        const int answer = tell(folderUnjudgedText(folder, program, claim.holder),
                                platform::YesNo | platform::Question | platform::DefaultButton2,
                                QStringLiteral("Data Folder in Use"));
        if (answer != platform::AnsYes) return {};
        claim = lockDataFolder(folder, program, true);
    }
    FolderStart start;
    switch (claim.state) {
    case FolderClaim::Held:
        start.goOn = true;
        start.lock = std::move(claim.lock);
        break;
    case FolderClaim::InUse:
    case FolderClaim::Unjudged: {  // taken over, a lock is never left unjudged
        const QString note = folderHolderNote(claim.holder);
        tell(note.isEmpty() ? inUse : inUse + QStringLiteral("\n\n") + note, platform::OkOnly | platform::Information,
             QStringLiteral("Already Running"));
        break;
    }
    case FolderClaim::Unavailable:
        tell(folderUnavailableText(folder, program, claim.reason) + QStringLiteral("\n\n") + without,
             platform::OkOnly | platform::Exclamation, QStringLiteral("Data Folder"));
        start.goOn = true;
        break;
    }
    return start;
}

} // namespace common
