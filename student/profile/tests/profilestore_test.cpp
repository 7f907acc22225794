/*
 * Exercises ProfileStore through the ProfileTest fixture. Each test writes a profile text, then
 * drives a progress save, a list save, an export or an import. It compares the file's text, the
 * backup, the dialogs shown and the session against exact expectations. File names, dialog answers
 * and password answers are queued on the fixture beforehand and used up in call order, so a test
 * must queue exactly what the code under test asks for. Blocks are built with lines(), whose CR LF
 * line ends let expected texts be joined block by block, and the fixture's session keeps its
 * values from one save to the next within a test.
 */
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using namespace tonvale;
using namespace tonvale::testing;
using common::CRLF;

namespace {

// Ann's block has no lesson record and no practice or interval line, so her first save must add
// them; Anna's name begins with Ann's, which catches a save that matches names by prefix.
const QString kAnn = lines({"begin", "name=Ann", "password=Secret", "upper=89", "lower=79", "end"});
const QString kAnna = lines({"begin", "name=Anna", "password=other", "upper=70", "lower=60", "lerdut1=J6J56N1P8",
                             "practice=true", "interval=1", "end"});
const QString kBob = lines({"begin", "name=Bob", "password=b", "upper=89", "lower=79", "end"});

// Saves the fixture's session for one player in one lesson; a test sets that lesson's scores in
// session() and level_ before calling save().
class SaveProfileTest : public ProfileTest {
protected:
    // Sets the lines every save writes into the block; bounds 89 and 79 equal those already stored
    // in kAnn and kBob, so only lines that really change show in the expected text. PracticeMode
    // is left alone here and keeps whatever an earlier step set.
    void playAs(const char* name, const char* password, int lesson) {
        session().PlayerName = QString::fromUtf8(name);
        session().PlayerPassword = QString::fromUtf8(password);
        session().UpperBound = 89;
        session().LowerBound = 79;
        session().IntervalStyle = 3;
        lesson_ = static_cast<qint16>(lesson);
    }
    ProfileStore::SaveResult save() { return ProfileStore::SaveProfile(session(), lesson_, level_); }
    qint16 lesson_ = 0;   // the lesson shown and its level when the profile is saved
    qint16 level_ = 0;
};

} // namespace

TEST_F(SaveProfileTest, FirstSaveInALessonAddsItsRecordAndTheMissingSettings) {
    writeProfile(kAnna + kAnn + kBob);
    playAs("Ann", "Secret", 3);
    // Level 3, average 85, completed level 2 and 4 attempts together give the record L3S85M2Q4
    // expected below.
    level_ = 3;
    session().AverageScore[3] = 85;
    session().CompletedLevel[3] = 2;
    session().AttemptCount[3] = 4;
    EXPECT_EQ(save(), ProfileStore::SaveResult::Saved);
    // The new lesson line follows the block's existing lines; then come the missing practice and
    // interval lines from the session (PracticeMode still false, IntervalStyle 3 from playAs),
    // then end.
    const QString ann = lines({"begin", "name=Ann", "password=Secret", "upper=89", "lower=79", "lepilw6=W4O31R8F2",
                               "practice=false", "interval=3", "end"});
    // Only Ann's block changed; Anna's (whose name starts with Ann's) and Bob's stay whole.
    EXPECT_EQ(profileText(), kAnna + ann + kBob);
    // The backup is a copy of the profile just saved: the same size on disk and the same decoded
    // text.
    EXPECT_EQ(fileBytes(ProfileStore::backupPath()).size(), fileBytes(ProfileStore::profilePath()).size());
    QString backup;
    ASSERT_TRUE(common::LoadStoredText(ProfileStore::backupPath(), backup));
    EXPECT_EQ(backup, kAnna + ann + kBob);

    // Later, in lesson 5 with new settings: lines rewritten in place, lesson 3 kept, lesson 5
    // added just before "end".
    playAs("Ann", "NewPw", 5);
    session().UpperBound = 95;
    session().LowerBound = 50;
    session().IntervalStyle = 1;
    session().PracticeMode = true;
    // Lesson 5 gets level 2, score 100 and 1 attempt; CompletedLevel[5] was never set and stays 0,
    // giving L2S100M0Q1. Lines already present are rewritten where they stand, and the new record
    // lands after interval, right before end.
    level_ = 2;
    session().AverageScore[5] = 100;
    session().AttemptCount[5] = 1;
    EXPECT_EQ(save(), ProfileStore::SaveResult::Saved);
    EXPECT_EQ(profileText(), kAnna +
                                 lines({"begin", "name=Ann", "password=NewPw", "upper=95", "lower=50",
                                        "lepilw6=W4O31R8F2", "practice=true", "interval=1", "lesson5=L2S100M0Q1", "end"}) +
                                 kBob);
}

TEST_F(SaveProfileTest, RebuildKeepsOtherPlayersLinesAndAddsOnlyMissingSettings) {
    // A default PlayerSession supplies the settings that get added, as the expectation shows:
    // upper 90, lower 80, practice false, interval 3.
    PlayerSession s;
    s.PlayerName = "Zed";
    // The session is Zed's, not Carl's, so Carl's lesson2 line is kept as it is. The missing
    // settings are still appended before end, and an unknown key such as custom survives.
    const QString block = lines({"begin", "name=Carl", "password=c", "leaoda1=V9C8X4X5", "custom=kept", "end"});
    EXPECT_EQ(ProfileStore::rebuildBlock(block, s, 2, 0),
              lines({"begin", "name=Carl", "password=c", "leaoda1=V9C8X4X5", "custom=kept", "upper=90", "lower=80",
                     "practice=false", "interval=3", "end"}));
    // Blank lines inside a block are dropped and never end the rebuild early.
    s.PlayerName = "Carl";
    // An empty line and a line of blanks sit between name and custom; both vanish, and the lines
    // after them are still rebuilt.
    const QString gappy = "begin\r\nname=Carl\r\n\r\n   \r\ncustom=kept\r\nend\r\n";
    // Now the session is Carl's and the block has no lesson2 line, so one is built from zeroed
    // scores and level 0 and placed ahead of the added settings.
    EXPECT_EQ(ProfileStore::rebuildBlock(gappy, s, 2, 0),
              lines({"begin", "name=Carl", "custom=kept", "lesson2=L0S0M0Q0", "upper=90", "lower=80", "practice=false",
                     "interval=3", "end"}));
}

TEST_F(SaveProfileTest, NamesDifferingOnlyInLetterCaseAreTwoPlayers) {
    // Saving as ann touches only the lower-case block, and Ann's block before it stays as it was,
    // so a name matches only with the same letter case.
    const QString lower = lines({"begin", "name=ann", "password=x", "upper=89", "lower=79", "end"});
    writeProfile(kAnn + lower);
    playAs("ann", "x", 1);
    level_ = 4;
    EXPECT_EQ(save(), ProfileStore::SaveResult::Saved);
    EXPECT_EQ(profileText(), kAnn + lines({"begin", "name=ann", "password=x", "upper=89", "lower=79",
                                           "lesson1=L4S0M0Q0", "practice=false", "interval=3", "end"}));
}

TEST_F(SaveProfileTest, NothingIsWrittenWithoutAReadableProfileAndABlock) {
    playAs("Ann", "Secret", 1);
    // No file yet: nothing to rewrite, and no file appears.
    EXPECT_EQ(save(), ProfileStore::SaveResult::NoBlock);
    // With no profile at all, a save returns NoBlock and creates no file.
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::profilePath()));

    // A player who has no block of their own is told so, and the result is kept.
    writeProfile(kAnna + kBob);
    dialogs_.shown.clear();
    const QByteArray before = fileBytes(ProfileStore::profilePath());
    EXPECT_EQ(save(), ProfileStore::SaveResult::NoBlock);
    EXPECT_EQ(fileBytes(ProfileStore::profilePath()), before);
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::backupPath()));
    // The message names the lesson and the profile path and says the result is kept; keptLessons
    // then lists lesson 1 as still held for Ann.
    EXPECT_EQ(messages(), QStringList{"Profile Error: Your result in lesson 1 could not be saved.\r\n" +
                                      ProfileStore::profilePath() + " holds no player named \"Ann\".\r\n" +
                                      "It is kept while Tonvale runs, and written with the next save that succeeds."});
    EXPECT_EQ(ProfileStore::keptLessons("Ann"), QVector<int>{1});

    // A file that does not decode is left exactly as it is.
    const QByteArray broken = before.left(before.size() / 2);
    // Half the stored bytes no longer decode, so the read fails: the save returns NotRead, the
    // bytes stay, and no backup is made.
    putBytes(ProfileStore::profilePath(), broken);
    EXPECT_EQ(save(), ProfileStore::SaveResult::NotRead);
    EXPECT_EQ(fileBytes(ProfileStore::profilePath()), broken);
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::backupPath()));
}

TEST_F(SaveProfileTest, FailedWritesAreReportedAndLeaveTheOldFiles) {
    // The 3000 padding characters make the saved file larger than the 1000-byte file size limit
    // set further down, so that write is sure to fail.
    writeProfile(kAnn + QString(3000, QChar('x')) + CRLF);
    playAs("Ann", "Secret", 1);
    const QByteArray before = fileBytes(ProfileStore::profilePath());

    // The backup cannot be written (a folder stands in its place): the profile is saved.
    ASSERT_TRUE(QDir(path(".")).mkdir("Tonvale.txt.bak"));
    EXPECT_EQ(save(), ProfileStore::SaveResult::BackupFailed);
    EXPECT_NE(fileBytes(ProfileStore::profilePath()), before);
    ASSERT_TRUE(QDir(path(".")).rmdir("Tonvale.txt.bak"));

    // The disk fills up while the profile is written: the old profile stays, no backup.
    const QByteArray saved = fileBytes(ProfileStore::profilePath());
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error rather than ending the
    // test process; the old limit and handler are put back right after the save, before the
    // checks.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ProfileStore::SaveResult result = save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(result, ProfileStore::SaveResult::WriteFailed);
    // When the profile write fails, the last saved profile stays whole and no backup appears.
    EXPECT_EQ(fileBytes(ProfileStore::profilePath()), saved);
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::backupPath()));
}

// A block that has lost its "end" runs to the next "begin" (or to the end of the text): its
// player's save closes it, and a save of any other player leaves it as it stands.
TEST_F(SaveProfileTest, ABlockWithoutItsEndEndsAtTheNextBegin) {
    const QString ann = lines({"begin", "name=Ann", "password=a", "upper=89", "lower=79", "end"});
    // Bo's block has no end line; it runs until Cy's begin, or to the end of the text when Bo
    // comes last.
    const QString bo = lines({"begin", "name=Bo", "password=b", "lemins6=I5C43O0G7", "lehlso2=Q9B57R1R3"});
    const QString cy = lines({"begin", "name=Cy", "password=c", "upper=89", "lower=79", "end"});
    // Builds the expected text of a saved block: begin, name and password, then the given lines in
    // order, each ended by CR LF.
    auto saved = [](const char* name, const char* password, std::initializer_list<const char*> keys) {
        QString block = QStringLiteral("begin\r\nname=%1\r\npassword=%2\r\n").arg(name, password);
        for (const char* k : keys) block += QString::fromUtf8(k) + CRLF;
        return block;
    };
    // Lesson 2 with level 3, score 70, completed level 1 and 1 attempt gives L3S70M1Q1. It follows
    // the existing lines; any missing settings then come in the order upper, lower, practice,
    // interval, before end.
    const QString annSaved = saved("Ann", "a", {"upper=89", "lower=79", "lesson2=L3S70M1Q1", "practice=false", "interval=3", "end"});
    // Bo has no upper or lower line, so both are added after his new lesson line, and an end now
    // closes his block before whatever follows.
    const QString boSaved = saved("Bo", "b", {"lemins6=I5C43O0G7", "lehlso2=Q9B57R1R3", "lesson2=L3S70M1Q1", "upper=89",
                                              "lower=79", "practice=false", "interval=3", "end"});
    const QString cySaved = saved("Cy", "c", {"upper=89", "lower=79", "lesson2=L3S70M1Q1", "practice=false", "interval=3", "end"});
    // An unended Ann block runs up to Bo's begin; saving Ann closes it, while saving Bo leaves it
    // unended.
    const QString annUnended = lines({"begin", "name=Ann", "password=a"});
    const struct { const char* what; QString text; const char* player; const char* password; QString after; } cases[] = {
        {"Ann before it", ann + bo + cy, "Ann", "a", annSaved + bo + cy},
        {"Cy after it", ann + bo + cy, "Cy", "c", ann + bo + cySaved},
        {"its own player", ann + bo + cy, "Bo", "b", ann + boSaved + cy},
        {"its own player, last", ann + cy + bo, "Bo", "b", ann + cy + boSaved},
        {"the one before it, itself without an end", annUnended + bo + cy, "Ann", "a",
         saved("Ann", "a", {"lesson2=L3S70M1Q1", "upper=89", "lower=79", "practice=false", "interval=3", "end"}) + bo + cy},
        {"the one after it", annUnended + bo + cy, "Bo", "b", annUnended + boSaved + cy},
        // A last line cut short stays the text's last bytes, unended, after the block it cuts.
        {"its own player, the last line cut", ann + cy + bo + "lesson3=L4S75", "Bo", "b", ann + cy + boSaved + "lesson3=L4S75"},
        {"another player, the last line cut", ann + cy + bo + "lesson3=L4S75", "Cy", "c",
         ann + cySaved + bo + "lesson3=L4S75"},
    };
    // Each case starts from a freshly written profile; the session's scores are set anew, so no
    // case depends on the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile(c.text);
        playAs(c.player, c.password, 2);
        level_ = 3;
        session().AverageScore[2] = 70;
        session().CompletedLevel[2] = 1;
        session().AttemptCount[2] = 1;
        EXPECT_EQ(save(), ProfileStore::SaveResult::Saved);
        EXPECT_EQ(profileText().toStdString(), c.after.toStdString());
    }
}

TEST_F(ProfileTest, ScanListsEveryBlocksPlayerWithItsOwnPassword) {
    const QString noPassword = lines({"begin", "name=Nopw", "upper=89", "lower=79", "end"});
    const QString shout = lines({"begin", "NAME=Loud", "PASSWORD=Up", "end"});
    // name=Stray outside any block is no player. The block with upper-case keys still yields Loud
    // with password Up, and the trailing unended block yields Cut, five entries in all.
    const QString text = kAnn + noPassword + kBob + "name=Stray" + CRLF + shout + lines({"begin", "name=Cut"});
    const QVector<PlayerEntry> players = ProfileStore::scanPlayers(text);
    ASSERT_EQ(players.size(), 5);
    struct Expect { const char* name; bool hasPassword; const char* password; QString block; };
    const Expect expected[] = {
        {"Ann", true, "Secret", kAnn}, {"Nopw", false, "", noPassword}, {"Bob", true, "b", kBob}, {"Loud", true, "Up", shout},
        {"Cut", false, "", lines({"begin", "name=Cut"})},  // a block without its "end" is its player's all the same
    };
    // Each entry's block is that block's exact text, CR LF line ends included.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(players[i].name, expected[i].name);
        EXPECT_EQ(players[i].hasPassword, expected[i].hasPassword) << expected[i].name;
        EXPECT_EQ(players[i].password, expected[i].password);
        EXPECT_EQ(players[i].block, expected[i].block);
    }
}

TEST_F(ProfileTest, SaveProfilesWritesTheListsChanges) {
    writeProfile(kAnn + kAnna + kBob);
    ProfileText read = ProfileStore::read();
    ASSERT_EQ(read.status, ProfileRead::Ok);
    QVector<PlayerEntry> players = ProfileStore::scanPlayers(read.text);
    players.removeAt(1);  // Anna deleted
    // New entries carry an empty block. The save writes each as name, a password line only when
    // hasPassword is set, upper 89 and lower 79, appended at the end.
    players.append(PlayerEntry{"Dora", true, "pw", QString()});
    players.append(PlayerEntry{"Eve", false, QString(), QString()});
    // Only Anna, given as deleted, is taken out; the others keep their order.
    ASSERT_TRUE(ProfileStore::SaveProfiles(read, players, {"Anna"}));
    EXPECT_EQ(profileText(), kAnn + kBob +
                                 lines({"begin", "name=Dora", "password=pw", "upper=89", "lower=79", "end"}) +
                                 lines({"begin", "name=Eve", "upper=89", "lower=79", "end"}));
    // Saving the list writes no backup, unlike a progress save.
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::backupPath()));

    // Only the players given as deleted are taken out, each with every block of the name; a
    // list that no longer shows a player takes out nothing by that alone. A failed read never
    // writes.
    ASSERT_TRUE(ProfileStore::SaveProfiles(read, {}));
    EXPECT_EQ(profileText(), kAnn + kBob +
                                 lines({"begin", "name=Dora", "password=pw", "upper=89", "lower=79", "end"}) +
                                 lines({"begin", "name=Eve", "upper=89", "lower=79", "end"}));
    // Nobody has no block; naming it among the deleted changes nothing else.
    ASSERT_TRUE(ProfileStore::SaveProfiles(read, {}, {"Ann", "Bob", "Nobody"}));
    EXPECT_EQ(profileText(), lines({"begin", "name=Dora", "password=pw", "upper=89", "lower=79", "end"}) +
                                 lines({"begin", "name=Eve", "upper=89", "lower=79", "end"}));
    // A fresh read before removing the last two players leaves an empty text.
    read = ProfileStore::read();
    ASSERT_TRUE(ProfileStore::SaveProfiles(read, {}, {"Dora", "Eve"}));
    EXPECT_EQ(profileText(), QString());
    // These bytes read back as Failed; SaveProfiles then returns false and leaves them byte for
    // byte.
    putBytes(ProfileStore::profilePath(), "\"garbage\"\r\n");
    const ProfileText failed = ProfileStore::read();
    EXPECT_EQ(failed.status, ProfileRead::Failed);
    EXPECT_FALSE(ProfileStore::SaveProfiles(failed, players));
    EXPECT_EQ(fileBytes(ProfileStore::profilePath()), QByteArray("\"garbage\"\r\n"));
}

// ---- Export -------------------------------------------------------------------------------

TEST_F(ProfileTest, ExportWritesTheCurrentPlayersBlockOnly) {
    writeProfile(kAnna + kAnn + kBob);
    session().PlayerName = "Ann";
    dialogs_.files.push_back(path("ann-export"));  // no extension: ".txt" is added
    EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::Exported);
    QString exported;
    ASSERT_TRUE(common::LoadStoredText(path("ann-export.txt"), exported));
    EXPECT_EQ(exported, kAnn);

    // A player with no block still exports: the empty text, stored as a quote, a quote and CR LF.
    session().PlayerName = "Nobody";
    dialogs_.files.push_back(path("nobody.txt"));
    EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::Exported);
    EXPECT_EQ(fileBytes(path("nobody.txt")), QByteArray("\"\"\r\n"));

    // No file is queued now, which export takes as cancelled, and no message is shown.
    EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::Cancelled);
    EXPECT_TRUE(dialogs_.shown.isEmpty());
}

// A block that has lost its "end" is exported closed, so that Import takes it back.
TEST_F(ProfileTest, AnExportedBlockWithoutItsEndIsClosed) {
    const QString bo = lines({"begin", "name=Bo", "password=b", "lemins6=I5C43O0G7", "lehlso2=Q9B57R1R3"});
    writeProfile(kAnn + bo + kBob);
    session().PlayerName = "Bo";
    dialogs_.files.push_back(path("bo.txt"));
    EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::Exported);
    QString exported;
    ASSERT_TRUE(common::LoadStoredText(path("bo.txt"), exported));
    // The export is Bo's block with an end line added, and singleBlock accepts it and gives back
    // the name Bo.
    EXPECT_EQ(exported, bo + lines({"end"}));
    QString name;
    EXPECT_TRUE(ProfileStore::singleBlock(exported, &name, nullptr, nullptr));
    EXPECT_EQ(name, "Bo");
}

TEST_F(ProfileTest, ExportNeverWritesOverTheProfileItself) {
    writeProfile(kAnn + kBob);
    session().PlayerName = "Ann";
    const QByteArray before = fileBytes(ProfileStore::profilePath());
    // Four spellings of the profile: its own path, a path through sub and back up, one with a dot
    // segment, and a symbolic link to it. Each one is refused as in use.
    ASSERT_TRUE(QDir(path(".")).mkdir("sub"));
    ASSERT_TRUE(QFile::link(ProfileStore::profilePath(), path("link.txt")));
    const QString spellings[] = {
        ProfileStore::profilePath(),
        path("sub/../Tonvale.txt"),
        path("./Tonvale.txt"),
        path("link.txt"),
    };
    for (const QString& p : spellings) {
        dialogs_.shown.clear();
        dialogs_.files.push_back(p);
        EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::InUse) << p.toStdString();
        ASSERT_EQ(dialogs_.shown.size(), 1);
        EXPECT_EQ(dialogs_.shown[0].text, "File is in use, choose another file name.");
        EXPECT_EQ(dialogs_.shown[0].title, "File in use");
        EXPECT_EQ(dialogs_.shown[0].style, platform::Information);
        EXPECT_EQ(fileBytes(ProfileStore::profilePath()), before);
    }
    // After a failed read nothing is exported.
    putBytes(ProfileStore::profilePath(), before.left(20));
    dialogs_.files.push_back(path("out.txt"));
    EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::ProfileNotRead);
    EXPECT_FALSE(QFileInfo::exists(path("out.txt")));
}

// ---- Import -------------------------------------------------------------------------------

namespace {
class ImportTest : public ProfileTest {
protected:
    // Bob, password b, is the current player; expectUnchanged checks that a refused import keeps
    // him and leaves the file and main_.frames untouched.
    void SetUp() override {
        ProfileTest::SetUp();
        session().PlayerName = "Bob";
        session().PlayerPassword = "b";
    }
    // Puts a stored file to import and queues it in the open dialog.
    void offer(const QString& plain) {
        ASSERT_TRUE(common::SaveStoredText(path("import.txt"), plain));
        dialogs_.files.push_back(path("import.txt"));
    }
    void expectUnchanged(const QByteArray& before) {
        EXPECT_EQ(fileBytes(ProfileStore::profilePath()), before);
        EXPECT_EQ(session().PlayerName, "Bob");
        EXPECT_EQ(session().PlayerPassword, "b");
        EXPECT_TRUE(main_.frames.empty());
    }
};
} // namespace

TEST_F(ImportTest, RefusesFilesThatAreNotOneWellFormedBlock) {
    writeProfile(kAnn + kBob);
    const QByteArray before = fileBytes(ProfileStore::profilePath());
    struct Case { QString plain; ProfileStore::ImportResult result; QString message; };
    const QString noName = "File Corruption?: There is no user name associated with this file.";
    const QString noPassword = "File Corruption?: User password is missing.";
    // A second name in one block, a second block, text outside a block, and a block without end
    // all count as no name. A name in one block cannot borrow the password of another.
    const Case cases[] = {
        {QString(), ProfileStore::ImportResult::NoName, noName},
        {lines({"begin", "password=x", "end"}), ProfileStore::ImportResult::NoName, noName},
        {lines({"begin", "name=", "password=x", "end"}), ProfileStore::ImportResult::NoName, noName},
        {kAnna + kAnn, ProfileStore::ImportResult::NoName, noName},                     // two blocks
        {lines({"name=Ann", "password=x"}), ProfileStore::ImportResult::NoName, noName},  // no block
        {lines({"begin", "name=Ann", "password=x"}), ProfileStore::ImportResult::NoName, noName},
        {kAnn + "junk" + CRLF, ProfileStore::ImportResult::NoName, noName},
        {lines({"begin", "name=Ann", "name=Anna", "password=x", "end"}), ProfileStore::ImportResult::NoName, noName},
        {lines({"begin", "name=Zed", "end"}) + lines({"begin", "password=z", "end"}),
         ProfileStore::ImportResult::NoName, noName},                                   // no borrowed password
        {lines({"begin", "name=Zed", "upper=89", "end"}), ProfileStore::ImportResult::NoPassword, noPassword},
    };
    for (const Case& c : cases) {
        dialogs_.shown.clear();
        offer(c.plain);
        EXPECT_EQ(ProfileStore::importPlayer(), c.result) << c.plain.toStdString();
        EXPECT_EQ(messages(), QStringList{c.message}) << c.plain.toStdString();
        expectUnchanged(before);
    }
    // No password is asked for in any case, so these files are refused before the prompt.
    EXPECT_TRUE(prompts_.isEmpty());
}

TEST_F(ImportTest, ThePasswordIsTheBlocksOwnOrTheExactMasterPassword) {
    writeProfile(kBob);
    const QByteArray before = fileBytes(ProfileStore::profilePath());
    const QString zed = lines({"begin", "name=Zed", "password=Zpw", "upper=70", "end"});
    struct Case { std::optional<QString> answer; ProfileStore::ImportResult result; };
    // The block's password must match letter case. The master password opens only as curator in
    // lower case, and the current player's password opens nothing. A cancelled prompt returns
    // Cancelled yet shows the same failure message.
    const Case refused[] = {
        {QString("zpw"), ProfileStore::ImportResult::WrongPassword},
        {QString("CURATOR"), ProfileStore::ImportResult::WrongPassword},
        {QString("b"), ProfileStore::ImportResult::WrongPassword},   // the current player's
        {std::nullopt, ProfileStore::ImportResult::Cancelled},
    };
    for (const Case& c : refused) {
        dialogs_.shown.clear();
        offer(zed);
        answerPasswords({c.answer});
        EXPECT_EQ(ProfileStore::importPlayer(), c.result);
        EXPECT_EQ(messages(), QStringList{"Password Verification Failure: Wrong Password, try again."});
        expectUnchanged(before);
    }
    // The prompt names the player of the file being imported.
    EXPECT_EQ(prompts_.last(), "Password for Zed");

    // Zed's own password and curator both import; the profile is reset to kBob each round, so both
    // rounds start alike.
    for (const QString& answer : {QString("Zpw"), QString("curator")}) {
        writeProfile(kBob);
        offer(zed);
        answerPasswords({answer});
        EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::Imported);
        EXPECT_EQ(profileText(), kBob + zed);  // a new player is appended
        EXPECT_EQ(session().PlayerName, "Zed");
        EXPECT_EQ(session().PlayerPassword, "Zpw");  // never the previous player's
        // Bob is put back so that the next round starts from the same current player.
        session().PlayerName = "Bob";
        session().PlayerPassword = "b";
    }
    // Each successful import adds one entry, 0, to main_.frames.
    EXPECT_EQ(main_.frames, (std::vector<int>{0, 0}));
    // Import writes no backup.
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::backupPath()));
}

TEST_F(ImportTest, AnExistingPlayerIsReplacedInPlaceOnlyWhenAsked) {
    writeProfile(kAnna + kAnn + kBob);
    const QByteArray before = fileBytes(ProfileStore::profilePath());
    const QString newAnn = lines({"begin", "name=Ann", "password=Secret", "leoxjh2=I1Y47M4V7", "end"});

    offer(newAnn);
    answerPasswords({QString("Secret")});
    // The Yes/No question is answered No: the result is NotOverwritten and nothing changes.
    dialogs_.answers.push_back(platform::AnsNo);
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::NotOverwritten);
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(dialogs_.shown[0].text, "User profile exists. Overwrite?");
    EXPECT_EQ(dialogs_.shown[0].title, "Overwrite?");
    EXPECT_EQ(dialogs_.shown[0].style, platform::YesNo | platform::Question);
    expectUnchanged(before);

    offer(newAnn);
    answerPasswords({QString("Secret")});
    dialogs_.answers.push_back(platform::AnsYes);
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::Imported);
    EXPECT_EQ(profileText(), kAnna + newAnn + kBob);  // Anna untouched, Ann replaced where she was
    EXPECT_EQ(session().PlayerName, "Ann");
}

TEST_F(ImportTest, AMissingProfileIsCreatedAndAnUnreadableOneLeftAlone) {
    const QString zed = lines({"begin", "name=Zed", "password=z", "end"});
    offer(zed);
    answerPasswords({QString("z")});
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::Imported);
    // With no profile at all, the import creates one holding only Zed's block.
    EXPECT_EQ(profileText(), zed);

    session().PlayerName = "Bob";
    session().PlayerPassword = "b";
    main_.frames.clear();
    prompts_.clear();
    // These bytes do not read as a profile. The import stops with ProfileNotRead before opening
    // the file dialog, so the queued file stays and no password is asked.
    putBytes(ProfileStore::profilePath(), "\"bm90IG91cnM=\"\r\n");
    const QByteArray before = fileBytes(ProfileStore::profilePath());
    offer(zed);
    answerPasswords({QString("z")});
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::ProfileNotRead);
    expectUnchanged(before);
    EXPECT_EQ(dialogs_.files.size(), 1u);  // stopped before asking for a file
    EXPECT_TRUE(prompts_.isEmpty());
    // The unused queued file is cleared so that it does not feed the next import.
    dialogs_.files.clear();

    // An import file that does not decode.
    writeProfile(kBob);
    const QByteArray good = fileBytes(ProfileStore::profilePath());
    // This file does not decode as stored text: FileNotRead. The next call, with no file queued,
    // is Cancelled.
    putBytes(path("import.txt"), "\"plain text\"\r\n");
    dialogs_.files.push_back(path("import.txt"));
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::FileNotRead);
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::Cancelled);  // no file chosen
    expectUnchanged(good);
}

TEST_F(ImportTest, ExportThenImportRoundTrips) {
    writeProfile(kAnna + kAnn + kBob);
    session().PlayerName = "Anna";
    dialogs_.files.push_back(path("anna.txt"));
    ASSERT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::Exported);
    // The profile is cut back to Bob alone, so after her own password Anna returns appended after
    // Bob, her block unchanged.
    writeProfile(kBob);
    dialogs_.files.push_back(path("anna.txt"));
    answerPasswords({QString("other")});
    EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::Imported);
    EXPECT_EQ(profileText(), kBob + kAnna);
}
