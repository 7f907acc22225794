// Takes a data folder as a program does at its start, says whether it got it, then holds it
// until its input ends or it is killed.
//   folder_lock_holder <folder> <program>
#include "common/singlecopy/singlecopy.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    auto lock = common::lockDataFolder(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::printf(lock ? "held\n" : "in use\n");
    std::fflush(stdout);
    if (!lock) return 1;
    while (std::getchar() != EOF) {
    }
    return 0;
}
