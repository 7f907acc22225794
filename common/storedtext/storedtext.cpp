/*
 * Implements the stored-text files and the plain-text key=value grammar declared in storedtext.h.
 * Every write goes through writeFileAtomic, which fills a locked, hidden temporary beside the
 * target, syncs it, renames it over the target and calls the optional probe at each step;
 * removeStaleTemporaries relies on that lock to tell abandoned temporaries from live ones. Every
 * read goes through readJoined, which joins the file's items with joinFileItems; readStoredText
 * then decodes the joined text, while ReadTextFile returns it as it stands. On the grammar side,
 * each CR LF line is classified once by classify, so SplitKeyValue, isBeginLine/isEndLine and
 * ExtractBlockFrom agree on what a begin, end or key=value line is.
 */
#include "storedtext.h"

#include "profilereader.h"

#include "platform/vexel/vexel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringView>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {
namespace {

// Reads errno at the moment of the call, so callers must call it before any later close or unlink
// that could change errno; the failure paths below take it first for that reason.
QString errnoText(const char* step) {
    return QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" while ") + QLatin1String(step);
}

// Loops because write may accept fewer bytes than it was asked to write. An interrupted write
// (EINTR) is retried; any other error stops the loop with false. A size of 0 writes nothing and
// returns true.
bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// What SplitKeyValue would call the line, without copying it.
enum class LineKind { Begin, End, KeyValue, Other };

// The "=" test comes first, so "begin=end" and "name=begin" are key=value lines and never block
// lines. Without "=", any line that contains "begin" in any letter case opens a block ("xbeginx"
// does). Only a line of exactly three characters that equals "end" closes one ("ends" does not).
// key and value, when given, are views into line's text.
LineKind classify(QStringView line, QStringView* key = nullptr, QStringView* value = nullptr) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0) {
        if (key) *key = line.left(eq);
        if (value) *value = line.mid(eq + 1);
        return LineKind::KeyValue;
    }
    if (line.contains(QLatin1String("begin"), Qt::CaseInsensitive)) return LineKind::Begin;
    if (line.size() == 3 && line.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) return LineKind::End;
    return LineKind::Other;
}

} // namespace

// ---- Files -------------------------------------------------------------------------------

namespace {
// Held in an atomic so that setAtomicWriteProbe may swap it while another thread is inside
// writeFileAtomic; null means there is no probe.
std::atomic<AtomicWriteProbe> atomicWriteProbe{nullptr};

// Loads the pointer once and calls that copy, so a probe that is cleared in between is never
// called through null.
void reached(const QString& path, AtomicWriteStep step) {
    if (const AtomicWriteProbe probe = atomicWriteProbe.load()) probe(path, step);
}
} // namespace

// Returns the previous probe so a caller can put it back after use.
AtomicWriteProbe setAtomicWriteProbe(AtomicWriteProbe probe) { return atomicWriteProbe.exchange(probe); }

// After the temporary exists, every failure closes and unlinks it, so the target keeps its old
// bytes and no temporary is left behind. The folder sync after the rename is the only step whose
// failure is ignored.
bool writeFileAtomic(const QString& path, const QByteArray& data, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QFileInfo target(path);
    // Replace what a link points at, not the link.
    if (target.isSymLink()) target = QFileInfo(target.symLinkTarget());
    const QString finalPath = target.absoluteFilePath();
    const QByteArray finalName = QFile::encodeName(finalPath);
    const QString folder = target.absolutePath();

    // When a file already exists, its mode is kept so it can be copied onto the temporary. A
    // folder at the path is refused before anything is created.
    struct stat old {};
    const bool hadFile = ::stat(finalName.constData(), &old) == 0;
    if (hadFile && S_ISDIR(old.st_mode)) return fail(QStringLiteral("%1 is a folder").arg(finalPath));

    QByteArray tempName;
    int fd = -1;
    // Up to 16 random names are tried. With O_EXCL, open fails with EEXIST when a name is taken,
    // and the loop moves on to the next try; any other error ends the write. For a target
    // "Tonvale.txt" the name is ".Tonvale.txt.tmp-" followed by 8 hex digits, zero-padded: the
    // form that isAtomicTemporaryName recognises.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Joined, not formatted: the folder and file names may themselves hold "%1".
        tempName = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".tmp-") +
                                     QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                              QLatin1Char('0')));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errnoText("creating a temporary file"));
    }
    if (fd < 0) return fail(QStringLiteral("no free temporary file name"));
    // Held until the file is closed (or the writer dies), so that removeStaleTemporaries
    // never takes a temporary that is being written.
    ::flock(fd, LOCK_EX | LOCK_NB);
    reached(finalPath, AtomicWriteStep::TemporaryOpened);

    auto abandon = [&](const char* step) {
        const QString why = errnoText(step);
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(why);
    };
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so the renamed file keeps the old permissions.
    if (hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon("keeping the permissions");
    if (!writeAll(fd, data.constData(), data.size())) return abandon("writing");
    reached(finalPath, AtomicWriteStep::DataWritten);
    // The data is synced before the rename, so after a crash the name never points at an empty or
    // partly written file.
    if (::fsync(fd) != 0) return abandon("syncing");
    // A failing close can report a write error that surfaced late, so it counts as a failed save,
    // and the temporary is removed.
    if (::close(fd) != 0) {
        const QString why = errnoText("closing");
        ::unlink(tempName.constData());
        return fail(why);
    }
    reached(finalPath, AtomicWriteStep::DataSynced);
    // A rename within one folder replaces the target in a single step, so a reader opens either
    // the old file or the new one.
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        const QString why = errnoText("replacing the file");
        ::unlink(tempName.constData());
        return fail(why);
    }
    reached(finalPath, AtomicWriteStep::Renamed);
    // Make the rename itself durable; the new file is already in place, so a folder that
    // cannot be synced is not a failed save.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Accepts only the shape that writeFileAtomic creates: a leading ".", at least one name character,
// ".tmp-", then exactly 8 digits 0-9 or a-f at the end. The shortest match has 1+1+5+8 = 15
// characters, for example ".a.tmp-0123abcd". An uppercase digit or a shorter suffix is rejected,
// so other hidden files are left alone.
bool isAtomicTemporaryName(const QString& fileName) {
    static const QLatin1String tag(".tmp-");
    const qsizetype n = fileName.size();
    if (n < 1 + 1 + tag.size() + 8 || !fileName.startsWith(QLatin1Char('.'))) return false;
    if (QStringView(fileName).mid(n - 8 - tag.size(), tag.size()) != tag) return false;
    for (qsizetype i = n - 8; i < n; ++i) {
        const QChar c = fileName[i];
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// Lists regular files, hidden ones included, and skips links. Each candidate is opened without
// following links and is unlinked only if a non-blocking exclusive flock succeeds, which means no
// live writer holds it. A file that cannot be opened or is still locked is skipped and not
// counted.
int removeStaleTemporaries(const QString& folder) {
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isAtomicTemporaryName(name)) continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A writer that is alive holds its temporary locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

// Bytes map one-to-one to Latin-1 characters. Leading blanks are skipped. A quoted item adds
// everything up to the next quote, commas and line ends included. An unquoted item runs to the
// next comma or line end and loses its trailing blanks. Empty items add nothing, so blank lines
// vanish. Example: "  ab  ,\t cd  \r\n" gives "ab" and "cd", joined as "abcd".
QString joinFileItems(const QByteArray& bytes, bool* complete) {
    if (complete) *complete = true;
    const QString s = QString::fromLatin1(bytes);
    const qsizetype n = s.size();
    auto isLineEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    auto isDelimiter = [&](QChar c) { return c == QLatin1Char(',') || isLineEnd(c); };
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    QString out;
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isBlank(s[i])) ++i;
        if (i >= n) break;
        if (s[i] == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {  // an unterminated quote runs to the end of the file
                out += QStringView(s).mid(i + 1);
                if (complete) *complete = false;
                break;
            }
            out += QStringView(s).mid(i + 1, close - i - 1);
            i = close + 1;
            while (i < n && !isDelimiter(s[i])) ++i;  // anything after the closing quote
        } else {
            qsizetype j = i;
            while (j < n && !isDelimiter(s[j])) ++j;
            qsizetype e = j;
            while (e > i && isBlank(s[e - 1])) --e;
            out += QStringView(s).mid(i, e - i);
            i = j;
        }
        // A CR LF pair is stepped over as one delimiter; a lone CR, a lone LF or a comma counts as
        // one delimiter too.
        if (i < n) {
            if (s[i] == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n')) ++i;
            ++i;
        }
    }
    return out;
}

namespace {
// Tells a missing path apart from a folder, a file that will not open and a read error. An
// unclosed quote is reported as Undecodable, the status the callers use for a file cut short;
// joined is still filled in that case.
StoredTextStatus readJoined(const QString& path, QString& joined) {
    QFileInfo info(path);
    if (!info.exists()) return StoredTextStatus::Missing;
    QFile f(path);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) return StoredTextStatus::Unreadable;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return StoredTextStatus::Unreadable;
    bool complete = true;
    joined = joinFileItems(bytes, &complete);
    return complete ? StoredTextStatus::Ok : StoredTextStatus::Undecodable;
}
} // namespace

// text is assigned only after decoding succeeds, so every status other than Ok leaves the caller's
// text as it was.
StoredTextStatus readStoredText(const QString& path, QString& text) {
    QString joined;
    const StoredTextStatus read = readJoined(path, joined);
    if (read != StoredTextStatus::Ok) return read;
    bool ok = false;
    QString plain = platform::Vexel::DecodeText(joined, platform::kStoredTextKey, &ok);
    if (!ok) return StoredTextStatus::Undecodable;
    text = plain;
    return StoredTextStatus::Ok;
}

bool LoadStoredText(const QString& path, QString& text) {
    return readStoredText(path, text) == StoredTextStatus::Ok;
}

// The record has the same shape that WriteTextFile writes: a quote, the encoded text, a quote and
// CR LF. The 4 reserved bytes cover the two quotes and the line end. joinFileItems reads the
// record back as one quoted item.
bool SaveStoredText(const QString& path, const QString& text, QString* error) {
    // Encoded before the file is touched.
    const QString stored = platform::Vexel::EncodeText(text, platform::kStoredTextKey);
    QByteArray record;
    record.reserve(stored.size() + 4);
    record += '"';
    record += stored.toLatin1();
    record += "\"\r\n";
    return writeFileAtomic(path, record, error);
}

// Both call classify without key or value outputs, so they follow exactly the rules that
// SplitKeyValue and ExtractBlockFrom use.
bool isBeginLine(QStringView line) { return classify(line) == LineKind::Begin; }
bool isEndLine(QStringView line) { return classify(line) == LineKind::End; }

// Returns the joined text without decoding it; on any status other than Ok, text is left
// unchanged.
bool ReadTextFile(const QString& path, QString& text) {
    QString joined;
    if (readJoined(path, joined) != StoredTextStatus::Ok) return false;
    text = joined;
    return true;
}

bool WriteTextFile(const QString& path, const QString& text) {
    // Single-byte text, as ReadTextFile reads it back.
    QByteArray record;
    record.reserve(text.size() + 4);
    record += '"';
    record += text.toLatin1();
    record += "\"\r\n";
    return writeFileAtomic(path, record);
}

// ---- Plain-text grammar ------------------------------------------------------------------

bool isKey(QStringView key, const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }
// The whole key is compared without regard to letter case, so "NAME" matches "name" but "names"
// and "nickname" do not.
bool isKey(QStringView key, QStringView name) { return key.compare(name, Qt::CaseInsensitive) == 0; }

// Scans the CR LF lines once. blockStart holds the 0-based start of the current block, or -1 when
// outside a block or when the block began before from. A block is cut when its end line, the next
// begin line or the end of the text arrives after a match. Example: "begin\r\nname=Ann\r\nend\r\n"
// searched for "name=Ann" gives start 1 and length 7+10+5 = 22.
QString ExtractBlockFrom(qint32 from, qint32& start, qint32& length, const QString& text,
                         const QString& search) {
    start = -1;
    length = 0;
    // A search without "=" must equal a whole line, compared without regard to case. With "=", the
    // key is compared without regard to case and the value must match exactly.
    const qsizetype eq = search.indexOf(QLatin1Char('='));
    const QStringView searchKey = eq >= 0 ? QStringView(search).left(eq) : QStringView(search);
    const QStringView searchValue = eq >= 0 ? QStringView(search).mid(eq + 1) : QStringView();
    // Whether the line decides the block (the block's first line of the search's key), and
    // whether it then names the one searched for.
    bool keySeen = false;
    // Without "=", a line decides only when it matches, so any whole line of the block can name
    // it. With "=", the first line carrying the search's key decides, whether or not its value
    // matches.
    auto decide = [&](QStringView line, bool& found) {
        if (eq < 0) {
            found = line.compare(searchKey, Qt::CaseInsensitive) == 0;
            return found;
        }
        QStringView key, value;
        if (classify(line, &key, &value) != LineKind::KeyValue || !isKey(key, searchKey)) return false;
        found = value == searchValue;
        return true;
    };

    const QStringView all(text);
    // from is 1-based, and firstAllowed is the 0-based index of the first line start that may open
    // a block. From the end of a previous block: a first block of 34 characters found at start 1
    // gives from 35 and firstAllowed 34, the start of the next line.
    const qsizetype firstAllowed = from > 1 ? from - 1 : 0;
    qsizetype blockStart = -1;
    bool found = false;
    // start is reported 1-based. blockEnd is the index just past the last character taken, so
    // length counts everything from the begin line up to that point.
    auto cut = [&](qsizetype blockEnd) {
        start = static_cast<qint32>(blockStart + 1);
        length = static_cast<qint32>(blockEnd - blockStart);
        return text.mid(blockStart, length);
    };
    qsizetype lineStart = 0;
    // Only whole lines count, each ended by CR LF.
    for (qsizetype lineEnd; (lineEnd = all.indexOf(CRLF, lineStart)) >= 0; lineStart = lineEnd + 2) {
        const QStringView line = all.mid(lineStart, lineEnd - lineStart);
        switch (classify(line)) {
        case LineKind::Begin:
            // A block whose "end" was lost ends where the next one begins.
            if (blockStart >= 0 && found) return cut(lineStart);
            // A begin line before firstAllowed still resets the state but leaves blockStart at -1,
            // so none of that block's lines can produce a match.
            blockStart = lineStart >= firstAllowed ? lineStart : -1;
            found = keySeen = false;
            break;
        case LineKind::End:
            // An end line that closes a matching block is included together with its CR LF. An end
            // line after a block that did not match simply discards that block.
            if (blockStart >= 0 && found) return cut(lineEnd + 2);
            blockStart = -1;
            found = keySeen = false;
            break;
        default:
            // Once keySeen is set, later lines of the block no longer decide, so a second name
            // line in a block names no one.
            if (blockStart >= 0 && !keySeen) keySeen = decide(line, found);
            break;
        }
    }
    // ... or with the text's last whole line.
    if (blockStart >= 0 && found) return cut(lineStart);
    // Nothing was found: start -1 and length 0, as set at the top.
    return QString();
}

QString ExtractBlock(qint32& start, qint32& length, const QString& text, const QString& search) {
    return ExtractBlockFrom(1, start, length, text, search);
}

// Both outputs are cleared first, so an Other line, including an empty one, returns an empty key
// and an empty value. Block lines return lower-case keys whatever their case in the text.
void SplitKeyValue(const QString& line, QString& key, QString& value) {
    QStringView k, v;
    key.clear();
    value.clear();
    switch (classify(line, &k, &v)) {
    case LineKind::KeyValue:
        key = k.toString();
        value = v.toString();
        break;
    case LineKind::Begin: key = QStringLiteral("begin"); break;
    case LineKind::End: key = QStringLiteral("end"); break;
    case LineKind::Other: break;
    }
}

// Unless text is empty, items becomes a single empty string, so real lines start at index 1. The
// position advances by the token's length plus the delimiter's length; an empty delimiter takes
// the whole text in one step.
void SplitToArray(const QString& text, QStringList& items, const QString& delimiter) {
    if (text.isEmpty()) return;
    items = QStringList{QString()};
    qint32 position = 0;
    while (position < text.size()) {
        const QString token = platform::Vexel::NextToken(position, text, delimiter);
        if (delimiter.isEmpty()) {
            position = static_cast<qint32>(text.size());
        } else {
            position += static_cast<qint32>(token.size() + delimiter.size());
        }
        // Blank and empty lines are skipped; the split goes on to the end of the text.
        if (!token.trimmed().isEmpty()) items.append(token);
    }
}

// Reads blanks, one optional sign, then digits; any other character ends the number, and no digits
// give 0. The running value is capped at 100000 so that a long digit string cannot overflow, and
// the signed result is then held to -32768..32767. Examples: "99999" gives 32767; " -40000x" gives
// -32768.
int leadingWholeNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long v = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        if (v > 100000) v = 100000;  // far past the 16-bit range; stop growing
    }
    if (negative) v = -v;
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return static_cast<int>(v);
}

void ParseScoreRecord(LessonProgressTable& table, qint16 lesson, qint16 exerciseCount,
                      const QString& record, qint16& level) {
    // A lesson outside 0..7 returns before the table or level is touched, which also keeps the
    // indexes within the arrays of 8. Lesson 0 reads with end level 0, which bounds only the lower
    // end.
    if (lesson < 0 || lesson > 7) return;
    // The class server reads the record with the same reader, so the teacher stores what the
    // student sees.
    const LessonFigures f = readLessonRecord(record, kLessonEndLevels[lesson]);
    level = static_cast<qint16>(f.level);
    // The shown level is the internal level minus one: for "L3S85M2Q4" in lesson 1 with 9
    // exercises, row 1 shows "2", row 3 "85%", row 4 "4", and row 2 shows 2 of 9 rounded down,
    // "22%".
    table.LessonProgress[1][lesson] = QString::number(f.level - 1);
    table.AverageScore[lesson] = f.average;
    table.LessonProgress[3][lesson] = QString::number(f.average) + QLatin1Char('%');
    table.CompletedLevel[lesson] = f.completed;
    table.LessonProgress[2][lesson] = QString::number(completedPercent(f.completed, exerciseCount)) + QLatin1Char('%');
    table.AttemptCount[lesson] = f.attempts;
    table.LessonProgress[4][lesson] = QString::number(f.attempts);
}

} // namespace common
