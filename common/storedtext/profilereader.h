#pragma once
// The one reader of a profile's players and their lesson records. The student program's player
// list, lesson list and Student Report and the class server's import all read through it, so
// what a student sees and what the teacher stores cannot disagree.
//
// A player is a "begin".."end" block (lines as isBeginLine / isEndLine see them) whose first
// "name" line names it; every line of the block is the player's, wherever it stands (a
// password line before the name counts). A block whose "end" line is missing runs to the next
// "begin" line, or through the text's last whole line (as ExtractBlock cuts it). Keys compare
// without regard to letter case. Of two blocks of one name the first is the player's; a later
// one is passed over, its lines no one's. Lines outside blocks and blocks without a name are
// passed over too, and so is a last line without its line end (a write cut short).
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>

namespace common {

inline constexpr int kProfileLessons = 7;
// The last internal level (the shown level plus one) of each of the student program's lessons.
inline constexpr int kLessonEndLevels[kProfileLessons + 1] = {0, 11, 14, 14, 10, 8, 6, 14};

// A lesson record as the student program reads it: "L" level "S" average "M" completed "Q"
// attempts, each the leading whole number after its letter (letters in any letter case;
// blanks before a number and anything after it are passed over; a missing letter gives 0).
struct LessonFigures {
    int level = 2;      // internal level: outside 2..endLevel it is 2, the first level
    int average = 0;
    int completed = 0;  // exercises completed
    int attempts = 0;
};
// endLevel 0: no last level known (only the lower end holds).
LessonFigures readLessonRecord(const QString& record, int endLevel);

// A lesson's Completed as both programs show it: the exercises completed of the lesson's
// count, never above the whole (a record may hold more than the count: the last level of a
// lesson stands past it) nor below nothing; a lesson without exercises gives 0. The part,
// 0..1, and the same in whole percent, rounded down.
double completedShare(double completed, int exercises);
int completedPercent(double completed, int exercises);

// One key=value line of a block: the key before its first "=", the value after it, as written.
struct KeyValueLine {
    QString key;
    QString value;
};

struct ProfilePlayer {
    QString name;
    bool hasPassword = false;
    QString password;                   // the block's first password line
    QMap<int, LessonFigures> lessons;   // by lesson number; of two lines of one lesson the last
    QString block;                      // with keepBlocks: the first block as it stands
    QVector<KeyValueLine> lines;        // readProfilePlayer: every key=value line of the block, in order
};

struct ProfileReading {
    // Lesson keys read: "lesson" and a number 1..lessonCount without leading zeros.
    int lessonCount = kProfileLessons;
    // The last level of each lesson (index = lesson), or none known.
    const int* endLevels = kLessonEndLevels;
    bool keepBlocks = false;
};

// Every player of a plain profile text, in file order, each name once.
QVector<ProfilePlayer> readProfilePlayers(const QString& text, const ProfileReading& reading = ProfileReading());

// The player of that exact name as readProfilePlayers lists it (the name's first block), with
// the block's key=value lines, from which the student program reads the player's settings;
// nothing when the text holds no such player.
std::optional<ProfilePlayer> readProfilePlayer(const QString& text, const QString& name,
                                               const ProfileReading& reading = ProfileReading());

// The lesson of a key "lesson<n>" (any letter case, n 1..lessonCount without leading zeros); 0
// for any other key.
int lessonOfKey(QStringView key, int lessonCount);

} // namespace common
