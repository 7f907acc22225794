/*
 * Fuzz tests push random bytes, truncated files and random profile-like texts through ProfileStore
 * reads, PlayerForm loads and saves, and check each outcome. The first test writes raw files and
 * checks that a failed read leaves the form empty, blocks saving and leaves the file's bytes
 * untouched. The second test checks that each player found by scanPlayers can be located by
 * ExtractBlock, that saving unchanged lists is lossless, and that a save touches only the chosen
 * player's block. Fixed seeds make every run repeatable, and forgetKept runs before each file so
 * earlier state does not leak.
 */
#include "testsupport.h"

#include "student/profile/playerdialog.h"

#include <random>

using namespace tonvale;
using namespace tonvale::testing;
using common::CRLF;

namespace {

// Profile-like plain text: real lines, near misses, blanks and junk in random order.
QString randomPlain(std::mt19937& r) {
    // The pieces mix valid keys, case variants, empty values, an overflowing lesson record, bare
    // separators, lone CR and LF, and non-ASCII text.
    static const char* pieces[] = {
        "begin", "end", "name=Ann", "name=Anna", "name=ann", "NAME=Bob", "name=", "password=x", "password=",
        "upper=89", "lower=abc", "practice=true", "interval=-4", "leerse0=J8S91W6F8", "lesson3=", "lesson7=LSMQ",
        "lesson2=L99999999999S-99999999M0Q", "=", "==", "", "   ", "xbeginx", "END", "ends", "\r", "\n", "é=ü",
        "begin=end", "name=begin", "lesson0=L1S1M1Q1",
    };
    // The crlf draw is 0 about one time in ten, so that piece is glued to the next one with no
    // CRLF, giving joined lines such as "beginname=Ann".
    std::uniform_int_distribution<int> count(0, 40), pick(0, int(std::size(pieces)) - 1), crlf(0, 9);
    QString text;
    for (int n = count(r); n > 0; --n) {
        text += QString::fromUtf8(pieces[pick(r)]);
        if (crlf(r) != 0) text += CRLF;
    }
    return text;
}

QByteArray randomBytes(std::mt19937& r) {
    std::uniform_int_distribution<int> length(0, 600), byte(0, 255), kind(0, 3);
    QByteArray b;
    const int n = length(r);
    // When k is 0 the bytes are raw. Otherwise they come from the base64-like set, and when k is 2
    // they are also wrapped in quotes with a trailing CRLF.
    const int k = kind(r);
    // Taking sizeof minus 1 drops the terminating NUL, so the modulo picks only the 66 printable
    // characters.
    static const char base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\"";
    for (int i = 0; i < n; ++i)
        b += k == 0 ? char(byte(r)) : base64[byte(r) % (sizeof base64 - 1)];
    if (k == 2) b = '"' + b + "\"\r\n";
    return b;
}

} // namespace

TEST_F(ProfileTest, RandomAndTruncatedFilesNeverCrashTheLoadPath) {
    std::mt19937 r(7);
    main_.visible = true;
    answerPasswords({});
    for (int i = 0; i < 300; ++i) {
        ProfileStore::forgetKept();  // each file is a program started anew
        const QByteArray bytes = randomBytes(r);
        putBytes(ProfileStore::profilePath(), bytes);
        const ProfileText read = ProfileStore::read();
        // A read of random bytes may report Ok only if it decodes to empty text. Any decoded
        // content is printed with the failing bytes.
        if (read.status == ProfileRead::Ok) {
            EXPECT_TRUE(read.text.isEmpty()) << "random bytes decoded: " << bytes.toStdString();
        }
        PlayerForm form;
        form.load();
        session().PlayerName = "Ann";
        const ProfileStore::SaveResult saved = ProfileStore::SaveProfile(session(), 0, 2);
        // After a failed read, a save must refuse with NotRead and leave the written bytes exactly
        // as they were.
        if (read.status == ProfileRead::Failed) {
            EXPECT_EQ(saved, ProfileStore::SaveResult::NotRead);
            EXPECT_EQ(fileBytes(ProfileStore::profilePath()), bytes);
        }
    }

    // Every cut of a real profile file.
    const QString plain = lines({"begin", "name=Ann", "password=Secret", "leerse0=J8S91W6F8", "end"}) +
                          lines({"begin", "name=Bob", "password=b", "end"});
    writeProfile(plain);
    const QByteArray whole = fileBytes(ProfileStore::profilePath());
    for (int n = 0; n < whole.size(); ++n) {
        ProfileStore::forgetKept();
        putBytes(ProfileStore::profilePath(), whole.left(n));
        const ProfileText read = ProfileStore::read();
        // A cut that drops at most the final two bytes must still read back the full text. Any
        // shorter non-empty cut must fail.
        const bool keepsClosingQuote = n >= whole.size() - 2;
        if (n == 0) {
            EXPECT_EQ(read.status, ProfileRead::Ok);  // an empty file is an empty profile
        } else if (keepsClosingQuote) {
            EXPECT_EQ(read.text, plain);
        } else {
            EXPECT_EQ(read.status, ProfileRead::Failed) << n;
        }
        PlayerForm form;
        form.load();
        if (read.status == ProfileRead::Failed) {
            EXPECT_TRUE(form.players.isEmpty());
            // When the read fails, SaveProfiles must return false and must not touch the truncated
            // file.
            EXPECT_FALSE(form.SaveProfiles());
            EXPECT_EQ(fileBytes(ProfileStore::profilePath()), whole.left(n));
        }
    }
}

TEST_F(ProfileTest, RandomProfileTextsKeepEveryOtherBlockWhole) {
    std::mt19937 r(11);
    for (int i = 0; i < 150; ++i) {
        ProfileStore::forgetKept();
        const QString text = randomPlain(r);
        const QVector<PlayerEntry> players = ProfileStore::scanPlayers(text);
        for (const PlayerEntry& p : players) {
            qint32 start = 0, length = 0;
            const QString block = common::ExtractBlock(start, length, text, "name=" + p.name);
            ASSERT_GT(start, 0) << QString(text).replace("\r", "<CR>").replace("\n", "<LF>").toStdString()
                                << " name " << p.name.toStdString();
            // ExtractBlock's start is one-based, so the block begins at index start - 1 in the
            // text.
            EXPECT_EQ(text.mid(start - 1, length), block);
        }
        QString name, password;
        bool hasPassword = false;
        // The singleBlock and ParseScoreRecord calls only have to survive junk input; their
        // results are not checked.
        ProfileStore::singleBlock(text, &name, &hasPassword, &password);
        for (const QString& record : text.split(CRLF)) {
            common::LessonProgressTable t;
            qint16 level = 0;
            common::ParseScoreRecord(t, 3, 12, record, level);
        }
        // A save of the list with nothing changed gives the text back as it stands.
        EXPECT_EQ(ProfileStore::withListChanges(text, {}, players), text);

        // A save as one of the players (or as nobody) changes that player's block only.
        writeProfile(text);
        // The test rotates through the found players by i, or uses "Nobody" when no blocks exist,
        // to exercise NoBlock.
        session().PlayerName = players.isEmpty() ? QStringLiteral("Nobody") : players[i % players.size()].name;
        const auto lesson = static_cast<qint16>(i % 8);
        qint32 start = 0, length = 0;
        common::ExtractBlock(start, length, text, "name=" + session().PlayerName);
        const ProfileStore::SaveResult saved = ProfileStore::SaveProfile(session(), lesson, 2);
        if (start <= 0) {
            EXPECT_EQ(saved, ProfileStore::SaveResult::NoBlock);
            continue;
        }
        ASSERT_EQ(saved, ProfileStore::SaveResult::Saved);
        const QString after = profileText();
        // The text before and after the saved block must be unchanged, and the number of players
        // must stay the same.
        EXPECT_TRUE(after.startsWith(text.left(start - 1)));
        EXPECT_TRUE(after.endsWith(text.mid(start - 1 + length)));
        EXPECT_EQ(ProfileStore::scanPlayers(after).size(), players.size()) << text.toStdString();
    }
}
