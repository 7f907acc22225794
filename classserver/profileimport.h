#pragma once
// Turning one student program's profile text into students and lesson results of the class
// database.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

#include "catalogue.h"

namespace classserver {

struct LessonResult {
    double level = 0;    // level as stored: the record's level minus one
    double average = 0;
    double highest = 0;  // exercises completed
    double attempts = 0;
};

struct PlayerRecord {
    QString name;
    bool hasPassword = false;
    QString password;
    QMap<int, LessonResult> lessons;  // by lesson number
};

// Players one profile may bring: a classroom computer holds far fewer, and a text of more
// would only make one import hold the class database for long.
inline constexpr int kMaxPlayersPerProfile = 1000;

// The players of a profile text (CR LF lines), read as the student program reads them
// (common::readProfilePlayers): lesson keys "lesson" and a number 1..lessonCount, levels held
// to endLevels (none: only the lower end). Players without a name, and those after the first
// maxPlayers, are not read; *skipped (when given) counts the latter.
QVector<PlayerRecord> parseProfile(const QString& text, int lessonCount, int maxPlayers = kMaxPlayersPerProfile,
                                   int* skipped = nullptr, const int* endLevels = nullptr);

struct ImportResult {
    bool ok = false;        // the transaction was committed
    bool cancelled = false; // stopped on request; nothing was written
    int players = 0;        // players written
    int skipped = 0;        // players past the limit, not written
    int leftOut = 0;        // players read but left out on request, not written
    bool changed = false;   // a student or lesson row was added, or a stored value changed
    QStringList read;       // the names of the players read, those left out too, in the text's order
    QString error;
};

// The names of the players importProfile reads from a plain profile text of that product, in
// the text's order: the names its students are found or made by.
QStringList profilePlayerNames(const QString& plainText, const QString& productText);

// Writes the players of one plain profile text, polled from one computer with one product
// text, into the database at dbPath: each player is found as the student with that name and
// computer in the product's class block, or becomes a student of the product's Default class;
// every catalogue lesson gets its row; password and lesson results overwrite the stored ones.
// All of it is one transaction: on any failure nothing of this text stays. Runs on any
// thread (with a connection of its own); setting *cancel makes it stop between players and
// roll back. The players named in leaveOut (exact names) are read but not written: nothing of
// theirs is found, made or changed.
ImportResult importProfile(const QString& dbPath, const QString& plainText, const QString& computerName,
                           const QString& productText, const std::atomic<bool>* cancel = nullptr,
                           const QSet<QString>& leaveOut = {});

} // namespace classserver
