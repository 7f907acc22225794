#pragma once
// One running copy of a program per data folder. Two copies on one folder each write what they
// read at their start over what the other has kept there since: a second class server set the
// first one's class database aside under it, a second student program wrote the profile back
// without the first one's results.
//
// The folder is marked by a lock file that names the copy holding it (its process number,
// program, computer, machine and boot) and that the copy keeps locked (flock) while it runs.
// A lock says "in use" only where a running copy stands behind it:
// - a lock that cannot be made (a full disk, a read-only folder) is no running copy: the
//   program is told why and goes on without it;
// - a copy that died (killed, a power cut, a restart) holds nothing back, and neither does a
//   lock file that names no copy at all (empty after a power cut, cut short, not a lock) once
//   it is older than the moment a starting copy needs to write its name into it;
// - a lock this computer cannot judge (written on another computer, over a network folder) is
//   shown to the person, who may take it over after saying that the other copy is closed.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>

namespace common {

// The data folder held for this copy of a program while the object lives (parent it to the
// program's main window to hold the folder as long as the window is there). Its end removes
// the lock file, unless another copy has taken the folder over meanwhile.
class DataFolderLock : public QObject {
    Q_OBJECT
public:
    DataFolderLock(const QString& path, int fd) : path_(path), fd_(fd) {}
    ~DataFolderLock() override;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_;
};

// Whose a lock file is, as far as it says.
struct FolderHolder {
    QString computer;    // the computer it ran on, as that computer named itself
    QString user;        // who owns the lock file
    QDateTime since;     // when the lock was written
    bool otherUser = false;      // the lock file is not this user's
    bool otherComputer = false;  // written on another computer (another name, or another machine of this name)
};

struct FolderClaim {
    enum State {
        Held,         // this copy's now: `lock` holds it
        InUse,        // a running copy holds it
        Unjudged,     // a lock this computer cannot judge: `holder` says whose
        Unavailable,  // no lock can be made there: `reason` says why, in the system's words
    };
    State state = Unavailable;
    std::unique_ptr<DataFolderLock> lock;
    FolderHolder holder;
    QString reason;
};

// How long a starting copy may take to write its name into a lock file it has just made (a
// copy of this program names its lock before putting it in place; older ones did not), and
// how often a copy that finds one unnamed looks again meanwhile.
constexpr int kLockNamingGraceMs = 2000;
constexpr int kLockNamingPollMs = 50;

// The lock file of `program` in `folder`.
QString dataFolderLockFile(const QString& folder, const QString& program);

// Takes `folder` for this copy of `program`. `takeOver`: a lock this computer cannot judge is
// taken over (the person has said that its copy is closed); a running copy's never is.
FolderClaim lockDataFolder(const QString& folder, const QString& program, bool takeOver = false);

// The texts of the boxes below, for the program and folder named.
QString folderUnjudgedText(const QString& folder, const QString& program, const FolderHolder& holder);
QString folderUnavailableText(const QString& folder, const QString& program, const QString& reason);
// What the "Already Running" box adds to `inUse` about a copy of another user or computer.
QString folderHolderNote(const FolderHolder& holder);

// What a program does with its data folder at its start: lockDataFolder, telling the person
// (in a message box and on the standard error) whatever stands in the way:
// - in use: `inUse` in an "Already Running" box; the program ends without touching the folder;
// - a lock this computer cannot judge: who holds it and since when, asking whether that copy
//   is closed (No, the default, ends the program; Yes takes the folder over);
// - no lock can be made: why, then `without` (what the program does now); it goes on unlocked.
struct FolderStart {
    bool goOn = false;
    std::unique_ptr<DataFolderLock> lock;  // null when the program goes on without one
};
FolderStart claimDataFolder(const QString& folder, const QString& program, const QString& inUse, const QString& without);

} // namespace common
