// Takes a data folder as a program does at its start, says whether it got it, then holds it
// until its input ends or it is killed.
//   folder_lock_holder <folder> <program>
// With --empty it only makes the lock file and keeps it locked, as a copy does in the moment
// before it writes its name there:
//   folder_lock_holder --empty <lock file>
#include "common/singlecopy/singlecopy.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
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
