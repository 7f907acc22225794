// The lesson list read from a profile: row texts, the player's settings, values out of
// range, an unreadable profile and a change of player.
#include "student/lessons/lessoncatalogue.h"
#include "student/lessons/lessonlist.h"
#include "student/lessons/menurules.h"

#include "common/storedtext/storedtext.h"
#include "student/profile/playersession.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lessons {
namespace {

// Each string gets a CRLF after it, the last one included, so {"begin", "end"} becomes
// "begin\r\nend\r\n", the line form the stored profile text uses.
QString lines(std::initializer_list<const char*> ls) {
    QString out;
    for (const char* l : ls) out += QString::fromUtf8(l) + common::CRLF;
    return out;
}

class LessonListTest : public ::testing::Test {
protected:
    // Every test starts from a reset session, so nothing from another test's load reaches its
    // checks.
    void SetUp() override { s_.reset(); }
    // An ASSERT in a void helper only returns from the helper, so the test goes on even if the
    // save failed.
    void write(const QString& plain) { ASSERT_TRUE(common::SaveStoredText(path_, plain)); }
    // The name is set before setup because setup reads only the block whose name line matches it;
    // level_ receives the level to start from.
    void load(const QString& player) {
        s_.PlayerName = player;
        list_.setup(s_, path_, level_);
    }
    // Turns a row into five strings so that one EXPECT_EQ compares the whole row, with the checked
    // flag shown as a word in failure output.
    QStringList row(int lesson) const {
        const LessonRow& r = list_.rows()[lesson];
        return {r.level, r.completed, r.average, r.attempts, r.checked ? "checked" : "unchecked"};
    }

    // dir_ is declared before path_ because path_'s initializer calls dir_.filePath, and members
    // are built in declaration order.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath("Tonvale.txt");
    tonvale::PlayerSession s_;
    // Written by setup: with no lesson lines it ends up as 2 (see NewPlayerGetsDefaults).
    qint16 level_ = 0;
    LessonList list_;
};

// The row of a lesson that has no line in the player's block: level 1, 0% completed and average, 0
// attempts, unchecked.
const QStringList kDefaultRow = {"1", "0%", "0%", "0", "unchecked"};

TEST_F(LessonListTest, RowsAndSettingsOfThePlayer) {
    write(lines({"begin", "name=Ann", "password=x", "upper=85", "lower=70", "practice=true", "interval=1",
                 "lesson1=L4S75M3Q6", "lesson6=L5S90M4Q2", "end"}));
    load("Ann");
    ASSERT_TRUE(list_.profileRead());
    // The shown level is the stored L figure less one, so L4 shows as 3 and L5 as 4; S is the
    // average and Q the attempt count.
    EXPECT_EQ(row(1), (QStringList{"3", "33%", "75%", "6", "checked"}));
    EXPECT_EQ(row(6), (QStringList{"4", "100%", "90%", "2", "checked"}));
    for (int i : {2, 3, 4, 5, 7}) EXPECT_EQ(row(i), kDefaultRow) << i;
    EXPECT_EQ(s_.UpperBound, 85);
    EXPECT_EQ(s_.LowerBound, 70);
    EXPECT_EQ(s_.IntervalStyle, 1);
    EXPECT_TRUE(s_.PracticeMode);
    // Lesson 2 has no line, yet its session average is 100 while its row shows 0%.
    EXPECT_EQ(s_.AverageScore[2], 100);
    EXPECT_EQ(s_.AttemptCount[6], 2);
    // Rows are indexed by lesson number from 1 to 7.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(list_.rows()[i].title, lessonTitle(i));
        EXPECT_EQ(list_.rows()[i].difficulty, "Incremental");
        EXPECT_EQ(list_.rows()[i].icon, lessonInfo(i).icon);
    }
    EXPECT_EQ(list_.rows()[1].title, "1. Identify these intervals.");
    EXPECT_EQ(list_.rows()[7].title, "7. Play the following rhythms.");
}

TEST_F(LessonListTest, NewPlayerGetsDefaults) {
    write(lines({"begin", "name=Cy", "password=", "upper=89", "lower=79", "end"}));
    load("Cy");
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(row(i), kDefaultRow) << i;
    EXPECT_EQ(s_.UpperBound, 89);
    EXPECT_EQ(s_.LowerBound, 79);
    EXPECT_EQ(s_.IntervalStyle, 3);
    EXPECT_FALSE(s_.PracticeMode);
    EXPECT_EQ(level_, 2);
}

struct ValueCase {
    const char* line;
    int upper, interval;
};

TEST_F(LessonListTest, NumbersAsTheListReadsThem) {
    const ValueCase cases[] = {
        {"upper=85.5", 86, 3},      // half to even
        {"upper=84.5", 84, 3},
        {"upper=abc", 0, 3},        // not a number: 0
        {"upper=99999", 90, 3},     // does not fit: the default stays
        {"interval=2", 90, 2},
        {"interval=2.5", 90, 2},
        {"interval=0", 90, 3},      // out of range: the default stays
        {"interval=4", 90, 3},
        {"interval=-1", 90, 3},
        {"interval=words", 90, 3},
    };
    // The cases share s_ without a reset. "upper=99999" still expects 90 right after "upper=abc"
    // left 0, so each load restores the defaults before it reads the block.
    for (const ValueCase& c : cases) {
        write(lines({"begin", "name=Ann", c.line, "end"}));
        load("Ann");
        EXPECT_EQ(s_.UpperBound, c.upper) << c.line;
        EXPECT_EQ(s_.IntervalStyle, c.interval) << c.line;
    }
}

TEST_F(LessonListTest, StoredLevelOutsideTheLessonFallsBackToTheFirstLevel) {
    const std::pair<const char*, const char*> cases[] = {
        {"lesson1=L99S50M2Q3", "1"},   // beyond lesson 1's last level (11)
        {"lesson1=L11S50M2Q3", "10"},  // the last level itself
        {"lesson6=L7S50M2Q3", "1"},    // lesson 6 ends at 6
        {"lesson6=L6S50M2Q3", "5"},
        {"lesson2=L1S50M2Q3", "1"},    // below the first level
        {"lesson2=L-4S50M2Q3", "1"},
        {"lesson2=LxS50M2Q3", "1"},
    };
    for (const auto& c : cases) {
        write(lines({"begin", "name=Ann", c.first, "end"}));
        load("Ann");
        // The character at index 6, right after "lesson", is the lesson number, so this works only
        // for one-digit lessons: "lesson6=..." gives 6.
        const int lesson = QString(c.first).mid(6, 1).toInt();
        EXPECT_EQ(list_.rows()[lesson].level, c.second) << c.first;
        // When the level falls back, the average and attempts from the same line are still taken.
        EXPECT_EQ(list_.rows()[lesson].average, "50%") << c.first;
        EXPECT_EQ(list_.rows()[lesson].attempts, "3") << c.first;
        EXPECT_GE(level_, 2) << c.first;
    }
}

TEST_F(LessonListTest, PracticeMode) {
    write(lines({"begin", "name=Ann", "practice=TRUE", "end", "begin", "name=Bob", "end"}));
    // The mode is set to true first, so the false that follows shows that "TRUE" was read and
    // turned it off.
    s_.PracticeMode = true;
    load("Ann");
    EXPECT_FALSE(s_.PracticeMode);   // only "true" turns it on
    // The same player without a practice line keeps the mode as it is.
    write(lines({"begin", "name=Ann", "practice=true", "end", "begin", "name=Bob", "end"}));
    load("Ann");
    ASSERT_TRUE(s_.PracticeMode);
    // This block has no practice line, so the true from the previous load of the same player must
    // survive.
    write(lines({"begin", "name=Ann", "end", "begin", "name=Bob", "end"}));
    load("Ann");
    EXPECT_TRUE(s_.PracticeMode);
    // Another player starts from test mode.
    load("Bob");
    EXPECT_FALSE(s_.PracticeMode);
}

TEST_F(LessonListTest, OnlyThePlayersOwnBlockApplies) {
    // "Anna" comes first, so a prefix match would take her upper bound and lesson 1; the expected
    // values show that only Ann's own block applies.
    write(lines({"begin", "name=Anna", "upper=50", "lesson1=L5S10M1Q1", "end", "begin", "name=Ann", "lower=60",
                 "end"}));
    load("Ann");
    EXPECT_EQ(s_.UpperBound, 90);
    EXPECT_EQ(s_.LowerBound, 60);
    EXPECT_EQ(row(1), kDefaultRow);
    // No block is named "ann", so the lower bound goes back to 80 even though the previous load
    // set 60.
    load("ann");   // names compare exactly
    EXPECT_EQ(s_.LowerBound, 80);
}

// Which of the player's lines the list takes, where a block repeats a key, spells it in
// another letter case, puts it before the name or after a blank, or where the name has more
// than one block.
TEST_F(LessonListTest, WhichLinesOfTheBlockCount) {
    struct Case {
        const char* what;
        QString text;
        int upper, lower, interval;
        bool practice;
        int level;          // the level to start from
        QStringList row1;   // lesson 1's row
    };
    const QStringList annsRow = {"3", "33%", "75%", "6", "checked"};
    // Builds one complete block for Ann, from begin and name to end, around the given key lines.
    auto ann = [](std::initializer_list<const char*> keys) {
        QString out = lines({"begin", "name=Ann"});
        for (const char* k : keys) out += QString::fromUtf8(k) + common::CRLF;
        return out + lines({"end"});
    };
    const Case cases[] = {
        {"a repeated bound: the last", ann({"upper=70", "upper=75", "lower=60", "lower=65"}), 75, 65, 3, false, 2,
         kDefaultRow},
        {"a later value that does not fit: the earlier stays", ann({"upper=70", "upper=99999", "interval=2", "interval=9"}),
         70, 80, 2, false, 2, kDefaultRow},
        {"practice: the last line", ann({"practice=true", "practice=false"}), 90, 80, 3, false, 2, kDefaultRow},
        {"practice: the last line, again", ann({"practice=false", "practice=true"}), 90, 80, 3, true, 2, kDefaultRow},
        {"trailing blanks", ann({"upper=70 ", "interval=2 ", "practice=true ", "lesson1=L4S75M3Q6 "}), 70, 80, 2, false,
         4, annsRow},
        {"keys in any letter case", ann({"UPPER=70", "Lower=60", "INTERVAL=1", "Practice=true", "LESSON1=L4S75M3Q6"}), 70,
         60, 1, true, 4, annsRow},
        {"lines before the name", lines({"begin", "upper=70", "lesson1=L4S75M3Q6", "name=Ann", "end"}), 70, 80, 3, false, 4,
         annsRow},
        {"a repeated lesson: the last line, whose level is the one to start from",
         ann({"lesson1=L9S1M1Q1", "lesson3=L5S1M1Q1", "lesson1=L4S75M3Q6"}), 90, 80, 3, false, 4, annsRow},
        {"the level to start from: the last lesson line, not the highest lesson",
         ann({"lesson1=L4S75M3Q6", "lesson3=L5S1M1Q1"}), 90, 80, 3, false, 5, annsRow},
        {"the first block of the name", ann({"upper=70"}) + ann({"upper=20", "lesson1=L4S75M3Q6"}), 70, 80, 3, false, 2,
         kDefaultRow},
        // A block that has lost its "end" runs to the next "begin": it is the name's first block.
        {"a block cut off by the next begin", lines({"begin", "name=Ann", "upper=20"}) + ann({"upper=70"}), 20, 80, 3,
         false, 2, kDefaultRow},
        {"lines outside the block", lines({"upper=20", "lesson1=L9S1M1Q1"}) + ann({"lower=60"}) + lines({"upper=20"}), 90,
         60, 3, false, 2, kDefaultRow},
    };
    // Each case gets its own session, list and level instead of the fixture's, so no value can
    // carry over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        tonvale::PlayerSession s;
        s.PlayerName = "Ann";
        LessonList list;
        qint16 level = 0;
        list.setup(s, path_, level);
        EXPECT_EQ(s.UpperBound, c.upper);
        EXPECT_EQ(s.LowerBound, c.lower);
        EXPECT_EQ(s.IntervalStyle, c.interval);
        EXPECT_EQ(s.PracticeMode, c.practice);
        EXPECT_EQ(level, c.level);
        const LessonRow& r = list.rows()[1];
        EXPECT_EQ((QStringList{r.level, r.completed, r.average, r.attempts, r.checked ? "checked" : "unchecked"}), c.row1);
    }
}

TEST_F(LessonListTest, UnreadableOrMissingProfileGivesDefaultsNotThePreviousRows) {
    write(lines({"begin", "name=Ann", "upper=70", "interval=1", "lesson1=L4S75M3Q6", "end"}));
    load("Ann");
    ASSERT_EQ(row(1)[0], "3");
    {
        // The braces close the QFile, so the bytes are on disk before load reads them.
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("\"garbage\"\r\n");
    }
    load("Ann");
    EXPECT_FALSE(list_.profileRead());
    // A failed read gives default rows, not lesson 1's level 3 from the previous load.
    EXPECT_EQ(row(1), kDefaultRow);
    EXPECT_EQ(s_.AverageScore[1], 100);
    EXPECT_EQ(s_.UpperBound, 90);
    EXPECT_EQ(s_.IntervalStyle, 3);
    // A missing file is handled like an unreadable one: profileRead is false and the rows are
    // defaults.
    QFile::remove(path_);
    load("Ann");
    EXPECT_FALSE(list_.profileRead());
    EXPECT_EQ(row(1), kDefaultRow);
}

TEST(MenuRules, ViewItemsPerLesson) {
    // Lessons 0 and 7 enable no view items; each of lessons 1 to 6 enables its own set.
    EXPECT_TRUE(viewItemsEnabledFor(0).isEmpty());
    EXPECT_TRUE(viewItemsEnabledFor(7).isEmpty());
    EXPECT_EQ(viewItemsEnabledFor(1), QStringList{"mnuViewIntervals"});
    EXPECT_EQ(viewItemsEnabledFor(3), QStringList{"mnuViewIntervals"});
    EXPECT_EQ(viewItemsEnabledFor(4),
              (QStringList{"mnuViewNoteSymbols", "mnuViewMisc", "mnuViewAccidentals", "mnuViewRests"}));
    EXPECT_EQ(viewItemsEnabledFor(5), (QStringList{"mnuViewCadence", "mnuViewNoteSymbols"}));
    EXPECT_EQ(viewItemsEnabledFor(6), (QStringList{"mnuViewTime", "mnuViewNoteSymbols"}));
    // No lesson from 0 to 7 enables the inversion item.
    for (int lesson = 0; lesson <= 7; ++lesson)
        EXPECT_FALSE(viewItemsEnabledFor(lesson).contains("mnuInversion")) << lesson;
    // The palette holds 8 items in all, more than any one lesson enables.
    EXPECT_EQ(viewPaletteItems().size(), 8);
}

} // namespace
} // namespace lessons
