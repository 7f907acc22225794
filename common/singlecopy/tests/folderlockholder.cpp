// Takes a data folder as a program does at its start, says whether it got it, then holds it
// until its input ends or it is killed.
//   folder_lock_holder <folder> <program>
// With --empty it only makes the lock file and keeps it locked, as a copy does in the moment
// before it writes its name there:
//   folder_lock_holder --empty <lock file>
// With --rounds it takes commands on its input, one a line, for tests that start copies at once
// many times over:
//   folder_lock_holder --rounds <program>
//   claim <folder> <instant>   at the instant (CLOCK_MONOTONIC, in ns) it takes the folder, then
//                              says "held <process number>", "in use" or "unavailable <reason>"
//   release                    lets the folder go and says "released"
#include "common/singlecopy/singlecopy.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/file.h>

namespace {

int rounds(const QString& program) {
    std::printf("ready\n");
    std::fflush(stdout);
    common::FolderClaim claim;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, folder;
        long long at = 0;
        words >> command >> folder >> at;
        if (command == "claim") {
            timespec until{time_t(at / 1000000000), long(at % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
            claim = common::lockDataFolder(QString::fromStdString(folder), program);
            if (claim.state == common::FolderClaim::Held)
                std::printf("held %lld\n", QCoreApplication::applicationPid());
            else if (claim.state == common::FolderClaim::Unavailable)
                std::printf("unavailable %s\n", claim.reason.toLocal8Bit().constData());
            else
                std::printf("in use\n");
        } else if (command == "release") {
            claim.lock.reset();
            std::printf("released\n");
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    if (QByteArray(argv[1]) == "--rounds") return rounds(QString::fromLocal8Bit(argv[2]));
    common::FolderClaim claim;
    if (QByteArray(argv[1]) == "--empty") {
        const int fd = ::open(argv[2], O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        std::printf(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "held\n" : "in use\n");
    } else {
        claim = common::lockDataFolder(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        std::printf(claim.state == common::FolderClaim::Held ? "held\n" : "in use\n");
        if (claim.state != common::FolderClaim::Held) return 1;
    }
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
