#pragma once
// One running copy of a program per data folder. Two copies on one folder each write what they
// read at their start over what the other has kept there since: a second class server set the
// first one's class database aside under it, a second student program wrote the profile back
// without the first one's results. A copy that died (killed, a power cut) holds nothing, so
// the next start goes ahead as after any crash.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace common {

// The data folder held for this copy of a program while the object lives (parent it to the
// program's main window to hold the folder as long as the window is there).
class DataFolderLock : public QObject {
public:
    explicit DataFolderLock(const QString& lockFile) : lock_(lockFile) {}
    QLockFile& file() { return lock_; }

private:
    QLockFile lock_;
};

// The lock file of `program` in `folder`.
QString dataFolderLockFile(const QString& folder, const QString& program);

// Takes `folder` for this copy of `program`; nullptr when a running copy holds it.
std::unique_ptr<DataFolderLock> lockDataFolder(const QString& folder, const QString& program);

// lockDataFolder; when the folder is in use, says so (`inUse`, in a message box titled
// "Already Running" and on the standard error) and gives nullptr: the caller then ends without
// touching the folder.
std::unique_ptr<DataFolderLock> claimDataFolder(const QString& folder, const QString& program, const QString& inUse);

} // namespace common
