#include "profilereader.h"

#include <QSet>

#include <cmath>

#include "storedtext.h"

namespace common {

LessonFigures readLessonRecord(const QString& record, int endLevel) {
    // The number after a letter; a missing letter reads the whole record, which starts with a
    // letter and so gives 0.
    auto after = [&](QChar letter) {
        const qsizetype at = record.indexOf(letter, 0, Qt::CaseInsensitive);
        return leadingWholeNumber(at >= 0 ? record.mid(at + 1) : record);
    };
    LessonFigures f;
    f.level = leadingWholeNumber(record.mid(1));
    if (f.level < 2 || (endLevel > 0 && f.level > endLevel)) f.level = 2;
    f.average = after(QLatin1Char('S'));
    f.completed = after(QLatin1Char('M'));
    f.attempts = after(QLatin1Char('Q'));
    return f;
}

double completedShare(double completed, int exercises) {
    if (exercises <= 0 || !(completed > 0)) return 0;
    return completed >= exercises ? 1.0 : completed / exercises;
}

int completedPercent(double completed, int exercises) {
    if (exercises <= 0 || !(completed > 0)) return 0;
    // Of the counts themselves, not of the part: 29 of 50 is 58 %, where 29 / 50 * 100 falls
    // just short of 58.
    const double percent = std::floor(completed * 100.0 / exercises);
    return percent >= 100 ? 100 : int(percent);
}

int lessonOfKey(QStringView key, int lessonCount) {
    static const QLatin1String prefix("lesson");
    if (!key.startsWith(prefix, Qt::CaseInsensitive)) return 0;
    const QStringView digits = key.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 5 || digits.front() == QLatin1Char('0')) return 0;
    int n = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return n <= lessonCount ? n : 0;
}

namespace {

// Every player of the text; with `only`, the first block of that name alone, with its lines.
QVector<ProfilePlayer> readPlayers(const QString& text, const ProfileReading& reading, const QString* only) {
    QVector<ProfilePlayer> players;
    QSet<QString> listed;
    ProfilePlayer current;
    qsizetype blockStart = -1;
    bool named = false;
    // Ends the open block before blockEnd; true when it is the one player asked for.
    auto close = [&](qsizetype blockEnd) {
        bool found = false;
        if (named && only) {
            found = current.name == *only;
            if (found) players.append(std::move(current));
        } else if (named) {
            if (!listed.contains(current.name)) {
                if (reading.keepBlocks) current.block = text.mid(blockStart, blockEnd - blockStart);
                listed.insert(current.name);
                players.append(std::move(current));
            }
        }
        current = ProfilePlayer();
        blockStart = -1;
        named = false;
        return found;
    };
    const QStringView all(text);
    const QLatin1String lineEnd("\r\n");
    qsizetype start = 0;
    // Lines are looked at in place: a long text is never copied line by line.
    for (qsizetype end; (end = all.indexOf(lineEnd, start)) >= 0; start = end + 2) {
        const QStringView line = all.mid(start, end - start);
        if (isBeginLine(line)) {
            // A block whose "end" was lost ends where the next one begins.
            if (blockStart >= 0 && close(start)) return players;
            blockStart = start;
            continue;
        }
        if (blockStart < 0) continue;
        if (isEndLine(line)) {
            if (close(end + 2)) return players;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QStringView key = line.left(eq);
        const QStringView value = line.mid(eq + 1);
        if (only) current.lines.append({key.toString(), value.toString()});
        if (isKey(key, "name")) {
            if (!named) {
                current.name = value.toString();
                named = true;
            }
        } else if (isKey(key, "password")) {
            if (!current.hasPassword) {
                current.hasPassword = true;
                current.password = value.toString();
            }
        } else if (const int lesson = lessonOfKey(key, reading.lessonCount); lesson > 0) {
            const int endLevel = reading.endLevels ? reading.endLevels[lesson] : 0;
            current.lessons.insert(lesson, readLessonRecord(value.toString(), endLevel));
        }
    }
    // ... or with the text's last whole line.
    if (blockStart >= 0) close(start);
    return players;
}

} // namespace

QVector<ProfilePlayer> readProfilePlayers(const QString& text, const ProfileReading& reading) {
    return readPlayers(text, reading, nullptr);
}

std::optional<ProfilePlayer> readProfilePlayer(const QString& text, const QString& name, const ProfileReading& reading) {
    QVector<ProfilePlayer> found = readPlayers(text, reading, &name);
    if (found.isEmpty()) return std::nullopt;
    return std::move(found.front());
}

} // namespace common
