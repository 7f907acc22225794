// A class server process for the crash test.
//   hallbrin_import_child import <folder> <players> <stop>
//       makes the working copy, then imports profiles of <players> players into it one after
//       another, printing "c<n>" after each commit. While import n writes into the database
//       file itself it prints "import <n>: wrote page <k>" after its k-th write; once it has
//       printed the line <stop> it stops there, inside the import, until it is killed.
//   hallbrin_import_child start <folder> 0
//       starts the server's window on the folder (which keeps the last working copy as its
//       backup) and quits
#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classserver/classdatabase.h"
#include "classserver/frmhallbrin.h"
#include "classserver/profileimport.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

namespace {

// Players of import n, each with a result in every lesson: one long transaction.
QString profileOf(int n, int players) {
    QString text;
    for (int p = 0; p < players; ++p) {
        text += QStringLiteral("begin\r\nname=I%1-P%2\r\npassword=pw\r\n").arg(n).arg(p);
        for (int k = 1; k <= 98; ++k) text += QStringLiteral("lesson%1=L2S%2M1Q1\r\n").arg(k).arg(50 + k % 40);
        text += QStringLiteral("end\r\n");
    }
    return text;
}

// Where the writes into the database file stand. SQLite writes through its system-call table,
// so the child puts its own write calls in it: they do the write, then tell of it.
struct Watch {
    dev_t device = 0;
    ino_t inode = 0;
    int import = 0;  // the import under way, 0 between them
    int writes = 0;  // its writes into the database file so far
    QByteArray stop;
};
Watch watch;

void wrote(int fd) {
    struct stat st {};
    if (watch.import == 0 || ::fstat(fd, &st) != 0 || st.st_dev != watch.device || st.st_ino != watch.inode) return;
    const QByteArray line = "import " + QByteArray::number(watch.import) + ": wrote page " + QByteArray::number(++watch.writes);
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    if (line == watch.stop) {
        for (;;) ::pause();
    }
}

using Write = ssize_t (*)(int, const void*, size_t);
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Pwrite64 = ssize_t (*)(int, const void*, size_t, off64_t);
sqlite3_syscall_ptr realWrite, realPwrite, realPwrite64;

ssize_t watchedWrite(int fd, const void* data, size_t n) {
    const ssize_t done = reinterpret_cast<Write>(realWrite)(fd, data, n);
    wrote(fd);
    return done;
}
ssize_t watchedPwrite(int fd, const void* data, size_t n, off_t at) {
    const ssize_t done = reinterpret_cast<Pwrite>(realPwrite)(fd, data, n, at);
    wrote(fd);
    return done;
}
ssize_t watchedPwrite64(int fd, const void* data, size_t n, off64_t at) {
    const ssize_t done = reinterpret_cast<Pwrite64>(realPwrite64)(fd, data, n, at);
    wrote(fd);
    return done;
}

bool watchWrites() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3) return false;
    struct Call {
        const char* name;
        sqlite3_syscall_ptr* real;
        sqlite3_syscall_ptr watched;
    };
    const Call calls[] = {
        {"write", &realWrite, reinterpret_cast<sqlite3_syscall_ptr>(watchedWrite)},
        {"pwrite", &realPwrite, reinterpret_cast<sqlite3_syscall_ptr>(watchedPwrite)},
        {"pwrite64", &realPwrite64, reinterpret_cast<sqlite3_syscall_ptr>(watchedPwrite64)},
    };
    int watched = 0;
    for (const Call& c : calls) {
        *c.real = vfs->xGetSystemCall(vfs, c.name);
        if (*c.real && vfs->xSetSystemCall(vfs, c.name, c.watched) == SQLITE_OK) ++watched;
    }
    return watched > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s import|start <folder> <players> [<stop>]\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int players = QString::fromLocal8Bit(argv[3]).toInt();
    const QString working = folder + "/" + classserver::kWorkingCopyName;
    const QString templ = platform::Paths::shareFolder() + "/" + classserver::kTemplateName;
    if (mode == QLatin1String("import")) {
        if (argc != 5 || !watchWrites()) {
            std::fprintf(stderr, "the writes into the database cannot be watched\n");
            return 2;
        }
        watch.stop = QByteArray(argv[4]);
        QString why;
        if (!classserver::makeWorkingCopy(templ, working, &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        struct stat st {};
        if (::stat(QFile::encodeName(working).constData(), &st) != 0) return 1;
        watch.device = st.st_dev;
        watch.inode = st.st_ino;
        std::printf("ready\n");
        std::fflush(stdout);
        for (int n = 1; n < 100000; ++n) {
            watch.import = n;
            watch.writes = 0;
            const classserver::ImportResult r =
                classserver::importProfile(working, profileOf(n, players), QStringLiteral("PC"), QStringLiteral("Sopranel 2.0"));
            watch.import = 0;
            if (!r.ok) {
                std::fprintf(stderr, "import %d: %s\n", n, qPrintable(r.error));
                return 1;
            }
            std::printf("c%d\n", n);
            std::fflush(stdout);
        }
        return 0;
    }
    if (mode == QLatin1String("start")) {
        platform::ScriptedDialogs dialogs;
        platform::DialogsOverride guard(&dialogs);
        classserver::HallbrinOptions o;
        o.dataFolder = folder;
        o.port = quint16(0);
        o.address = QHostAddress::LocalHost;
        classserver::frmHallbrin window(o);
        window.Form_Load();
        for (const platform::ShownMessage& m : dialogs.shown) std::printf("message %s\n", qPrintable(m.text));
        std::printf("started\n");
        return 0;
    }
    return 2;
}
