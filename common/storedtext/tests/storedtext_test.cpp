/*
 * Tests the stored-text layer: joining file items, atomic writes and reading back through the
 * Vexel transform, the block and key=value grammar, the profile reader, line splitting,
 * lesson-record parsing and GetValue. Helpers build CR LF texts and encoded records, so most tests
 * are tables checked in a loop that prints the failing input. The file tests work in a
 * QTemporaryDir and check the folder listing, hidden files included, so a leftover temporary would
 * fail them. The failed-write test lowers the process file-size limit and restores it, together
 * with the SIGXFSZ handler, before any expectation is checked.
 */
#include "common/storedtext/storedtext.h"
#include "common/storedtext/getvalue.h"
#include "common/storedtext/profilereader.h"
#include "platform/vexel/vexel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace common;

namespace {

// A file that cannot be opened reads as "<missing>", which no expected content here equals, so a
// missing file is never mistaken for an empty one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

// An ASSERT in a void helper returns only from the helper; the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every line, the last one included, gets its CR LF, so each line is whole as ExtractBlock and the
// profile reader require. UTF-8 lets literals such as "Zoë" pass through.
QString lines(std::initializer_list<const char*> ls) {
    QString out;
    for (const char* l : ls) out += QString::fromUtf8(l) + CRLF;
    return out;
}

// Builds the same quoted record that SaveStoredText writes, so tests can create records and then
// damage them.
QByteArray storedRecord(const QString& plain) {
    return '"' + platform::Vexel::EncodeText(plain, platform::kStoredTextKey).toLatin1() + "\"\r\n";
}

// Lists hidden files too, sorted by name, so a ".name.tmp-" temporary left behind would appear;
// "." and ".." are kept out.
QStringList filesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(FileItems, JoinQuotedAndUnquotedItems) {
    struct Case { QByteArray file; QString joined; };
    // Each case must join to the text shown and report complete. "\"ab\"xy,\"cd\"" shows that
    // characters after a closing quote are dropped up to the comma, and "ab\ncd\rEF" that a lone
    // LF or CR also separates items.
    const Case cases[] = {
        {"\"abc\"\r\n", "abc"},
        {"\"ab\"\r\n\"cd\"\r\n", "abcd"},
        {"ab,cd", "abcd"},
        {"  ab  ,\t cd  \r\n", "abcd"},
        {"\"a, b c\"\r\n", "a, b c"},
        {"\"ab\"xy,\"cd\"", "abcd"},
        {"ab\ncd\rEF", "abcdEF"},
        {"", ""},
        {"\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        bool complete = false;
        EXPECT_EQ(joinFileItems(c.file, &complete), c.joined) << c.file.toStdString();
        EXPECT_TRUE(complete);
    }
    bool complete = true;
    // A quote that is never closed yields the rest of the file and sets complete to false.
    EXPECT_EQ(joinFileItems("\"open to the end", &complete), "open to the end");
    EXPECT_FALSE(complete);
}

TEST(FileItems, BlockLinesHaveNoEqualsSign) {
    // A line with "=" is never a block line, even when it says begin or end. "begin" may stand
    // anywhere in a line, but "end" must be the whole three-character line.
    EXPECT_TRUE(isBeginLine(u"begin"));
    EXPECT_TRUE(isBeginLine(u"xbeginx"));
    EXPECT_FALSE(isBeginLine(u"begin=end"));
    EXPECT_TRUE(isEndLine(u"END"));
    EXPECT_FALSE(isEndLine(u"ends"));
    EXPECT_FALSE(isEndLine(u"end="));
}

TEST(StoredTextFile, SaveWritesOneQuotedRecordAndLoadReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tonvale.txt");
    // The password holds a double quote and a comma, yet the file must contain exactly the two
    // enclosing quotes and one line end, so the encoded text must contain neither.
    const QString plain = lines({"begin", "name=Zoë", "password=a \"b\", c", "end"});
    ASSERT_TRUE(SaveStoredText(path, plain));
    const QByteArray bytes = readBytes(path);
    ASSERT_TRUE(bytes.startsWith('"'));
    ASSERT_TRUE(bytes.endsWith("\"\r\n"));
    EXPECT_EQ(bytes.count('"'), 2);
    EXPECT_EQ(bytes.count('\n'), 1);
    QString stored;
    ASSERT_TRUE(ReadTextFile(path, stored));
    // ReadTextFile gives the bytes between the opening quote and the closing quote with its CR LF,
    // that is, everything except the first byte and the last three.
    EXPECT_EQ(stored.toLatin1(), bytes.mid(1, bytes.size() - 4));
    QString back;
    ASSERT_TRUE(LoadStoredText(path, back));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(filesIn(dir), QStringList{"Tonvale.txt"});  // no temporary left behind
}

TEST(StoredTextFile, EmptyTextAndEmptyFileReadAsEmpty) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.txt");
    // An empty text saves as two quotes and CR LF. A zero-byte file has no items and also reads as
    // Ok and empty; "before" is overwritten, so Ok always assigns the text.
    ASSERT_TRUE(SaveStoredText(saved, QString()));
    EXPECT_EQ(readBytes(saved), QByteArray("\"\"\r\n"));
    const QString empty = dir.filePath("empty.txt");
    writeBytes(empty, QByteArray());
    for (const QString& path : {saved, empty}) {
        QString text = "before";
        EXPECT_EQ(readStoredText(path, text), StoredTextStatus::Ok);
        EXPECT_EQ(text, QString());
    }
}

TEST(StoredTextFile, FailedReadsLeaveTheTextAlone) {
    QTemporaryDir dir;
    // plain.txt is a quoted record whose text was never encoded, so decoding must refuse it.
    // cut.txt and unclosed.txt end inside the quote, and quote.txt is a lone quote.
    const QString good = lines({"begin", "name=Ann", "end"});
    const QByteArray record = storedRecord(good);
    writeBytes(dir.filePath("plain.txt"), "\"" + good.toUtf8() + "\"\r\n");
    writeBytes(dir.filePath("cut.txt"), record.left(record.size() / 2));
    writeBytes(dir.filePath("unclosed.txt"), record.left(record.size() - 3));  // whole text, no closing quote
    writeBytes(dir.filePath("quote.txt"), "\"");
    QByteArray altered = record;
    // One byte of the encoded record is changed (an A becomes a B, anything else becomes an A);
    // the read must then report Undecodable.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    writeBytes(dir.filePath("altered.txt"), altered);
    QDir(dir.path()).mkdir("folder.txt");

    struct Case { QString name; StoredTextStatus status; };
    const Case cases[] = {
        {"missing.txt", StoredTextStatus::Missing},
        {"folder.txt", StoredTextStatus::Unreadable},
        {"plain.txt", StoredTextStatus::Undecodable},
        {"cut.txt", StoredTextStatus::Undecodable},
        {"unclosed.txt", StoredTextStatus::Undecodable},
        {"quote.txt", StoredTextStatus::Undecodable},
        {"altered.txt", StoredTextStatus::Undecodable},
    };
    // Every failed read, through either readStoredText or LoadStoredText, must leave "kept" in
    // place.
    for (const Case& c : cases) {
        QString text = "kept";
        EXPECT_EQ(readStoredText(dir.filePath(c.name), text), c.status) << c.name.toStdString();
        EXPECT_EQ(text, "kept");
        EXPECT_FALSE(LoadStoredText(dir.filePath(c.name), text));
        EXPECT_EQ(text, "kept");
    }
    // ReadTextFile fails on the same missing and unclosed files without decoding anything, and
    // also leaves its text alone.
    QString raw = "kept";
    EXPECT_FALSE(ReadTextFile(dir.filePath("missing.txt"), raw));
    EXPECT_FALSE(ReadTextFile(dir.filePath("unclosed.txt"), raw));
    EXPECT_EQ(raw, "kept");
}

TEST(StoredTextFile, AFailedWriteKeepsTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tonvale.txt");
    const QString old = lines({"begin", "name=Ann", "end"});
    ASSERT_TRUE(SaveStoredText(path, old));
    const QByteArray before = readBytes(path);

    // The disk "fills up" part-way through the new file.
    struct rlimit saved {};
    // Only the soft limit is lowered, to 100 bytes past the old file's size. SIGXFSZ is ignored,
    // so an over-long write fails with an error instead of ending the process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    const QString big = QString(5000, QChar('x'));
    const bool written = writeFileAtomic(path, storedRecord(big), &why);
    const bool savedBig = SaveStoredText(path, big);
    // The limit and the handler are restored before any expectation runs, so a failure cannot
    // leave later tests with the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // Both the bare writeFileAtomic and SaveStoredText must fail with a reason, the old bytes must
    // stay, and no temporary may remain.
    EXPECT_FALSE(written);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(savedBig);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(filesIn(dir), QStringList{"Tonvale.txt"});

    // A folder that cannot hold the file, and a folder standing where the file should be.
    EXPECT_FALSE(SaveStoredText(dir.filePath("Tonvale.txt/inside.txt"), old));
    QDir(dir.path()).mkdir("taken");
    // A folder standing at the target is refused by the stat check before anything is created, so
    // it must still be a folder afterwards.
    EXPECT_FALSE(SaveStoredText(dir.filePath("taken"), old));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
}

TEST(StoredTextFile, AtomicWriteKeepsPermissionsAndFollowsLinks) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.cfg");
    // Writing through link.cfg must replace real.cfg's contents and keep the link. The owner-only
    // permissions must survive because the old mode is copied onto the temporary before the
    // rename.
    ASSERT_TRUE(writeFileAtomic(real, "one"));
    QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::link(real, dir.filePath("link.cfg")));
    ASSERT_TRUE(writeFileAtomic(dir.filePath("link.cfg"), "two"));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.cfg")).isSymLink());
    EXPECT_EQ(readBytes(real), QByteArray("two"));
    EXPECT_EQ(QFile::permissions(real),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST(StoredTextFile, PercentSignsInThePathAreJustCharacters) {
    // A folder or file chosen by the user may hold "%1" and the like.
    QTemporaryDir dir;
    // The folder and file names hold "%1" and "%2". Every save must land under its own name, the
    // folder must end with exactly those three files, and the outer folder must hold no file at
    // all, neither a stray file nor a temporary.
    ASSERT_TRUE(QDir(dir.path()).mkdir("50%1 off"));
    const QString folder = dir.filePath("50%1 off");
    const QString plain = lines({"begin", "name=Ann", "end"});
    for (const QString& name : {QString("export %2.txt"), QString("%1.txt"), QString("plain.txt")}) {
        const QString path = folder + "/" + name;
        ASSERT_TRUE(SaveStoredText(path, plain)) << name.toStdString();
        QString back;
        ASSERT_TRUE(LoadStoredText(path, back)) << name.toStdString();
        EXPECT_EQ(back, plain);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"%1.txt", "export %2.txt", "plain.txt"}));
    EXPECT_EQ(filesIn(dir), QStringList());
}

TEST(SplitKeyValue, KeysAndValues) {
    struct Case { QString line; QString key; QString value; };
    // Splits at the first "=" only, so "a=b=c" gives the value "b=c". "name=begin" stays a
    // key=value line. key and value start as "old" to show that both outputs are always cleared.
    const Case cases[] = {
        {"name=Bob", "name", "Bob"},
        {"a=b=c", "a", "b=c"},
        {"=x", "", "x"},
        {"name=", "name", ""},
        {"begin", "begin", ""},
        {"xbeginx", "begin", ""},
        {"BEGIN", "begin", ""},
        {"end", "end", ""},
        {"END", "end", ""},
        {"ends", "", ""},
        {"", "", ""},
        {"name=begin", "name", "begin"},
    };
    for (const Case& c : cases) {
        QString key = "old", value = "old";
        SplitKeyValue(c.line, key, value);
        EXPECT_EQ(key, c.key) << c.line.toStdString();
        EXPECT_EQ(value, c.value) << c.line.toStdString();
    }
}

TEST(ExtractBlock, FindsTheWholeNameLineInsideABlock) {
    const QString ann = lines({"begin", "name=Ann", "password=a", "end"});
    const QString anna = lines({"begin", "name=Anna", "password=b", "end"});
    const QString lowerAnn = lines({"begin", "name=ann", "password=c", "end"});
    const QString bob = lines({"begin", "name=Bob", "upper=89", "end"});
    const QString nick = lines({"begin", "nickname=Bob", "name=Rob", "end"});
    const QString shout = lines({"begin", "NAME=Bob", "end"});
    struct Case { QString text; QString search; QString block; qint32 start; };
    // Each case gives a text, a search, the expected block and its 1-based start. The key matches
    // in any case, the value exactly. "nickname=Bob" is another key. A final "end" or
    // "password=cut" without CR LF is not a whole line, so the block runs through the last whole
    // line before it. A password line before the name line does not stop the name line from naming
    // the block.
    const Case cases[] = {
        {ann + bob, "name=Bob", bob, qint32(ann.size() + 1)},
        {ann + bob, "NAME=Bob", bob, qint32(ann.size() + 1)},       // the key in any case
        {shout, "name=Bob", shout, 1},
        {ann + bob, "name=bob", "", -1},                            // the name exactly
        {ann + bob, "name=Zed", "", -1},
        {anna + ann, "name=Ann", ann, qint32(anna.size() + 1)},     // never a prefix
        {anna, "name=Ann", "", -1},
        {ann + lowerAnn, "name=ann", lowerAnn, qint32(ann.size() + 1)},
        {nick + bob, "name=Bob", bob, qint32(nick.size() + 1)},     // never inside another key
        {"name=Bob\r\n" + ann, "name=Bob", "", -1},                 // outside any block
        // A block without its "end" line runs to the next "begin", or through the last whole line.
        {lines({"begin", "name=Bob", "upper=89"}), "name=Bob", lines({"begin", "name=Bob", "upper=89"}), 1},
        {lines({"begin", "name=Bob"}) + "end", "name=Bob", lines({"begin", "name=Bob"}), 1},  // end without CR LF
        {lines({"begin", "name=Bob", "upper=89"}) + ann, "name=Bob", lines({"begin", "name=Bob", "upper=89"}), 1},
        {lines({"begin", "name=Bob", "upper=89"}) + ann, "name=Ann", ann, qint32(lines({"begin", "name=Bob", "upper=89"}).size() + 1)},
        {ann + lines({"begin", "name=Bob", "upper=89"}) + "password=cut", "name=Bob", lines({"begin", "name=Bob", "upper=89"}),
         qint32(ann.size() + 1)},
        {lines({"begin", "name=Ann", "password=a"}) + bob, "name=Bob", bob, qint32(lines({"begin", "name=Ann", "password=a"}).size() + 1)},
        {lines({"begin", "password=Bob", "name=Bob", "end"}), "name=Bob",
         lines({"begin", "password=Bob", "name=Bob", "end"}), 1},
        {"", "name=Bob", "", -1},
        // A block is its first name line's: a later name line names no one.
        {lines({"begin", "name=Ann", "name=Bob", "end"}) + bob, "name=Bob", bob,
         qint32(lines({"begin", "name=Ann", "name=Bob", "end"}).size() + 1)},
        {lines({"begin", "name=Ann", "name=Bob", "end"}), "name=Bob", "", -1},
        {lines({"begin", "name=Ann", "Name=Bob", "end"}), "name=Ann", lines({"begin", "name=Ann", "Name=Bob", "end"}), 1},
    };
    // Start and length begin at 99 so the test sees them set even when nothing is found; when a
    // block is found, it must be the text's slice at start-1 with that length.
    for (const Case& c : cases) {
        qint32 start = 99, length = 99;
        const QString block = ExtractBlock(start, length, c.text, c.search);
        EXPECT_EQ(block, c.block) << c.search.toStdString() << " in " << c.text.toStdString();
        EXPECT_EQ(start, c.start) << c.search.toStdString();
        EXPECT_EQ(length, c.block.size());
        if (start > 0) {
            EXPECT_EQ(c.text.mid(start - 1, length), block);
        }
    }
}

TEST(ExtractBlock, FromAPositionFindsTheNextBlockOfTheSameName) {
    const QString first = lines({"begin", "name=Ann", "password=1", "end"});
    const QString second = lines({"begin", "name=Ann", "password=2", "end"});
    const QString text = first + second;
    qint32 start = 0, length = 0;
    // Each block is 34 characters. The second search starts at 35, the start of the next line, and
    // must find the second block at 35; the third starts at 69, past every block, and finds
    // nothing.
    EXPECT_EQ(ExtractBlockFrom(1, start, length, text, "name=Ann"), first);
    EXPECT_EQ(ExtractBlockFrom(start + length, start, length, text, "name=Ann"), second);
    EXPECT_EQ(start, first.size() + 1);
    EXPECT_EQ(ExtractBlockFrom(start + length, start, length, text, "name=Ann"), QString());
}

// The lines the reader gives a player: only those of the name's first block. A later block of
// the name, lines outside the blocks and a last line without its line end are no one's.
TEST(ProfileReader, APlayerIsTheFirstBlockOfTheNameAlone) {
    const QString ann = lines({"begin", "name=Ann", "password=a", "leeroy1=F3C63E0X4", "end"});
    const QString again = lines({"begin", "name=Ann", "password=b", "letqwf1=W1J76Y2R4", "lejlpo6=G1C10I3D9", "end"});
    const QString boUnended = lines({"begin", "name=Bo", "lesson3=L4S30M1Q1"});
    // Players are printed as "name lesson:level,average,completed,attempts" and joined by "|".
    // Ann's lesson 2 appears only in her later block, so it never shows. Bo has no end line, so he
    // runs through his last whole line, and the trailing "lesson4=L4S75" without its CR LF is
    // dropped.
    const struct { const char* what; QString text; const char* lessons; } cases[] = {
        {"a later block of the name", ann + again, "Ann 1:3,10,1,1"},
        {"lines outside the blocks", lines({"lejlpo6=G1C10I3D9"}) + ann + lines({"lesson3=L3S20M2Q2"}), "Ann 1:3,10,1,1"},
        {"a last line cut short", ann + boUnended + "lesson4=L4S75", "Ann 1:3,10,1,1|Bo 3:4,30,1,1"},
        {"a last block's end cut short", ann + boUnended + "end", "Ann 1:3,10,1,1|Bo 3:4,30,1,1"},
    };
    for (const auto& c : cases) {
        QStringList read;
        for (const ProfilePlayer& p : readProfilePlayers(c.text)) {
            QString player = p.name;
            for (auto it = p.lessons.cbegin(); it != p.lessons.cend(); ++it)
                player += QString(" %1:%2,%3,%4,%5").arg(it.key()).arg(it->level).arg(it->average).arg(it->completed)
                              .arg(it->attempts);
            read << player;
            // readProfilePlayer must find every listed name and give the same lesson numbers, so
            // both readers take the same block.
            const std::optional<ProfilePlayer> alone = readProfilePlayer(c.text, p.name);
            ASSERT_TRUE(alone.has_value()) << c.what;
            EXPECT_EQ(alone->lessons.keys(), p.lessons.keys()) << c.what;
        }
        EXPECT_EQ(read.join('|').toStdString(), c.lessons) << c.what;
    }
}

TEST(SplitToArray, NonBlankLinesToTheEnd) {
    struct Case { QString text; QStringList items; };
    // items must start with "" and then list each line that is not empty or blank, with its blanks
    // kept. The "stale" entries show that items is replaced; a text of one empty line leaves only
    // the leading "".
    const Case cases[] = {
        {"a\r\n\r\nb\r\n", {"", "a", "b"}},                // an empty line does not end the split
        {"a\r\n   \r\nb\r\n", {"", "a", "b"}},
        {"\r\n\r\na\r\n", {"", "a"}},
        {"  a \r\nb", {"", "  a ", "b"}},                   // kept as they stand; last line unended
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        QStringList items{"stale", "stale"};
        SplitToArray(c.text, items, CRLF);
        EXPECT_EQ(items, c.items) << c.text.toStdString();
    }
    QStringList untouched{"x", "y"};
    // An empty text returns before items is touched.
    SplitToArray(QString(), untouched, CRLF);
    EXPECT_EQ(untouched, (QStringList{"x", "y"}));
}

// A lesson record as the student program's lesson list shows it, and as the class server
// stores it: a level outside the lesson's levels is its first level, Completed is never over
// the whole nor under nothing.
TEST(ParseScoreRecord, FillsTheGridAndTheNumbers) {
    struct Case {
        QString record; qint16 lesson; qint16 count;
        qint16 level; QString f1, f2, f3, f4; int average, completed, attempts;
    };
    // Row 1 is the level minus one. Row 2 is completed of count, rounded down: 2 of 9 is 22%, 3 of
    // 8 is 37%, 3 of 9 is 33%; 5 of 4 is held to 100%, -3 to 0%, and a count of 0 gives 0%. The
    // average is shown as read, even -5%. Levels outside 2..end level read as 2: L1 is below, L15
    // is past lesson 2's 14, L99999 is past lesson 7's.
    const Case cases[] = {
        {"L3S85M2Q4", 1, 9, 3, "2", "22%", "85%", "4", 85, 2, 4},
        {"L1S100M0Q0", 1, 9, 2, "1", "0%", "100%", "0", 100, 0, 0},    // below the first level
        {"L13S70M13Q20", 2, 13, 13, "12", "100%", "70%", "20", 70, 13, 20},
        {"L15S90M14Q3", 2, 13, 2, "1", "100%", "90%", "3", 90, 14, 3},  // past lesson 2's last level
        {"L6S80M5Q3", 6, 4, 6, "5", "100%", "80%", "3", 80, 5, 3},      // lesson 6's last level: 5 of 4 done
        {"L3S80M-3Q1", 5, 6, 3, "2", "0%", "80%", "1", 80, -3, 1},      // fewer than none done
        {"L4S-5M3Q1", 4, 8, 4, "3", "37%", "-5%", "1", -5, 3, 1},
        {"l4s75m3q6", 1, 9, 4, "3", "33%", "75%", "6", 75, 3, 6},       // letters in any case
        {"L2", 3, 12, 2, "1", "0%", "0%", "0", 0, 0, 0},                // missing letters read 0
        {"", 5, 6, 2, "1", "0%", "0%", "0", 0, 0, 0},
        {"L2S50M3Q1", 6, 0, 2, "1", "0%", "50%", "1", 50, 3, 1},        // no exercises: no division
        {"L99999S1M1Q1", 7, 12, 2, "1", "8%", "1%", "1", 1, 1, 1},
    };
    for (const Case& c : cases) {
        LessonProgressTable t;
        qint16 level = -7;
        ParseScoreRecord(t, c.lesson, c.count, c.record, level);
        EXPECT_EQ(level, c.level) << c.record.toStdString();
        EXPECT_EQ(t.LessonProgress[1][c.lesson], c.f1) << c.record.toStdString();
        EXPECT_EQ(t.LessonProgress[2][c.lesson], c.f2) << c.record.toStdString();
        EXPECT_EQ(t.LessonProgress[3][c.lesson], c.f3) << c.record.toStdString();
        EXPECT_EQ(t.LessonProgress[4][c.lesson], c.f4) << c.record.toStdString();
        EXPECT_EQ(t.AverageScore[c.lesson], c.average);
        EXPECT_EQ(t.CompletedLevel[c.lesson], c.completed);
        EXPECT_EQ(t.AttemptCount[c.lesson], c.attempts);
    }
    LessonProgressTable t;
    qint16 level = 5;
    // Lessons 8 and -1 lie outside 0..7, so level keeps its 5 and the table is not written.
    ParseScoreRecord(t, 8, 9, "L3S85M2Q4", level);
    ParseScoreRecord(t, -1, 9, "L3S85M2Q4", level);
    EXPECT_EQ(level, 5);
}

TEST(GetValue, TakesTheFirstLineOff) {
    // As these cases show, the key is everything before the first "=", even across a line end
    // ("begin\r\nname"), the value runs to the next CR LF, and the text keeps only what follows
    // that CR LF.
    const struct { const char* text; const char* value; const char* key; const char* rest; } cases[] = {
        {"a=1\r\nb=2", "1", "a", "b=2"},
        {"x=y", "y", "x", ""},
        {"a=b=c\r\nd=e\r\n", "b=c", "a", "d=e\r\n"},
        {"begin\r\nname=Ann\r\nend\r\n", "Ann", "begin\r\nname", "end\r\n"},
        {"=x\r\n", "x", "", ""},
        {"port=\r\n", "", "port", ""},
    };
    for (const auto& t : cases) {
        QString text = t.text, key = "unset";
        EXPECT_EQ(GetValue(text, key), t.value) << t.text;
        EXPECT_EQ(key, t.key) << t.text;
        EXPECT_EQ(text, t.rest) << t.text;
    }
    // With no "=" in the text, the value is empty and neither the key nor the text changes.
    for (const char* none : {"", "no equals\r\nhere"}) {
        QString text = none, key = "unset";
        EXPECT_EQ(GetValue(text, key), "");
        EXPECT_EQ(key, "unset");
        EXPECT_EQ(text, none);
    }
}

TEST(TextFile, WritesOneQuotedRecordThatReadsBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Server.cfg");
    // The bytes are compared with a fixed record, so any change to the quote or line-end framing
    // shows up here.
    ASSERT_TRUE(WriteTextFile(path, "port=2001\r\n"));
    EXPECT_EQ(readBytes(path), QByteArray::fromHex("22706F72743D323030310D0A220D0A"));
    const QString lines = "\r\n1\r\nClass 3,Beginner,1,2,5,\r\n";
    // A leading empty line, commas and line ends sit inside the quotes, so joinFileItems keeps
    // them and the text reads back exactly.
    ASSERT_TRUE(WriteTextFile(path, lines));
    QString back;
    ASSERT_TRUE(ReadTextFile(path, back));
    EXPECT_EQ(back, lines);
    // A folder in the way: false, nothing half written.
    EXPECT_FALSE(WriteTextFile(dir.path(), "x"));
    // Folders that do not exist make creating the temporary fail, so the write returns false
    // without leaving anything behind.
    EXPECT_FALSE(WriteTextFile(dir.filePath("no/such/folder/Report.cfg"), "x"));
}
