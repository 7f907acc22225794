// A class server killed in the middle of an import starts again with a sound backup of every
// result it had committed and a sound working copy.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>

#include "testsupport.h"
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Enough players that an import's commit writes many pages of the file.
constexpr int kPlayers = 20;

QString integrity(const QString& db) { return scalar(db, "PRAGMA integrity_check").toString(); }

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pages of a database file killed inside a transaction that its journal takes back: the
// writes the transaction had made into the file when it was killed (-1 when there is no telling).
// Read from a copy, which the reading rolls back; the file itself is left as it is.
int pagesTakenBack(const QString& db) {
    QTemporaryDir side;
    const QString copy = side.path() + "/killed.mdb";
    if (!QFile::copy(db, copy) || !QFile::copy(db + "-journal", copy + "-journal")) return -1;
    const QByteArray killed = contents(copy);
    if (killed.size() < 100 || integrity(copy) != "ok") return -1;
    const QByteArray rolledBack = contents(copy);
    // The page size, from the file's header: two bytes at 16, big-endian, 1 standing for 65536.
    const int sizeField = (quint8(killed[16]) << 8) | quint8(killed[17]);
    const qsizetype page = sizeField == 1 ? 65536 : sizeField;
    int differ = 0;
    for (qsizetype at = 0; at < std::max(killed.size(), rolledBack.size()); at += page)
        differ += killed.mid(at, page) != rolledBack.mid(at, page) ? 1 : 0;
    return differ;
}

} // namespace

// Each child is killed while it writes import n into the database file itself, after its k-th
// write there: the file then holds part of an import, and only the journal can undo it.
TEST(CrashSafety, AServerKilledMidImportStartsAgainWithEveryCommittedResult) {
    QTemporaryDir dir;
    const QString working = dir.path() + "/default.mdb";
    struct Kill {
        int import, write;
    };
    for (const Kill kill : {Kill{2, 1}, Kill{2, 30}, Kill{3, 50}}) {
        const QByteArray stop = "import " + QByteArray::number(kill.import) + ": wrote page " + QByteArray::number(kill.write);
        SCOPED_TRACE(stop.toStdString());
        QProcess child;
        child.start(QStringLiteral(IMPORT_CHILD), {"import", dir.path(), QString::number(kPlayers), QString::fromUtf8(stop)});
        // The child stops where it is to be killed: the waits only bound a hang.
        ASSERT_TRUE(child.waitForStarted(60000));
        QByteArray out;
        while (!out.split('\n').contains(stop)) {
            const bool passed = out.contains("c" + QByteArray::number(kill.import) + "\n");  // never wrote that much
            if (passed || !child.waitForReadyRead(120000)) {
                child.kill();
                child.waitForFinished(60000);
                FAIL() << "the child never got there; it said:\n" << out.toStdString() << child.readAllStandardError().toStdString();
            }
            out += child.readAllStandardOutput();
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        const int committed = kill.import - 1;
        ASSERT_TRUE(out.contains("c" + QByteArray::number(committed) + "\n")) << out.toStdString();
        ASSERT_TRUE(QFile::exists(working + "-journal")) << "the kill fell outside the import";
        // The kill fell where the child was told to stop: it said nothing more, and the file holds
        // exactly the writes of the import that it had told of.
        out += child.readAllStandardOutput();
        const QByteArray past = out.mid(out.indexOf(stop + '\n') + stop.size() + 1);
        EXPECT_TRUE(past.isEmpty()) << "the child ran past its stop line; next it said:\n" << past.left(120).toStdString();
        EXPECT_EQ(pagesTakenBack(working), kill.write) << "the file does not hold exactly the writes the child told of";

        const QStringList keptBefore = QDir(dir.path()).entryList({"*.bak"}, QDir::Files);
        QProcess start;
        start.start(QStringLiteral(IMPORT_CHILD), {"start", dir.path(), "0"});
        ASSERT_TRUE(start.waitForFinished(120000));
        const QByteArray said = start.readAllStandardOutput();
        ASSERT_TRUE(said.contains("started")) << said.toStdString() << start.readAllStandardError().toStdString();
        // The backup, a file of its own beside the ones kept before: whole, with every committed
        // import and nothing of the cut one; the start says where it is, and says nothing else.
        QStringList kept = QDir(dir.path()).entryList({"*.bak"}, QDir::Files);
        for (const QString& before : keptBefore) kept.removeAll(before);
        ASSERT_EQ(kept.size(), 1) << said.toStdString();
        const QString backup = dir.path() + "/" + kept[0];
        EXPECT_EQ(said.count("message"), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(backup.toUtf8())) << said.toStdString();
        EXPECT_EQ(integrity(backup), "ok");
        EXPECT_EQ(count(backup, "Student"), committed * kPlayers);
        EXPECT_EQ(count(backup, "Lesson"), committed * kPlayers * 98);
        for (int n = 1; n <= committed; ++n)
            EXPECT_EQ(scalar(backup, "SELECT COUNT(*) FROM Student WHERE StudentName LIKE ?", {QString("I%1-P%").arg(n)}).toInt(),
                      kPlayers);
        // The new working copy: the template, with no journal of the old one replayed into it.
        EXPECT_EQ(integrity(working), "ok");
        EXPECT_EQ(count(working, "Student"), 0);
        EXPECT_EQ(count(working, "Class"), 78);
        EXPECT_FALSE(QFile::exists(working + "-journal"));
    }
}
