#include "testsupport.h"

#include <QDir>
#include <QProcess>

#include <functional>
#include <vector>

using namespace tonvale;
using namespace tonvale::testing;

namespace {

constexpr int kPlayers = 40;
const QString kSaver = QStringLiteral("Player%1").arg(kPlayers / 2, 4, 10, QChar('0'));

// The profile after `attempts` saves of the saver's lesson 1 (0: as written at the start).
QString profileAfter(int attempts) {
    QString text;
    for (int i = 0; i < kPlayers; ++i) {
        const QString name = QStringLiteral("Player%1").arg(i, 4, 10, QChar('0'));
        text += QStringLiteral("begin\r\nname=%1\r\npassword=pw%2\r\n").arg(name).arg(i) +
                lines({"upper=89", "lower=79"}) +
                QStringLiteral("lesson1=L2S80M1Q%1\r\n").arg(name == kSaver ? attempts : 0) +
                lines({"lesson2=L5S70M3Q9", "practice=false", "interval=3", "end"});
    }
    return text;
}

// The profile after `visits` saves of the player list, each with the visitor deleted and added anew.
QString listAfter(int visits) {
    if (visits == 0) return profileAfter(0);
    return profileAfter(0) + ProfileStore::newBlock("Visitor", true, QStringLiteral("v%1").arg(visits));
}

// The number of the save a text claims to be: the number after `marker`, searched from
// `after` (0 when the marker is missing).
int claimedSave(const QString& text, const QString& after, const QString& marker) {
    const qsizetype from = text.indexOf(after);
    const qsizetype at = from < 0 ? -1 : text.indexOf(marker, from);
    return at < 0 ? 0 : common::leadingWholeNumber(text.mid(at + marker.size()));
}

struct Saves {
    std::function<QString(int)> expected;  // the exact text after n saves
    QString after, marker;                 // where the text says which save it is
};

// Whether a stored file is whole and exactly the text after save n; what it holds instead when not.
::testing::AssertionResult holdsSave(const QString& path, int n, const Saves& saves) {
    QString text;
    if (common::readStoredText(path, text) != common::StoredTextStatus::Ok)
        return ::testing::AssertionFailure() << path.toStdString() << " does not read";
    if (text == saves.expected(n)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path.toStdString() << " is not save " << n << " (it claims to be save "
                                         << claimedSave(text, saves.after, saves.marker) << ")";
}

// Where a child is killed: in a step of writing a file, or between saves (no file).
struct KillPoint {
    QString file;
    common::AtomicWriteStep step = common::AtomicWriteStep::TemporaryOpened;

    bool betweenSaves() const { return file.isEmpty(); }
    bool insideAWrite() const { return !betweenSaves() && step != common::AtomicWriteStep::Renamed; }
    QByteArray line(int save) const {
        const char* const names[] = {"opened", "written", "synced", "renamed"};
        return "step " + QByteArray::number(save) + ": " +
               (betweenSaves() ? QByteArray("saved") : file.toUtf8() + ' ' + names[int(step)]);
    }
};

// Every step of writing each file, and between saves; the last inside a write, so that the
// last kill leaves a temporary for the program's start to remove.
std::vector<KillPoint> killPoints(const QStringList& files) {
    using Step = common::AtomicWriteStep;
    std::vector<KillPoint> points{{}};
    for (const QString& file : files)
        for (Step step : {Step::Renamed, Step::TemporaryOpened, Step::DataWritten, Step::DataSynced})
            points.push_back({file, step});
    return points;
}

// Runs the saving child once for each kill point and save 1 to 3 of the child, killing it
// there. After every kill the profile (and the backup, when the child writes one) must be
// exactly the text of the save it was known to be, and a temporary must be left exactly when
// the kill fell inside a write. Returns the number of kills inside a write.
int killSaves(const QString& folder, const QStringList& args, const Saves& saves, bool backup) {
    const QString profile = QStringLiteral("Tonvale.txt"), kept = QStringLiteral("Tonvale.txt.bak");
    const std::vector<KillPoint> points = killPoints(backup ? QStringList{profile, kept} : QStringList{profile});
    int last = 0, lastBackup = 0, insideAWrite = 0;
    for (int save = 1; save <= 3; ++save) {
        for (const KillPoint& point : points) {
            const QByteArray stop = point.line(save);
            SCOPED_TRACE(stop.toStdString());
            QProcess child;
            child.start(QStringLiteral(PROFILE_SAVE_CHILD), QStringList{folder, QString::fromUtf8(stop)} + args);
            // The child stops where it is to be killed: the waits only bound a hang.
            EXPECT_TRUE(child.waitForStarted(60000));
            QByteArray said;
            while (!said.split('\n').contains(stop)) {
                if (!child.waitForReadyRead(60000)) {
                    ADD_FAILURE() << "the child never got there; it said:\n"
                                  << said.toStdString() << child.readAllStandardError().toStdString();
                    child.kill();
                    child.waitForFinished(60000);
                    return insideAWrite;
                }
                said += child.readAllStandardOutput();
            }
            child.kill();  // SIGKILL: no chance to finish the write
            EXPECT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

            // The profile is the save before the one being written until its rename.
            const bool profileWritten = !(point.file == profile && point.step != common::AtomicWriteStep::Renamed);
            const int now = last + save - (profileWritten ? 0 : 1);
            EXPECT_TRUE(holdsSave(folder + "/" + profile, now, saves));
            if (backup) {
                // Written right after the profile with the same text, so it lags behind it
                // while it is being written.
                const bool backupWritten = point.betweenSaves() || (point.file == kept && point.step == common::AtomicWriteStep::Renamed);
                const int b = backupWritten ? now : save > 1 ? last + save - 1 : lastBackup;
                EXPECT_TRUE(holdsSave(folder + "/" + kept, b, saves));
                lastBackup = b;
            }
            last = now;
            // The next child removes it at its start.
            const QStringList temps = QDir(folder).entryList({".Tonvale.txt*.tmp-*"}, QDir::Files | QDir::Hidden);
            EXPECT_EQ(temps.size(), point.insideAWrite() ? 1 : 0) << temps.join(' ').toStdString();
            if (point.insideAWrite() && temps.size() == 1) ++insideAWrite;
            if (::testing::Test::HasFailure()) return insideAWrite;
        }
    }
    return insideAWrite;
}

} // namespace

// A save killed at any step leaves the old profile or the new one whole, and the temporary
// it was writing is removed when the program starts again.
TEST_F(ProfileTest, KillingTheProgramDuringSavesNeverBreaksTheProfile) {
    struct Case {
        const char* what;
        QStringList args;
        Saves saves;
        bool backup;
    };
    const Case cases[] = {
        {"one player's save", {"player", kSaver}, {profileAfter, "name=" + kSaver, "M1Q"}, true},
        {"the whole list's save", {"all"}, {listAfter, "name=Visitor", "password=v"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile(c.saves.expected(0));
        if (c.backup) {
            ASSERT_TRUE(common::SaveStoredText(ProfileStore::backupPath(), c.saves.expected(0)));
        }
        // Three steps of each file's write leave its temporary, in each of the three saves.
        EXPECT_EQ(killSaves(dir_.path(), c.args, c.saves, c.backup), (c.backup ? 2 : 1) * 3 * 3);

        // The program's start removes what the last kill left.
        ASSERT_EQ(QDir(dir_.path()).entryList({".*.tmp-*"}, QDir::Files | QDir::Hidden).size(), 1);
        ProfileStore::removeStaleTemporaries();
        EXPECT_EQ(QDir(dir_.path()).entryList({".*.tmp-*"}, QDir::Files | QDir::Hidden), QStringList());
        QFile::remove(ProfileStore::backupPath());
    }
}
