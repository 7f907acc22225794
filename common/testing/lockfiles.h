#pragma once
// Data folder locks as the tests make and see them: another computer's lock, programs started at
// once on one folder with every step they take on its lock file slowed down at random (the
// preloaded library lockjitter.cpp; a test starting them defines LOCK_JITTER_LIBRARY as its
// path), and which process holds a lock.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

// The text of a lock that a copy of `program` on the computer `computer` wrote: another machine,
// in another boot.
inline QByteArray anotherComputersLock(const QByteArray& program, const QByteArray& computer) {
    return "4242\n" + program + '\n' + computer + "\nfedcba9876543210fedcba9876543210\n"
                                                   "11111111-2222-3333-4444-555555555555\n";
}

inline qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

#ifdef LOCK_JITTER_LIBRARY
// The environment of a program whose steps on paths holding `match` are slowed down. `noLinks`:
// its file system gives a file one name only. `gate`: its first such step waits for that file.
inline QProcessEnvironment jitteredEnvironment(const QString& match, bool noLinks = false, const QString& gate = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LOCK_JITTER_LIBRARY));
    env.insert(QStringLiteral("LOCK_JITTER_MATCH"), match);
    if (noLinks) env.insert(QStringLiteral("LOCK_JITTER_NO_LINK"), QStringLiteral("1"));
    if (!gate.isEmpty()) env.insert(QStringLiteral("LOCK_JITTER_GATE"), gate);
    // The library stands in front of the sanitizers' runtime, which is meant.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                                                   QStringLiteral("verify_asan_link_order=0"));
    return env;
}
#endif

// Starts `process` on two of the CPUs this one may use: copies squeezed together, as on a small
// busy machine.
inline void onTwoCpus(QProcess& process) {
    process.setChildProcessModifier([] {
        cpu_set_t allowed, two;
        CPU_ZERO(&two);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        sched_setaffinity(0, sizeof two, &two);
    });
}

// The process number a lock file names while a process keeps it locked; 0 when no one does.
inline qint64 lockedBy(const QString& lockFile) {
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    qint64 pid = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        char text[64] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        if (n > 0) pid = QByteArray(text, int(n)).split('\n').value(0).toLongLong();
    }
    ::close(fd);
    return pid;
}
