#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>

#include "classserver/classreport.h"
#include "classserver/profileimport.h"
#include "classserver/roster.h"
#include "common/storedtext/profilereader.h"
#include "student/lessons/lessonlist.h"
#include "student/profile/playersession.h"
#include "student/profile/profilestore.h"
#include "common/storedtext/storedtext.h"
#include "platform/paths.h"
#include "student/shell/report/studentreport.h"
#include "testsupport.h"

using namespace classserver;
using namespace testsupport;

namespace {
const char kTonvale[] = "Tonvale 1.2";

QStringList lessonRow(const QString& db, const QString& student, int lesson) {
    return rows(db,
                "SELECT L.LLevel, L.Average, L.HighestLevel, L.Attempts FROM Lesson L JOIN Student S "
                "ON S.StudentID = L.StudentID WHERE S.StudentName = ? AND L.LessonNumber = ?",
                {student, lesson});
}

QStringList students(const QString& db) {
    return rows(db, "SELECT StudentName, ComputerName, ClassID, Password FROM Student ORDER BY StudentID");
}

// Tonvale's data folder, a scratch one for as long as this lives, however the test ends.
struct TonvaleDataFolder {
    QTemporaryDir dir;
    QString previous = platform::Paths::dataFolder();
    TonvaleDataFolder() { platform::Paths::setDataFolder(dir.path()); }
    ~TonvaleDataFolder() { platform::Paths::setDataFolder(previous); }
};
} // namespace

// Lesson records as the student program shows them, which is how the class server stores them.
TEST(ProfileReaderLessonRecord, ReadsEveryRecordAsTheStudentProgramShowsIt) {
    const struct { const char* record; int endLevel; common::LessonFigures want; } cases[] = {
        {"L3S80M5Q2", 11, {3, 80, 5, 2}},
        {"L1S50", 11, {2, 50, 0, 0}},          // no M, no Q; level 1 is below the first
        {"l2s7m1q9", 11, {2, 7, 1, 9}},
        {"L0S50M1Q3", 11, {2, 50, 1, 3}},      // out of range: the first level, the rest as written
        {"L3S60M2Q2 ", 14, {3, 60, 2, 2}},     // a trailing blank
        {"L12S60M2Q2", 11, {2, 60, 2, 2}},     // past the lesson's last level
        {"L12S60M2Q2", 0, {12, 60, 2, 2}},     // no last level known
        {"L3 S80", 11, {3, 80, 0, 0}},
        {"", 11, {2, 0, 0, 0}},
        {"L3S-80M5Q2x", 11, {3, -80, 5, 2}},
    };
    for (const auto& c : cases) {
        const common::LessonFigures f = common::readLessonRecord(QString::fromUtf8(c.record), c.endLevel);
        EXPECT_EQ(f.level, c.want.level) << c.record;
        EXPECT_EQ(f.average, c.want.average) << c.record;
        EXPECT_EQ(f.completed, c.want.completed) << c.record;
        EXPECT_EQ(f.attempts, c.want.attempts) << c.record;
    }
}

// Odd profiles read once through each program's own path: the student program's player list,
// lesson list and Student Report, and the class server's import. Both find the same players,
// passwords and figures; where `players` is given ("name|password" each), both find those: of
// a block's password lines the first is the player's password, wherever it stands and however
// spelt.
TEST(ProfileReaderBothPrograms, OddProfilesReadAlikeInTonvaleAndHallbrin) {
    const struct { const char* what; QStringList lines; QStringList players = {}; } cases[] = {
        {"as written", {"begin", "name=Ann", "password=a", "upper=89", "lesson3=L3S80M5Q2", "end"}},
        {"level 0", {"begin", "name=Ann", "password=a", "lesson1=L0S50M1Q3", "end"}},
        {"trailing blank", {"begin", "name=Ann", "password=a", "lesson5=L3S60M2Q2 ", "end"}},
        {"password before the name", {"begin", "password=early", "name=Pia", "lesson2=L4S70M3Q1", "end"}, {"Pia|early"}},
        {"letter case", {"BEGIN", "Name=Ann", "PASSWORD=Pw", "LESSON4=l5s90m7q3", "End"}},
        {"blank lines", {"begin", "", "name=Ann", "   ", "password=a", "lesson6=L4S10M1Q1", "end"}},
        {"missing password", {"begin", "name=Ann", "lesson7=L3S20M1Q1", "end"}},
        {"repeated keys", {"begin", "name=Ann", "password=first", "password=second", "lesson3=L3S10M1Q1",
                           "lesson3=L4S20M2Q2", "name=Other", "end"}, {"Ann|first"}},
        {"two password lines", {"begin", "name=Ann", "password=one", "lesson1=L3S10M1Q1", "PASSWORD=two", "end",
                                "begin", "Password=", "name=Bo", "password=b2", "end"}, {"Ann|one", "Bo|"}},
        {"repeated player", {"begin", "name=Ann", "password=a", "lesson1=L3S10M1Q1", "end", "begin", "name=Ann",
                             "password=b", "lesson1=L5S50M5Q5", "end"}, {"Ann|a"}},
        {"out-of-range levels", {"begin", "name=Ann", "password=a", "lesson1=L12S1M1Q1", "lesson6=L7S1M1Q1",
                                 "lesson2=L-3S1M1Q1", "end"}},
        {"lines before the name", {"lesson1=L5S5M5Q5", "password=stray", "begin", "lesson2=L3S30M3Q3", "name=Bo",
                                   "end"}},
        {"odd keys", {"begin", "name=Ann", "lesson01=L3S1M1Q1", "lesson8=L3S1M1Q1", "lesson=L3S1M1Q1",
                      "lessonx=L3S1M1Q1", "lesson3=L3S33M3Q3", "end"}},
        // A block that has lost its "end" runs to the next "begin", or to the end of the text.
        {"no end", {"begin", "name=Ann", "password=a", "end", "begin", "name=Cut", "password=c"}, {"Ann|a", "Cut|c"}},
        {"no end before the next block", {"begin", "name=Ann", "password=a", "lesson3=L3S80M5Q2", "end", "begin", "name=Bo",
                                          "password=b", "lesson1=L3S60M2Q2", "lesson7=L5S95M9Q4", "begin", "name=Cy",
                                          "password=c", "lesson2=L4S70M3Q1", "end"},
         {"Ann|a", "Bo|b", "Cy|c"}},
        {"no end, then a password", {"begin", "name=Ann", "lesson1=L3S10M1Q1", "begin", "name=Bo", "password=b", "end"},
         {"Ann|NULL", "Bo|b"}},
        {"no name", {"begin", "password=x", "lesson1=L3S1M1Q1", "end", "begin", "name=Ann", "end"}},
        {"several players", {"begin", "name=Ann", "password=a", "lesson1=L2S5M1Q1", "end", "begin", "name=ann",
                             "password=b", "lesson1=L4S6M2Q2", "end"}},
    };
    const TonvaleDataFolder dataFolder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = lines(c.lines);
        // Tonvale: the player list, then each player's lesson list and Student Report.
        tonvale::ProfileStore::forgetKept();
        const QString profile = tonvale::ProfileStore::profilePath();
        ASSERT_TRUE(common::SaveStoredText(profile, text));
        QStringList tonvale;
        for (const tonvale::PlayerEntry& p : tonvale::ProfileStore::scanPlayers(text)) {
            SCOPED_TRACE(p.name.toStdString());
            tonvale::PlayerSession session;
            session.PlayerName = p.name;
            lessons::LessonList list;
            qint16 level = 0;
            list.setup(session, profile, level);
            const common::LessonProgressTable report = report::readPlayerProgress(p.name);
            for (int l = 1; l <= 7; ++l) {
                for (int f = 1; f <= 4; ++f) EXPECT_EQ(report.LessonProgress[f][l], session.LessonProgress[f][l]) << l;
                EXPECT_EQ(report.CompletedLevel[l], session.CompletedLevel[l]) << l;
            }
            QString line = p.name + "|" + (p.hasPassword ? p.password : "NULL");
            for (int l = 1; l <= 7; ++l) {
                if (session.LessonProgress[4][l] == "0" && session.AverageScore[l] == 100 && session.CompletedLevel[l] == 0)
                    continue;  // no record: nothing to compare
                line += QString("|%1:%2,%3,%4,%5").arg(l).arg(session.LessonProgress[1][l]).arg(session.AverageScore[l])
                            .arg(session.CompletedLevel[l]).arg(session.AttemptCount[l]);
            }
            tonvale << line;
        }
        // Hallbrin: the import, read back from the database.
        ScratchDb db;
        const ImportResult r = importProfile(db.path, text, "PC1", kTonvale);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QStringList hallbrin;
        for (const QString& student : rows(db.path, "SELECT StudentID, StudentName, Password FROM Student ORDER BY StudentID")) {
            const QStringList f = student.split('|');
            QString line = f[1] + "|" + f[2];
            for (const QString& l : rows(db.path, "SELECT LessonNumber, LLevel, Average, HighestLevel, Attempts FROM Lesson "
                                                  "WHERE StudentID = ? AND NOT (Average = 0 AND HighestLevel = 0 AND "
                                                  "Attempts = 0 AND LLevel = 0) ORDER BY LessonNumber",
                                         {f[0].toLongLong()})) {
                const QStringList v = l.split('|');
                line += QString("|%1:%2,%3,%4,%5").arg(v[0], v[1], v[2], v[3], v[4]);
            }
            hallbrin << line;
        }
        EXPECT_EQ(hallbrin, tonvale);
        EXPECT_FALSE(tonvale.isEmpty());
        if (!c.players.isEmpty()) {
            auto namesAndPasswords = [](const QStringList& read) {
                QStringList out;
                for (const QString& line : read) out << line.section('|', 0, 1);
                return out;
            };
            EXPECT_EQ(namesAndPasswords(tonvale), c.players);
            EXPECT_EQ(namesAndPasswords(hallbrin), c.players);
        }
    }
}

// Completed, of one record, in each place it shows: Tonvale's lesson list and Student Report
// (its lines and Total Completed) and the class server's report of the imported record (its
// lines and Total Completed; the roster shows the lines' figure). A record may hold more
// exercises than its lesson: lesson 6 has 4, and its last level is recorded as 5 done. Every
// figure is the same in both programs and none is over 100 %. Lesson 2 holds 13 exercises in
// Tonvale and 12 in the server's catalogue: only figures at or over both are compared there.
TEST(CompletedBothPrograms, ARecordShowsOneFigureNeverOverAHundred) {
    const struct {
        const char* what;
        QStringList records;
        QMap<int, int> percent;  // by lesson; 0 for the rest
        double total;            // Total Completed, in percent
    } cases[] = {
        {"lesson 6's last level", {"lesson6=L6S80M5Q3"}, {{6, 100}}, 100.0 / 7},
        {"more done than lesson 6 holds", {"lesson6=L5S80M9Q3"}, {{6, 100}}, 100.0 / 7},
        {"at the count", {"lesson1=L10S80M9Q3", "lesson4=L5S70M8Q2"}, {{1, 100}, {4, 100}}, 200.0 / 7},
        {"far over, beside one half done", {"lesson3=L4S80M32767Q3", "lesson7=L5S80M6Q2"}, {{3, 100}, {7, 50}},
         150.0 / 7},
        {"over both counts of lesson 2", {"lesson2=L5S80M14Q1", "lesson6=L6S80M5Q3"}, {{2, 100}, {6, 100}}, 200.0 / 7},
        {"fewer than none", {"lesson5=L3S80M-3Q1", "lesson1=L3S80M3Q1"}, {{1, 33}}, 100.0 / 3 / 7},
    };
    const TonvaleDataFolder dataFolder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = block("Ann", "pw", c.records);
        tonvale::ProfileStore::forgetKept();
        ASSERT_TRUE(common::SaveStoredText(tonvale::ProfileStore::profilePath(), text));

        // Tonvale: the lesson list, then the Student Report.
        tonvale::PlayerSession session;
        session.PlayerName = "Ann";
        lessons::LessonList list;
        qint16 level = 0;
        list.setup(session, tonvale::ProfileStore::profilePath(), level);
        report::StudentDatabase student(report::StudentDatabase::defaultPath());
        QString why;
        ASSERT_TRUE(student.write("Ann", report::readPlayerProgress("Ann"), &why)) << why.toStdString();
        const std::optional<report::ReportData> shown = student.read(report::loadReportOptions(), &why);
        ASSERT_TRUE(shown) << why.toStdString();
        ASSERT_EQ(shown->rows.size(), 7);

        // Hallbrin: the record imported, in the class report of the student's class.
        ScratchDb db;
        ASSERT_TRUE(importProfile(db.path, text, "PC1", kTonvale).ok);
        ClassReport classReport;
        ASSERT_TRUE(loadClassReport(db.path, 11, ReportFilter(), &classReport, &why)) << why.toStdString();
        ASSERT_EQ(classReport.students.size(), 1);
        const ReportStudent& server = classReport.students[0];
        ASSERT_EQ(server.lessons.size(), 7);

        for (const ReportLesson& l : server.lessons) {
            const int lesson = l.name.trimmed().section('.', 0, 0).toInt();
            SCOPED_TRACE(lesson);
            const int want = c.percent.value(lesson, 0);
            EXPECT_EQ(list.rows()[lesson].completed, QString("%1%").arg(want));
            EXPECT_EQ(shown->rows[lesson - 1].lesson, lesson);
            EXPECT_EQ(shown->rows[lesson - 1].completed(), want);
            EXPECT_EQ(completedPercent(l.highest, l.exercises), want);
        }
        EXPECT_NEAR(shown->totalCompleted().value_or(-1), c.total, 1e-9);
        EXPECT_NEAR(server.totalCompleted * 100, c.total, 1e-9);
    }
}

TEST(ClassImport, ImportsAPlayerWithTheCatalogueOfItsProduct) {
    ScratchDb db;
    const QString text = lines({"begin", "name=Ann", "password=pw", "lesson3=L3S80M5Q2", "end"});
    const ImportResult r = importProfile(db.path, text, "PC1", kTonvale);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.players, 1);
    EXPECT_EQ(students(db.path), QStringList({"Ann|PC1|11|pw"}));
    EXPECT_EQ(count(db.path, "Lesson"), 7);
    EXPECT_EQ(lessonRow(db.path, "Ann", 3), QStringList({"2|80|5|2"}));
    EXPECT_EQ(lessonRow(db.path, "Ann", 4), QStringList({"0|0|0|0"}));
    EXPECT_EQ(rows(db.path, "SELECT LessonName, Difficulty, TotExercises FROM Lesson WHERE LessonNumber = 2"),
              QStringList({" 2.  Playback or Write the following melodies.|Incremental|12"}));

    // Polled again: nothing new; from another computer: another student.
    ASSERT_TRUE(importProfile(db.path, text, "PC1", kTonvale).ok);
    EXPECT_EQ(count(db.path, "Student"), 1);
    EXPECT_EQ(count(db.path, "Lesson"), 7);
    ASSERT_TRUE(importProfile(db.path, text, "PC2", kTonvale).ok);
    EXPECT_EQ(count(db.path, "Student"), 2);
    // Same name and computer in another product: another student.
    ASSERT_TRUE(importProfile(db.path, text, "PC1", "Sopranel 2.0").ok);
    EXPECT_EQ(count(db.path, "Student"), 3);
    EXPECT_EQ(count(db.path, "Lesson"), 7 + 7 + 98);
}

TEST(ClassImport, NewerValuesOverwriteAndAMovedStudentIsStillFound) {
    ScratchDb db;
    ASSERT_TRUE(importProfile(db.path, block("Ann", "pw", {"lesson1=L2S70M1Q1"}), "PC1", kTonvale).ok);
    {
        DbConnection c(db.path);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("UPDATE Student SET ClassID = 13"));  // moved to Class 2
    }
    ASSERT_TRUE(importProfile(db.path, block("Ann", "new", {"lesson1=L4S90M3Q5"}), "PC1", kTonvale).ok);
    EXPECT_EQ(students(db.path), QStringList({"Ann|PC1|13|new"}));
    EXPECT_EQ(lessonRow(db.path, "Ann", 1), QStringList({"3|90|3|5"}));
}

TEST(ClassImport, ProductsOutsideTheCatalogueGetUnnamedRows) {
    ScratchDb db;
    ASSERT_TRUE(importProfile(db.path, block("Bo", "x", {"lesson40=L2S1M1Q1"}), "PC1", "Ostrelle 1.0").ok);
    EXPECT_EQ(rows(db.path, "SELECT ClassID FROM Student"), QStringList({"22"}));
    EXPECT_EQ(count(db.path, "Lesson"), 98);
    EXPECT_EQ(rows(db.path, "SELECT COUNT(*) FROM Lesson WHERE LessonName IS NULL AND Difficulty IS NULL "
                            "AND TotExercises IS NULL"),
              QStringList({"98"}));
    EXPECT_EQ(lessonRow(db.path, "Bo", 40), QStringList({"1|1|1|1"}));

    ASSERT_TRUE(importProfile(db.path, block("Cy", "x"), "PC1", "Something Else").ok);
    EXPECT_EQ(rows(db.path, "SELECT ClassID FROM Student WHERE StudentName = 'Cy'"), QStringList({"77"}));
}

TEST(ClassImport, AnEmptyPasswordIsStoredAndTheRestStillRead) {
    ScratchDb db;
    ASSERT_TRUE(importProfile(db.path, block("Ann", "", {"lesson2=L5S60M4Q3"}) + block("Bob", "b"), "PC1",
                              kTonvale).ok);
    EXPECT_EQ(students(db.path), QStringList({"Ann|PC1|11|", "Bob|PC1|11|b"}));
    EXPECT_EQ(lessonRow(db.path, "Ann", 2), QStringList({"4|60|4|3"}));
}

TEST(ClassImport, NamesAreDataNeverSql) {
    ScratchDb db;
    const QStringList names = {"O'Brien", "x'); DROP TABLE Student; --", "\"quoted\"", "a%_b", "Zoë ♪"};
    QString text;
    for (const QString& n : names) text += block(n, n, {"lesson1=L2S50M1Q1"});
    ASSERT_TRUE(importProfile(db.path, text, "PC'1", kTonvale).ok);
    QStringList stored = rows(db.path, "SELECT StudentName FROM Student ORDER BY StudentID");
    EXPECT_EQ(stored, names);
    EXPECT_EQ(rows(db.path, "SELECT DISTINCT ComputerName FROM Student"), QStringList({"PC'1"}));
    EXPECT_EQ(count(db.path, "Lesson"), 35);
}

// Each text is imported over a database that already holds Ann with known results; none of
// them may add a wrong row or change a stored value other than as the student program reads
// the text.
TEST(ClassImport, BadInputsImportNothingWrong) {
    const QString annBlock = block("Ann", "pw", {"lesson3=L3S80M5Q2"});
    // ann3: Ann's lesson 3 afterwards. A record the student program reads in its own way is
    // stored as it shows it (the first level, the numbers it finds).
    const struct { const char* what; QString text; QStringList studentsAfter; QString ann3 = "2|80|5|2"; } cases[] = {
        {"lesson0", block("Ann", "pw", {"lesson0=L9S9M9Q9"}), {"Ann|PC1|11|pw"}},
        {"lesson70000", block("Ann", "pw", {"lesson70000=L9S9M9Q9"}), {"Ann|PC1|11|pw"}},
        {"lesson8 of 7", block("Ann", "pw", {"lesson8=L9S9M9Q9"}), {"Ann|PC1|11|pw"}},
        {"leading zero", block("Ann", "pw", {"lesson03=L9S9M9Q9"}), {"Ann|PC1|11|pw"}},
        {"signed number", block("Ann", "pw", {"lesson+3=L9S9M9Q9"}), {"Ann|PC1|11|pw"}},
        {"record L", block("Ann", "pw", {"lesson3=L"}), {"Ann|PC1|11|pw"}, "1|0|0|0"},
        {"record L0", block("Ann", "pw", {"lesson3=L0"}), {"Ann|PC1|11|pw"}, "1|0|0|0"},
        {"record LxS", block("Ann", "pw", {"lesson3=LxS"}), {"Ann|PC1|11|pw"}, "1|0|0|0"},
        {"empty record", block("Ann", "pw", {"lesson3="}), {"Ann|PC1|11|pw"}, "1|0|0|0"},
        {"password before name", lines({"begin", "password=early", "lesson3=L9S9M9Q9", "name=Ann", "end"}),
         {"Ann|PC1|11|early"}, "8|9|9|9"},
        {"duplicate player", block("Ann", "pw") + block("Ann", "other", {"lesson3=L9S9M9Q9"}),
         {"Ann|PC1|11|pw"}},
        // A block without its "end" is its player's all the same, to the next "begin" or the end.
        {"no end", lines({"begin", "name=Eve", "password=e", "lesson3=L9S9M9Q9"}), {"Ann|PC1|11|pw", "Eve|PC1|11|e"}},
        {"no begin", lines({"name=Eve", "password=e", "end"}), {"Ann|PC1|11|pw"}},
        {"empty name", lines({"begin", "name=", "password=e", "end"}), {"Ann|PC1|11|pw"}},
        {"restarted block", lines({"begin", "name=Ann", "password=new", "begin", "name=Eve", "end"}),
         {"Ann|PC1|11|new", "Eve|PC1|11|NULL"}},
        {"lone LF lines", QString("begin\nname=Eve\nend\n"), {"Ann|PC1|11|pw"}},
        {"random text", QString::fromLatin1("\x01\x02=\xff\r\nbegin=\r\n==\r\n"), {"Ann|PC1|11|pw"}},
        {"empty text", QString(), {"Ann|PC1|11|pw"}},
    };
    for (const auto& t : cases) {
        ScratchDb db;
        ASSERT_TRUE(importProfile(db.path, annBlock, "PC1", kTonvale).ok);
        const ImportResult r = importProfile(db.path, t.text, "PC1", kTonvale);
        EXPECT_TRUE(r.ok) << t.what;
        EXPECT_EQ(students(db.path), t.studentsAfter) << t.what;
        EXPECT_EQ(lessonRow(db.path, "Ann", 3), QStringList({t.ann3})) << t.what;
        EXPECT_EQ(count(db.path, "Lesson"), 7 * t.studentsAfter.size()) << t.what;
        EXPECT_EQ(scalar(db.path, "SELECT COUNT(*) FROM Lesson WHERE LessonNumber < 1 OR LessonNumber > 7").toInt(), 0)
            << t.what;
    }
}

// The student program reads a player's keys without regard to letter case (an imported file
// may say "Name="), so the server must read the same block the student sees.
TEST(ClassImport, KeysInAnyLetterCaseAreThePlayersOwn) {
    const struct {
        const char* what;
        QStringList block;
    } cases[] = {
        {"Name=", {"begin", "Name=Ann", "password=pw", "lesson3=L3S80M5Q2", "end"}},
        {"NAME= and PASSWORD=", {"begin", "NAME=Ann", "PASSWORD=pw", "lesson3=L3S80M5Q2", "end"}},
        {"Lesson3=", {"begin", "name=Ann", "Password=pw", "Lesson3=L3S80M5Q2", "end"}},
    };
    for (const auto& t : cases) {
        ScratchDb db;
        const ImportResult r = importProfile(db.path, lines(t.block), "PC1", kTonvale);
        ASSERT_TRUE(r.ok) << t.what;
        EXPECT_EQ(r.players, 1) << t.what;
        EXPECT_EQ(students(db.path), QStringList({"Ann|PC1|11|pw"})) << t.what;
        EXPECT_EQ(lessonRow(db.path, "Ann", 3), QStringList({"2|80|5|2"})) << t.what;
    }
}

namespace {

// What Tonvale itself shows of a profile: its player list (names and passwords) and, for each
// player, the lesson list's row of every lesson with a record (level, completed, average,
// attempts), as the lesson list reads the profile file.
QStringList asTonvaleShowsIt(const QString& text) {
    QTemporaryDir folder;
    const QString profile = folder.path() + "/Tonvale.txt";
    if (!common::SaveStoredText(profile, text)) return {"profile not written"};
    QStringList out;
    for (const tonvale::PlayerEntry& p : tonvale::ProfileStore::scanPlayers(text)) {
        out << p.name + "|" + (p.hasPassword ? p.password : QString("NULL"));
        tonvale::PlayerSession session;
        session.PlayerName = p.name;
        lessons::LessonList list;
        qint16 level = 0;
        list.setup(session, profile, level);
        for (int l = 1; l <= 7; ++l) {
            const lessons::LessonRow& r = list.rows()[l];
            if (r.attempts == "0") continue;  // every record below has attempts
            out << QStringList{p.name, QString::number(l), r.level, r.completed, r.average, r.attempts}.join('|');
        }
    }
    return out;
}

// The same, as the class server shows what it imported: the level, average and attempts it
// stored, and Completed as its roster reckons it from the exercises done and the lesson's count.
QStringList asImported(const QString& db) {
    QStringList out;
    for (const QString& student : rows(db, "SELECT StudentID, StudentName, Password FROM Student ORDER BY StudentID")) {
        const QStringList f = student.split('|');
        out << f[1] + "|" + f[2];
        for (const QString& lesson : rows(db, "SELECT LessonNumber, LLevel, HighestLevel, TotExercises, Average, Attempts "
                                              "FROM Lesson WHERE StudentID = ? AND Attempts > 0 ORDER BY LessonNumber",
                                          {f[0].toLongLong()})) {
            const QStringList v = lesson.split('|');
            out << QStringList{f[1], v[0], v[1], QString::number(completedPercent(v[2].toDouble(), v[3].toInt())) + "%",
                               v[4] + "%", v[5]}
                       .join('|');
        }
    }
    return out;
}

} // namespace

// A profile's blocks and keys in any letter case, and records out of the lessons' range, are
// read by the server exactly as Tonvale reads them: every player Tonvale lists is imported,
// with the password and results Tonvale shows. (Lesson 2, which the two programs count in
// different numbers of exercises, is left to the Completed test above.)
TEST(ClassImport, ReadsAProfileAsTheStudentProgramReadsIt) {
    const struct { const char* what; QStringList block; } cases[] = {
        {"Begin .. END", {"Begin", "Name=Ivy", "Password=i1", "Lesson1=L3S60M2Q2", "END"}},
        {"BEGIN .. End", {"BEGIN", "NAME=Ivy", "PASSWORD=i1", "LESSON1=L3S60M2Q2", "End"}},
        {"begin .. eNd", {"begin", "nAmE=Ivy", "pAsSwOrD=i1", "lEsSoN1=L3S60M2Q2", "eNd"}},
        {"bEgIn .. end", {"bEgIn", "name=Ivy", "password=i1", "lesson1=L3S60M2Q2", "lesson6=L2S90M1Q4", "end"}},
        {"two password lines", {"Begin", "name=Ivy", "Password=i1", "PASSWORD=other", "Lesson1=L3S60M2Q2", "End"}},
        {"no password", {"BEGIN", "Name=Ivy", "LESSON1=L3S60M2Q2", "END"}},
        {"levels past the lessons' last", {"begin", "name=Ivy", "password=i1", "lesson1=L12S60M2Q2", "lesson6=L7S90M1Q4", "end"}},
        {"levels below the first", {"begin", "name=Ivy", "password=i1", "lesson3=L0S60M2Q2", "lesson7=L-4S10M1Q1", "end"}},
        {"more done than the lessons hold", {"begin", "name=Ivy", "password=i1", "lesson6=L6S80M5Q3", "lesson1=L10S80M30Q3",
                                             "end"}},
        {"fewer than none done", {"begin", "name=Ivy", "password=i1", "lesson5=L3S80M-3Q1", "end"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        ScratchDb db;
        // Ivy stands between two players written as the program writes them.
        const QString text = block("Ann", "a1", {"lesson3=L3S80M5Q2"}) + lines(t.block) +
                             block("Bo", "b1", {"lesson7=L5S95M9Q4"});
        const QStringList tonvale = asTonvaleShowsIt(text);
        ASSERT_EQ(tonvale.filter(QRegularExpression("^Ivy\\|[^|]*$")).size(), 1) << tonvale.join(", ").toStdString();
        const ImportResult r = importProfile(db.path, text, "PC1", kTonvale);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.players, tonvale::ProfileStore::scanPlayers(text).size());
        EXPECT_EQ(asImported(db.path).join(", ").toStdString(), tonvale.join(", ").toStdString());
    }
}

TEST(ClassImport, AFailingImportLeavesNothingOfThatText) {
    ScratchDb db;
    {
        DbConnection c(db.path);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("DROP TABLE Lesson"));
    }
    const ImportResult r = importProfile(db.path, block("Ann", "pw") + block("Bob", "b"), "PC1", kTonvale);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(count(db.path, "Student"), 0);

    QTemporaryDir dir;
    EXPECT_FALSE(importProfile(dir.path() + "/none.mdb", block("Ann", "pw"), "PC1", kTonvale).ok);
}

TEST(ClassImport, AProfileIsReadUpToItsPlayerLimit) {
    ScratchDb db;
    QString text;
    for (int i = 0; i < kMaxPlayersPerProfile + 3; ++i) text += block(QString("P%1").arg(i), "pw", {"lesson1=L2S50M1Q1"});
    text += block("P0", "again");  // the first block of a name counts; this is no further player
    int skipped = -1;
    EXPECT_EQ(parseProfile(text, 7, kMaxPlayersPerProfile, &skipped).size(), kMaxPlayersPerProfile);
    EXPECT_EQ(skipped, 3);
    const ImportResult r = importProfile(db.path, text, "LAB1", kTonvale);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.players, kMaxPlayersPerProfile);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(count(db.path, "Student"), kMaxPlayersPerProfile);
    EXPECT_EQ(scalar(db.path, "SELECT MAX(StudentName) FROM Student WHERE StudentName LIKE 'P99%'").toString(), "P999");
    EXPECT_EQ(scalar(db.path, "SELECT Password FROM Student WHERE StudentName = 'P0'").toString(), "pw");
}

TEST(ClassImport, ACancelledImportLeavesNothing) {
    ScratchDb db;
    std::atomic<bool> cancel{true};
    const ImportResult r = importProfile(db.path, block("Ann", "pw"), "LAB1", kTonvale, &cancel);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(count(db.path, "Student"), 0);
}
