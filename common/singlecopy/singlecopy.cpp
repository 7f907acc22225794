#include "singlecopy.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace common {

QString dataFolderLockFile(const QString& folder, const QString& program) {
    return QDir(folder).filePath(program + QStringLiteral(".lock"));
}

std::unique_ptr<DataFolderLock> lockDataFolder(const QString& folder, const QString& program) {
    QDir().mkpath(folder);
    auto lock = std::make_unique<DataFolderLock>(dataFolderLockFile(folder, program));
    QLockFile& file = lock->file();
    // A lock is stale only when its program is gone (the toolkit asks the system: the process,
    // its name, the boot), never by its age: a program that runs all day holds its folder all day.
    file.setStaleLockTime(0);
    if (file.tryLock(0)) return lock;
    // A lock left by an earlier process with this very number (numbers come round again after
    // a restart) names a program that looks alive: this one, which holds nothing yet.
    qint64 pid = 0;
    QString host, app;
    if (file.error() == QLockFile::LockFailedError && file.getLockInfo(&pid, &host, &app) &&
        pid == QCoreApplication::applicationPid() && file.removeStaleLockFile() && file.tryLock(0))
        return lock;
    return nullptr;
}

std::unique_ptr<DataFolderLock> claimDataFolder(const QString& folder, const QString& program, const QString& inUse) {
    auto lock = lockDataFolder(folder, program);
    if (!lock) {
        std::fprintf(stderr, "%s\n", inUse.toLocal8Bit().constData());
        platform::Dialogs::instance().messageBox(inUse, platform::OkOnly | platform::Information,
                                                 QStringLiteral("Already Running"));
    }
    return lock;
}

} // namespace common
