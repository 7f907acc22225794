/*
 * Reads one student program's profile text into player records and writes them into the class
 * database. parseProfile turns the common reader's players into records, dropping nameless ones
 * and counting those past the cap, and productPlayers chooses the lesson count and end levels for
 * the product. importProfile opens a connection of its own and, inside one transaction, finds or
 * makes each player's student, gives it a row for every lesson number, and writes password and
 * results with updates that only touch values that differ. A failure or a cancel rolls the whole
 * text back.
 */
#include "profileimport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "classdatabase.h"
#include "common/storedtext/profilereader.h"
#include "common/storedtext/storedtext.h"

namespace classserver {
QVector<PlayerRecord> parseProfile(const QString& text, int lessonCount, int maxPlayers, int* skipped,
                                   const int* endLevels) {
    common::ProfileReading reading;
    reading.lessonCount = lessonCount;
    reading.endLevels = endLevels;
    QVector<PlayerRecord> players;
    int over = 0;
    for (const common::ProfilePlayer& p : common::readProfilePlayers(text, reading)) {
        // A player without a name cannot be told from another: no student is made of it.
        if (p.name.isEmpty()) continue;
        // Only kept players count toward the cap: with maxPlayers 2 and players A, a nameless one,
        // B and C, the nameless one is dropped uncounted, A and B are kept, and C makes over 1.
        if (players.size() >= maxPlayers) {
            ++over;
            continue;
        }
        PlayerRecord r;
        r.name = p.name;
        r.hasPassword = p.hasPassword;
        r.password = p.password;
        // The stored level is one less than the read one (level 3 becomes 2), and the completed
        // count goes into highest.
        for (auto it = p.lessons.cbegin(); it != p.lessons.cend(); ++it)
            r.lessons.insert(it.key(), LessonResult{double(it->level - 1), double(it->average), double(it->completed),
                                                    double(it->attempts)});
        players.push_back(std::move(r));
    }
    // Written even when it is 0, so a caller's earlier value never stands.
    if (skipped) *skipped = over;
    return players;
}

namespace {
// The players of a profile as the import reads them for a product.
QVector<PlayerRecord> productPlayers(const QString& plainText, Product product, int* skipped) {
    // A student program's profile is read with its own lessons' levels.
    return parseProfile(plainText, lessonCount(product), kMaxPlayersPerProfile, skipped,
                        product == Product::Tonvale ? common::kLessonEndLevels : nullptr);
}
} // namespace

QStringList profilePlayerNames(const QString& plainText, const QString& productText) {
    QStringList names;
    // Reads through the same productPlayers as importProfile, so these are exactly the names an
    // import reads, in the same order and under the same cap.
    for (const PlayerRecord& p : productPlayers(plainText, productFromText(productText), nullptr)) names << p.name;
    return names;
}

ImportResult importProfile(const QString& dbPath, const QString& plainText, const QString& computerName,
                           const QString& productText, const std::atomic<bool>* cancel,
                           const QSet<QString>& leaveOut) {
    ImportResult result;
    const Product product = productFromText(productText);
    const int base = productBase(product);
    const int count = lessonCount(product);
    QVector<PlayerRecord> players = productPlayers(plainText, product, &result.skipped);
    // read is filled before leaveOut is applied, so it names the left-out players too.
    for (const PlayerRecord& p : players) result.read << p.name;
    if (!leaveOut.isEmpty()) {
        const qsizetype read = players.size();
        // Matching is by exact name; each removed record counts once in leftOut, duplicates
        // included.
        players.removeIf([&](const PlayerRecord& p) { return leaveOut.contains(p.name); });
        result.leftOut = int(read - players.size());
    }

    // On a failure here, read, skipped and leftOut are already filled while ok stays false.
    DbConnection connection(dbPath);
    if (!connection.isOpen()) {
        result.error = connection.errorText();
        return result;
    }
    QSqlDatabase& db = connection.db();
    if (!db.transaction()) {
        result.error = db.lastError().text();
        return result;
    }
    const LessonCatalogue& catalogue = LessonCatalogue::instance();
    bool ok = true;
    {
        // The queries live in this block, so none of them is still open when the transaction ends
        // below.
        QSqlQuery find(db), addStudent(db), addLesson(db), setPassword(db), setLesson(db);
        QString error;
        // fail stores the query's error and gives false, so `prepare(...) || fail(q)` is prepare's
        // success, or false with error set.
        auto fail = [&](QSqlQuery& q) {
            error = q.lastError().text();
            return false;
        };
        auto prepare = [&](QSqlQuery& q, const char* sql) { return q.prepare(QLatin1String(sql)) || fail(q); };
        // The search stays within the product's class block, base to base + 10; when several
        // students match, the lowest StudentID wins.
        ok = prepare(find, "SELECT StudentID FROM Student WHERE StudentName = ? AND ComputerName = ? "
                           "AND ClassID BETWEEN ? AND ? ORDER BY StudentID LIMIT 1") &&
             prepare(addStudent, "INSERT INTO Student (StudentName, ComputerName, ClassID) VALUES (?, ?, ?)") &&
             prepare(addLesson, "INSERT OR IGNORE INTO Lesson (StudentID, LessonNumber, LessonName, Difficulty, "
                                "TotExercises, LLevel, Average, HighestLevel, Attempts) "
                                "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0)") &&
             // A value written as it was stored changes nothing: only a real change makes the
             // class database unsaved.
             prepare(setPassword, "UPDATE Student SET Password = ? WHERE StudentID = ? AND Password IS NOT ?") &&
             prepare(setLesson, "UPDATE Lesson SET LLevel = ?, Average = ?, HighestLevel = ?, Attempts = ? "
                                "WHERE StudentID = ? AND LessonNumber = ? AND (LLevel IS NOT ? OR Average IS NOT ? "
                                "OR HighestLevel IS NOT ? OR Attempts IS NOT ?)");
        for (const PlayerRecord& player : players) {
            if (!ok) break;
            // The cancel is checked only before each player, and the rollback below then undoes
            // everything already written.
            if (cancel && cancel->load()) {
                ok = false;
                result.cancelled = true;
                break;
            }
            find.addBindValue(player.name);
            find.addBindValue(computerName);
            find.addBindValue(base);
            find.addBindValue(base + 10);
            if (!find.exec()) { ok = fail(find); break; }
            qint64 studentId = 0;
            if (find.next()) {
                studentId = find.value(0).toLongLong();
                // find is finished before its next exec and before the insert, so its result is
                // released.
                find.finish();
            } else {
                find.finish();
                addStudent.addBindValue(player.name);
                addStudent.addBindValue(computerName);
                // A new student goes into class id base, the product's Default class.
                addStudent.addBindValue(base);
                if (!addStudent.exec()) { ok = fail(addStudent); break; }
                studentId = addStudent.lastInsertId().toLongLong();
                result.changed = true;
            }
            // Every lesson number from 1 to count gets a row; INSERT OR IGNORE keeps an existing
            // one, so rows affected > 0 means the row is new. A lesson missing from the catalogue
            // gets null name, difficulty and exercises.
            for (int k = 1; k <= count && ok; ++k) {
                const bool listed = catalogue.has(product, k);
                const CatalogueEntry e = catalogue.entry(product, k);
                addLesson.addBindValue(studentId);
                addLesson.addBindValue(k);
                addLesson.addBindValue(listed ? QVariant(e.name) : QVariant());
                addLesson.addBindValue(listed ? QVariant(e.difficulty) : QVariant());
                addLesson.addBindValue(listed ? QVariant(e.exercises) : QVariant());
                if (!addLesson.exec()) ok = fail(addLesson);
                else result.changed = result.changed || addLesson.numRowsAffected() > 0;
            }
            if (ok && player.hasPassword) {
                setPassword.addBindValue(player.password);
                setPassword.addBindValue(studentId);
                // The password is bound twice, once as the value and once for IS NOT, so an
                // unchanged one touches no row and leaves changed false.
                setPassword.addBindValue(player.password);
                if (!setPassword.exec()) ok = fail(setPassword);
                else result.changed = result.changed || setPassword.numRowsAffected() > 0;
            }
            // Bind order follows the SQL: four values, the student, the lesson number, then the
            // same four again for the IS NOT test.
            for (auto it = player.lessons.cbegin(); ok && it != player.lessons.cend(); ++it) {
                setLesson.addBindValue(it->level);
                setLesson.addBindValue(it->average);
                setLesson.addBindValue(it->highest);
                setLesson.addBindValue(it->attempts);
                setLesson.addBindValue(studentId);
                setLesson.addBindValue(it.key());
                setLesson.addBindValue(it->level);
                setLesson.addBindValue(it->average);
                setLesson.addBindValue(it->highest);
                setLesson.addBindValue(it->attempts);
                if (!setLesson.exec()) ok = fail(setLesson);
                else result.changed = result.changed || setLesson.numRowsAffected() > 0;
            }
        }
        // error stays empty when the loop stopped on a cancel.
        result.error = error;
    }
    if (ok && db.commit()) {
        result.ok = true;
        result.players = players.size();
    } else {
        // When ok is false, error already holds the failing query's text (or nothing, on a
        // cancel); only a failed commit reads the database's error.
        if (ok) result.error = db.lastError().text();
        db.rollback();
    }
    return result;
}

} // namespace classserver
