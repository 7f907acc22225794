#pragma once
// A folder on a small file system of the test's own, to see what a program does on a full disk
// or in a read-only folder. Mounting needs a mount namespace of the test program's own
// (tonvale_add_test(... OWN_MOUNTS)); where the system gave none, `why` says so and the test
// skips. The file system goes when the object does, whatever is in it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// The ways a folder takes no more writing, each with what the system says of it.
struct UnwritableKind {
    const char* what;
    bool full;  // else read-only
    const char* reason;
};
inline constexpr UnwritableKind kUnwritableKinds[] = {{"a full disk", true, "No space left on device"},
                                                     {"a read-only folder", false, "Read-only file system"}};

class OwnFileSystem {
public:
    // A file system of `kib` KiB on `folder` (made where missing).
    OwnFileSystem(const QString& folder, int kib) : path_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
        if (::mount("tonvale-test", path_.constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            why = QStringLiteral("no file system of the test's own can be mounted here (%1): run the test through "
                                 "scripts/in-own-mounts")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        options_ = options;
    }
    ~OwnFileSystem() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    OwnFileSystem(const OwnFileSystem&) = delete;
    OwnFileSystem& operator=(const OwnFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    QString why;

    // Writes a file there until the disk is full; true once it is.
    bool fill() {
        QFile filler(QFile::decodeName(path_) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        // The last part of a block, byte by byte, so that not even a short line fits.
        QFile rest(QFile::decodeName(path_) + QStringLiteral("/filler-rest"));
        if (!rest.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return true;
        while (rest.write("x", 1) == 1) {
        }
        return true;
    }
    // From now on nothing there can be written.
    bool makeReadOnly() {
        return ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, options_.constData()) == 0;
    }
    bool makeUnwritable(const UnwritableKind& kind) { return kind.full ? fill() : makeReadOnly(); }

private:
    QByteArray path_;
    QByteArray options_;
    bool mounted_ = false;
};
