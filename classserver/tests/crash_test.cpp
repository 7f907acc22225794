// A class server killed in the middle of an import starts again with a sound backup of every
// result it had committed and a sound working copy.
#include <QDir>
#include <QProcess>

#include "testsupport.h"
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Enough players that an import's commit writes many pages of the file.
constexpr int kPlayers = 20;

QString integrity(const QString& db) { return scalar(db, "PRAGMA integrity_check").toString(); }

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
        EXPECT_TRUE(QFile::exists(working + "-journal")) << "the kill fell outside the import";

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
