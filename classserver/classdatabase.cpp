/*
 * Carries out the file operations on the class database. Each function opens its own DbConnection,
 * which registers a uniquely named SQLite connection, opens an existing file read-write, turns on
 * foreign keys and unregisters the connection when destroyed. Database copies are written by
 * VACUUM INTO to a hidden temporary beside the target, flushed with fsync, renamed into place
 * (refusing to replace for kept copies, replacing for copyDatabase), and the folder is then
 * flushed. makeWorkingCopy first keeps a working copy that holds work, then clears its side files,
 * then writes the template over it whole.
 */
#include "classdatabase.h"

#include "common/storedtext/storedtext.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace classserver {
namespace {
// One counter feeds both connection names and temporary-file suffixes, so no two connections or
// copies in this process share a name; relaxed ordering is enough because only uniqueness matters.
QAtomicInteger<quint64> g_connectionSerial;
} // namespace

DbConnection::DbConnection(const QString& path)
    : name_(QStringLiteral("classdb-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1))) {
    // Every early return leaves open_ false with error_ set, so callers must check isOpen() before
    // using db().
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    if (!db_.isValid()) {
        error_ = QStringLiteral("The SQLite driver is not available.");
        return;
    }
    // mode=rw: an absent file is an error, not a new empty database.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // The query only takes effect because QSQLITE_OPEN_URI makes the driver read the name as a
    // file: URI; full encoding keeps characters such as '?' or '#' in a path from being read as
    // URI syntax.
    url.setQuery(QStringLiteral("mode=rw"));
    // A writer elsewhere (an import on its worker) holds the file only briefly: wait for it.
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    db_.setDatabaseName(url.toString(QUrl::FullyEncoded));
    if (!db_.open()) {
        error_ = db_.lastError().text();
        return;
    }
    QSqlQuery pragma(db_);
    if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        error_ = pragma.lastError().text();
        db_.close();
        return;
    }
    open_ = true;
}

DbConnection::~DbConnection() {
    if (db_.isValid()) db_.close();
    // The handle is dropped before removeDatabase because Qt keeps and warns about a connection
    // that is still referenced.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool copyFileAtomically(const QString& from, const QString& to, QString* error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error) *error = source.errorString();
        return false;
    }
    // The whole file is read into memory; the error check after readAll catches a read that
    // stopped short, which readAll itself does not report.
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        if (error) *error = source.errorString();
        return false;
    }
    return common::writeFileAtomic(to, bytes, error);
}

namespace {

// Opens the file only to flush it; false when it cannot be opened or flushed, which the copy
// treats as a failed write.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Flushing the folder makes a rename durable; failures are ignored because the file is already in
// place.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Suffixes appended to a database path to name the journal files SQLite may keep beside it.
const char* const kSideFiles[] = {"-journal", "-wal", "-shm"};

KeepProbe g_keepProbe = nullptr;

// Moves from to to, never over a file already there: 0, or the errno (EEXIST when to exists).
// A file system that cannot refuse in the rename itself gets a hard link, which refuses as well.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the kernel or file system lacks the flag; any other errno, EEXIST
    // included, is returned unchanged.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // link fails with EEXIST when the target exists, giving the same refusal; after it succeeds
    // the source name is unlinked.
    if (::link(from.constData(), to.constData()) != 0) return errno;
    ::unlink(from.constData());
    return 0;
}

// copyDatabase; with replace false a file of the target's name is left alone and the copy
// fails, *taken (when given) then set.
bool copyDatabaseTo(const QString& from, const QString& to, bool replace, QString* error, bool* taken);

} // namespace

// Returns the previous probe so a test can put it back.
KeepProbe setKeepProbe(KeepProbe probe) { return std::exchange(g_keepProbe, probe); }

bool removeDatabaseFiles(const QString& path) {
    for (const char* side : kSideFiles) QFile::remove(path + QLatin1String(side));
    // Side-file removal errors are ignored; the result covers only the main file: true when it was
    // absent or removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool copyDatabase(const QString& from, const QString& to, QString* error) {
    return copyDatabaseTo(from, to, true, error, nullptr);
}

namespace {
bool copyDatabaseTo(const QString& from, const QString& to, bool replace, QString* error, bool* taken) {
    // Cleared first so only a refusal with EEXIST in the no-replace move reports the name as
    // taken.
    if (taken) *taken = false;
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!QFileInfo(from).isFile()) return fail(QStringLiteral("%1 does not exist.").arg(from));
    const QFileInfo target(to);
    // For a target "/srv/default.mdb" and serial 7 this is "/srv/.default.mdb.tmp-7": hidden, and
    // in the same folder so the final rename stays on one file system.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".tmp-%1").arg(g_connectionSerial.fetchAndAddRelaxed(1));
    // A leftover temporary of that name is cleared first, since VACUUM INTO fails on an existing
    // non-empty file.
    removeDatabaseFiles(temp);
    {
        DbConnection source(from);
        if (!source.isOpen()) return fail(source.errorText());
        QSqlQuery vacuum(source.db());
        // Reading the source first rolls back what a crash left half written.
        if (!vacuum.prepare(QStringLiteral("VACUUM INTO ?"))) return fail(vacuum.lastError().text());
        vacuum.addBindValue(temp);
        if (!vacuum.exec()) {
            const QString why = vacuum.lastError().text();
            // The statement is released before the half-written temporary is removed.
            vacuum = QSqlQuery();
            removeDatabaseFiles(temp);
            return fail(why);
        }
    }
    // Flushed before the rename, so the target name never points at data that a crash could still
    // lose.
    if (!syncFile(temp)) {
        removeDatabaseFiles(temp);
        return fail(QStringLiteral("%1 could not be written to disk.").arg(to));
    }
    const QByteArray tempName = QFile::encodeName(temp), targetName = QFile::encodeName(target.absoluteFilePath());
    if (!replace) {
        if (const int e = renameNoReplace(tempName, targetName); e != 0) {
            // Only EEXIST counts as taken, so keepWorkingCopy retries with a new name only then.
            if (taken) *taken = e == EEXIST;
            removeDatabaseFiles(temp);
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
        syncFolder(target.absolutePath());
        return true;
    }
    // The old target's journal belongs to the old file: it must not be replayed into this one.
    for (const char* side : kSideFiles) QFile::remove(target.absoluteFilePath() + QLatin1String(side));
    // rename replaces an existing target in one step, so readers see either the old file or the
    // new one.
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeDatabaseFiles(temp);
        return fail(why);
    }
    syncFolder(target.absolutePath());
    return true;
}
} // namespace

bool isClassDatabase(const QString& path, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QFileInfo info(path);
    // Checks run cheapest first; the open never creates a file, so a path that is not yet a
    // database stays absent.
    if (!info.exists()) return fail(QStringLiteral("The file does not exist."));
    if (!info.isFile()) return fail(QStringLiteral("It is not a file."));
    DbConnection c(path);
    if (!c.isOpen()) return fail(c.errorText());
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return fail(QStringLiteral("It is not a class database (%1).").arg(q.lastError().text()));
    QStringList tables;
    while (q.next()) tables << q.value(0).toString();
    // Only presence of the four tables is checked; extra tables are allowed.
    for (const char* table : {"Product", "Class", "Student", "Lesson"})
        if (!tables.contains(QLatin1String(table)))
            return fail(QStringLiteral("It is not a class database: the table %1 is missing.").arg(QLatin1String(table)));
    return true;
}

bool sameFile(const QString& a, const QString& b) {
    // canonicalFilePath is empty for a file that does not exist yet; the fallback canonicalizes
    // its folder and appends the name, so "/a/../b/new.mdb" and "/b/new.mdb" compare equal before
    // creation, and an absent folder falls back to the absolute path.
    auto canonical = [](const QString& path) {
        const QFileInfo info(path);
        const QString file = info.canonicalFilePath();
        if (!file.isEmpty()) return file;
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
    };
    return canonical(a) == canonical(b);
}

bool holdsOnlyTemplateRows(const QString& path, const QString& templatePath) {
    DbConnection c(path);
    if (!c.isOpen()) return false;
    QSqlQuery q(c.db());
    QUrl original = QUrl::fromLocalFile(QFileInfo(templatePath).absoluteFilePath());
    original.setQuery(QStringLiteral("mode=ro"));
    // The template is attached read-only on the same connection, so each table is compared inside
    // one query.
    if (!q.prepare(QStringLiteral("ATTACH DATABASE ? AS original"))) return false;
    q.addBindValue(original.toString(QUrl::FullyEncoded));
    if (!q.exec()) return false;
    auto tables = [&q](const char* schema) {
        QStringList names;
        if (q.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                  "ORDER BY name")
                       .arg(QLatin1String(schema))))
            while (q.next()) names << q.value(0).toString();
        return names;
    };
    const QStringList names = tables("main");
    // Table names are sorted and exclude SQLite's own tables; a copy with no tables never counts
    // as holding only template rows.
    bool same = !names.isEmpty() && names == tables("original");
    for (const QString& name : names) {
        if (!same) break;
        // Quotes the name as an identifier, doubling embedded quotes: a table a"b becomes "a""b".
        const QString table = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                              QLatin1Char('"');
        // Same count, and no row of the copy missing from the template.
        same = q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM main.%1) = (SELECT COUNT(*) FROM original.%1) AND "
                                     "NOT EXISTS (SELECT * FROM main.%1 EXCEPT SELECT * FROM original.%1)")
                          .arg(table)) &&
               q.next() && q.value(0).toInt() == 1;
    }
    // The result set is finished first, since SQLite refuses to detach a schema while a statement
    // on it is still active.
    q.finish();
    q.exec(QStringLiteral("DETACH DATABASE original"));
    return same;
}

QString backupPathFor(const QString& workingPath, const QDateTime& at) {
    const QFileInfo working(workingPath);
    // completeBaseName keeps inner dots: "class.v2.mdb" gives stem "class.v2-<time>" and suffix
    // ".mdb.bak".
    const QString stem = working.absolutePath() + QLatin1Char('/') + working.completeBaseName() + QLatin1Char('-') +
                         at.toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    const QString suffix = (working.suffix().isEmpty() ? QString() : QLatin1Char('.') + working.suffix()) +
                           QStringLiteral(".bak");
    QString path = stem + suffix;
    // A dangling symbolic link, which exists() reports as absent, also counts as taken; the
    // numbering has no upper bound.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return path;
}

QString keepWorkingCopy(const QString& workingPath, const QString& templatePath, QString* warning,
                        const QDateTime& at) {
    // A copy nobody worked in is not worth keeping.
    if (!QFileInfo::exists(workingPath) || holdsOnlyTemplateRows(workingPath, templatePath)) return QString();
    // Declared outside the loop so the warning names the last name tried and its error.
    QString backup, why;
    // A name taken between the choice and the move makes the next free name the choice.
    for (int attempt = 0; attempt < 100; ++attempt) {
        backup = backupPathFor(workingPath, at);
        if (g_keepProbe) g_keepProbe(backup);
        bool taken = false;
        if (copyDatabaseTo(workingPath, backup, false, &why, &taken)) return backup;
        // Any failure other than a taken name ends the attempts at once.
        if (!taken) break;
    }
    if (warning)
        *warning = QStringLiteral("The previous class database %1 could not be kept as %2: %3")
                       .arg(workingPath, QFileInfo(backup).fileName(), why);
    return QString();
}

bool makeWorkingCopy(const QString& templatePath, const QString& workingPath, QString* error, QString* backupWarning,
                     QString* keptAs) {
    // Checked before anything is touched, so a missing template leaves the working copy as it was.
    if (!QFileInfo(templatePath).isFile()) {
        if (error) *error = QStringLiteral("The class database template %1 is missing.").arg(templatePath);
        return false;
    }
    QDir().mkpath(QFileInfo(workingPath).absolutePath());
    // A copy that could not be kept does not stop the replacement; only backupWarning reports it.
    const QString kept = keepWorkingCopy(workingPath, templatePath, backupWarning);
    if (keptAs) *keptAs = kept;
    // Whatever journal the old copy left must never meet the template.
    for (const char* side : kSideFiles) {
        const QString file = workingPath + QLatin1String(side);
        // Only a side file that exists and cannot be removed stops the replacement.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            if (error) *error = QStringLiteral("%1 could not be removed.").arg(file);
            return false;
        }
    }
    return copyFileAtomically(templatePath, workingPath, error);
}

} // namespace classserver
