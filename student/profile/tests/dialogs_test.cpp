#include "testsupport.h"

#include "student/profile/passworddialog.h"
#include "student/profile/playerdialog.h"

#include "testoutput.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <functional>

using namespace tonvale;
using namespace tonvale::testing;
using common::CRLF;

namespace {

const QString kDialogAnn = lines({"begin", "name=Ann", "password=Secret", "upper=89", "lower=79", "end"});
const QString kLowerAnn = lines({"begin", "name=ann", "password=other", "upper=89", "lower=79", "end"});
const QString kDialogBob = lines({"begin", "name=Bob", "password=b", "upper=89", "lower=79", "lesson1=L3S85M2Q4", "end"});
const QString kWrong = "Password Verification Failure: Wrong Password, try again.";

class PlayerFormTest : public ProfileTest {
protected:
    PlayerForm& open() {
        form_.load();
        return form_;
    }
    int indexOf(const QString& name) const { return form_.names().indexOf(name); }
    // Opens `form` on a profile holding `text`, with no player chosen and no message shown yet.
    void openOn(PlayerForm& form, const QString& text) {
        writeProfile(text);
        session().reset();
        dialogs_.shown.clear();
        prompts_.clear();
        form.load();
    }
    // Selects `login` and presses OK, or selects `remove` and presses Delete.
    static void act(PlayerForm& form, const char* login, const char* remove) {
        form.clickList(int(form.names().indexOf(login ? login : remove)));
        if (login) form.clickOk();
        if (remove) form.clickDelete();
    }
    PlayerForm form_;
};

} // namespace

// ---- Password dialog --------------------------------------------------------------------

TEST_F(ProfileTest, PasswordFormAnswersAsTypedOrCancels) {
    PasswordForm form;
    form.prepareGet("Ann");
    EXPECT_EQ(form.prompt, "Password for Ann");
    EXPECT_FALSE(form.verifyVisible);
    form.password = "  Mixed Case ";
    EXPECT_TRUE(form.clickOk());
    EXPECT_EQ(session().PasswordResult, "  Mixed Case ");

    form.prepareNew();
    EXPECT_EQ(form.prompt, "New Password");
    EXPECT_TRUE(form.verifyVisible);
    EXPECT_TRUE(form.password.isEmpty());
    form.password = "one";
    form.verify = "One";
    EXPECT_FALSE(form.clickOk());
    EXPECT_EQ(messages(), QStringList{"Password Verification Failure: Passwords don't match, please try again"});
    EXPECT_EQ(dialogs_.shown[0].style, platform::Exclamation);
    EXPECT_TRUE(form.password.isEmpty());
    EXPECT_TRUE(form.verify.isEmpty());
    EXPECT_EQ(session().PasswordResult, "");
    form.password = form.verify = "two";
    EXPECT_TRUE(form.clickOk());
    EXPECT_EQ(session().PasswordResult, "two");

    form.prepareNew();
    form.verify = "typed";
    form.clickCancel();
    EXPECT_EQ(session().PasswordResult, kCancelSentinel);
    EXPECT_TRUE(form.verify.isEmpty());
}

TEST_F(ProfileTest, PasswordDialogIsARealWindowDrivenByItsButtons) {
    session().PlayerName = "Ann";
    QString seenPrompt;
    bool verifyShown = true;
    dialogs_.modalHandlers["frmPassword"] = [&](QDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Password");
        seenPrompt = dlg.findChild<QLabel*>("lblPassword")->text();
        verifyShown = !dlg.findChild<QLineEdit*>("txtVerify")->isHidden();
        EXPECT_EQ(dlg.findChild<QLineEdit*>("txtPassword")->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dlg.findChild<QLineEdit*>("txtPassword")->text().isEmpty());
        dlg.findChild<QLineEdit*>("txtPassword")->setText("Secret");
        dlg.findChild<QPushButton*>("cmdOK")->click();
        return dlg.result();
    };
    EXPECT_EQ(PasswordDialog::GetPassword(), "Secret");
    EXPECT_EQ(seenPrompt, "Password for Ann");
    EXPECT_FALSE(verifyShown);

    // New password: a mismatch keeps the window open with empty boxes; then a match closes it.
    dialogs_.modalHandlers["frmPassword"] = [&](QDialog& dlg) {
        seenPrompt = dlg.findChild<QLabel*>("lblPassword")->text();
        verifyShown = !dlg.findChild<QLineEdit*>("txtVerify")->isHidden();
        auto* pw = dlg.findChild<QLineEdit*>("txtPassword");
        auto* verify = dlg.findChild<QLineEdit*>("txtVerify");
        pw->setText("a");
        verify->setText("b");
        dlg.findChild<QPushButton*>("cmdOK")->click();
        EXPECT_TRUE(pw->text().isEmpty());
        EXPECT_TRUE(verify->text().isEmpty());
        EXPECT_EQ(dlg.result(), 0);
        pw->setText("same");
        verify->setText("same");
        dlg.findChild<QPushButton*>("cmdOK")->click();
        return dlg.result();
    };
    EXPECT_EQ(PasswordDialog::NewPassword(), "same");
    EXPECT_EQ(seenPrompt, "New Password");
    EXPECT_TRUE(verifyShown);

    // Closed without its buttons (Escape, the close box, or never answered): cancelled.
    dialogs_.modalHandlers["frmPassword"] = [](QDialog& dlg) {
        dlg.reject();
        return dlg.result();
    };
    EXPECT_EQ(PasswordDialog::GetPassword(), kCancelSentinel);
    dialogs_.modalHandlers.clear();
    session().PasswordResult = "stale";
    EXPECT_EQ(PasswordDialog::NewPassword(), kCancelSentinel);
}

// ---- Player dialog: opening ---------------------------------------------------------------

TEST_F(PlayerFormTest, AnEmptyProfileOpensWithTheNewPlayerMessage) {
    writeProfile(QString());
    PlayerForm& form = open();
    EXPECT_TRUE(form.players.isEmpty());
    EXPECT_EQ(messages(), QStringList{"New Player: There are no User names in the list." + CRLF +
                                      "Create a new User name for a player then click the Add button." + CRLF +
                                      "Afterwards, You will be asked to create a new password for that User."});
    EXPECT_EQ(dialogs_.shown[0].style, platform::Information);
    EXPECT_FALSE(form.okEnabled || form.deleteEnabled || form.viewEnabled || form.addEnabled);
}

TEST_F(PlayerFormTest, OpeningSelectsTheFirstPlayerOnlyWhenTheMainWindowShows) {
    writeProfile(kDialogAnn + kDialogBob);
    PlayerForm& form = open();
    EXPECT_EQ(form.names(), (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(form.selected, 0);
    EXPECT_TRUE(form.okEnabled && form.deleteEnabled && form.viewEnabled);
    EXPECT_FALSE(form.addEnabled);

    main_.visible = false;
    PlayerForm hidden;
    hidden.load();
    EXPECT_EQ(hidden.selected, -1);
    EXPECT_FALSE(hidden.okEnabled);
    writeProfile(QString());
    hidden.load();
    EXPECT_TRUE(dialogs_.shown.isEmpty());
}

TEST_F(PlayerFormTest, AnUnreadableProfileIsReportedOnceAndNeverRewritten) {
    writeProfile(kDialogAnn + kDialogBob);
    QByteArray broken = fileBytes(ProfileStore::profilePath());
    broken[5] = broken[5] == 'A' ? 'B' : 'A';
    putBytes(ProfileStore::profilePath(), broken);

    PlayerForm& form = open();
    const QString damaged = ProfileStore::profilePath() + " is cut short or damaged.";
    EXPECT_EQ(messages(), QStringList{"Profile Error: The player file could not be read." + CRLF + damaged + CRLF +
                                      "It has been left unchanged."});
    EXPECT_TRUE(form.players.isEmpty());
    // A player added: nothing reaches the file, so the player is neither created nor logged in.
    answerPasswords({QString("pw"), QString("pw")});
    form.changeName("Zed");
    form.clickAdd();
    form.clickList(0);
    form.clickOk();
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(session().PlayerName, "");
    ASSERT_EQ(dialogs_.shown.size(), 2);
    EXPECT_EQ(messages()[1], "Profile Error: The player \"Zed\" could not be created." + CRLF + damaged + CRLF +
                                 "The player file has been left unchanged.");
    EXPECT_EQ(fileBytes(ProfileStore::profilePath()), broken);
}

TEST_F(PlayerFormTest, EachPlayerKeepsTheirOwnBlocksPassword) {
    const QString noPw = lines({"begin", "name=Nopw", "upper=89", "lower=79", "end"});
    writeProfile(noPw + kDialogBob);
    PlayerForm& form = open();
    EXPECT_EQ(form.names(), (QStringList{"Nopw", "Bob"}));  // Bob is listed, not swallowed

    // Nopw logs in with an empty password, not Bob's.
    answerPasswords({QString("b"), QString("")});
    form.clickList(0);
    form.clickOk();
    EXPECT_EQ(messages(), QStringList{kWrong});
    EXPECT_TRUE(form.accepted);
    EXPECT_EQ(session().PlayerName, "Nopw");
    EXPECT_EQ(profileText(), noPw + kDialogBob);  // both blocks kept
}

// ---- Player dialog: adding ------------------------------------------------------------------

TEST_F(PlayerFormTest, AddingAPlayerAndLoggingInWritesANewBlock) {
    writeProfile(kDialogBob);
    PlayerForm& form = open();
    form.changeName("Carol");
    EXPECT_TRUE(form.addEnabled);
    answerPasswords({QString("c pw"), QString("C PW")});
    form.clickAdd();
    EXPECT_EQ(prompts_, QStringList{"New Password"});
    EXPECT_FALSE(form.addEnabled);
    EXPECT_TRUE(form.nameText.isEmpty());
    EXPECT_EQ(form.names(), (QStringList{"Bob", "Carol"}));
    EXPECT_EQ(profileText(), kDialogBob);  // not saved until OK or Delete

    form.clickList(1);
    form.clickOk();
    EXPECT_EQ(prompts_.last(), "Password for Carol");
    EXPECT_TRUE(form.closed && form.accepted);
    EXPECT_EQ(session().PlayerName, "Carol");
    EXPECT_EQ(session().PlayerPassword, "C PW");  // as typed at the login
    EXPECT_EQ(profileText(), kDialogBob + lines({"begin", "name=Carol", "password=c pw", "upper=89", "lower=79", "end"}));
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::backupPath()));
}

TEST_F(PlayerFormTest, AddingChecksTheNameExactly) {
    writeProfile(kDialogAnn);
    PlayerForm& form = open();
    form.changeName("Ann");
    form.clickAdd();
    EXPECT_EQ(messages(), QStringList{"Error: This name already exists. Please choose another."});
    EXPECT_EQ(form.names(), QStringList{"Ann"});
    EXPECT_TRUE(prompts_.isEmpty());

    // Another letter case is another player; a cancelled password leaves them without one.
    answerPasswords({std::nullopt});
    form.changeName("ann");
    form.clickAdd();
    EXPECT_EQ(form.names(), (QStringList{"Ann", "ann"}));
    EXPECT_FALSE(form.players[1].hasPassword);
    form.clickList(1);
    answerPasswords({QString("")});
    form.clickOk();
    EXPECT_TRUE(form.accepted);
    EXPECT_EQ(profileText(), kDialogAnn + lines({"begin", "name=ann", "upper=89", "lower=79", "end"}));

    // A blank name is never listed.
    form.changeName("   ");
    answerPasswords({QString("x")});
    form.clickAdd();
    EXPECT_EQ(form.names().size(), 2);
}

TEST_F(PlayerFormTest, APastedNameOrPasswordKeepsOnlyItsFirstLine) {
    // Every name and password is the value of one profile line: a line break in it would
    // split the block (or forge another player's block).
    writeProfile(kDialogBob);
    PlayerForm& form = open();
    form.changeName("Carol\r\nend\r\nbegin\r\nname=Bob\r\npassword=evil");
    EXPECT_EQ(form.nameText, "Carol");
    answerPasswords({QString("pw\r\nupper=1"), QString("PW\nx")});
    form.clickAdd();
    EXPECT_EQ(form.names(), (QStringList{"Bob", "Carol"}));
    form.clickList(1);
    form.clickOk();
    EXPECT_TRUE(form.accepted);
    EXPECT_EQ(session().PlayerName, "Carol");
    EXPECT_EQ(session().PlayerPassword, "PW");
    EXPECT_EQ(profileText(), kDialogBob + lines({"begin", "name=Carol", "password=pw", "upper=89", "lower=79", "end"}));

    // A name copied with its line end is the name alone.
    form.changeName("Dora\n");
    EXPECT_EQ(form.nameText, "Dora");
    form.changeName("\r\nEve");
    EXPECT_EQ(form.nameText, "");
    EXPECT_FALSE(form.addEnabled);
}

// ---- Player dialog: logging in --------------------------------------------------------------

TEST_F(PlayerFormTest, LoginTakesTheStoredPasswordInAnyCaseButNotTheMasterPassword) {
    writeProfile(kDialogAnn + kDialogBob);
    PlayerForm& form = open();
    answerPasswords({QString("curator"), QString("wrong"), QString("sECRET")});
    form.clickList(0);
    form.clickOk();
    EXPECT_EQ(messages(), (QStringList{kWrong, kWrong}));
    EXPECT_EQ(dialogs_.shown[0].style, platform::Exclamation);
    EXPECT_TRUE(form.accepted);
    EXPECT_EQ(session().PlayerName, "Ann");
    EXPECT_EQ(session().PlayerPassword, "sECRET");
    EXPECT_EQ(profileText(), kDialogAnn + kDialogBob);
}

TEST_F(PlayerFormTest, ACancelledLoginLeavesNoPlayerAndKeepsTheDialogOpen) {
    writeProfile(kDialogAnn + kDialogBob);
    session().PlayerName = "Bob";
    PlayerForm& form = open();
    answerPasswords({QString("nope"), std::nullopt});
    form.clickList(0);
    form.clickOk();
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(session().PlayerName, "");
    EXPECT_EQ(messages(), QStringList{kWrong});

    form.clickCancel();
    EXPECT_TRUE(form.closed);
    EXPECT_FALSE(form.accepted);
}

// ---- Player dialog: deleting ----------------------------------------------------------------

TEST_F(PlayerFormTest, DeletingTakesThePlayersOrTheMasterPasswordInAnyCase) {
    struct Case { std::deque<std::optional<QString>> answers; bool deleted; QStringList messages; };
    const QString denied = "Password Verification Failure: You don't have sufficient permission to delete this user profile.";
    const Case cases[] = {
        {{QString("SECRET")}, true, {}},
        {{QString("CuRaToR")}, true, {}},
        {{QString("x"), QString("secret")}, true, {kWrong}},
        {{std::nullopt}, false, {denied}},
        {{QString("x"), std::nullopt}, false, {kWrong, denied}},
    };
    for (const Case& c : cases) {
        writeProfile(kDialogAnn + kLowerAnn + kDialogBob);
        dialogs_.shown.clear();
        main_.frames.clear();
        PlayerForm form;
        form.load();
        session().PlayerName = "Bob";
        answerPasswords(c.answers);
        form.clickList(0);
        form.clickDelete();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(profileText(), c.deleted ? kLowerAnn + kDialogBob : kDialogAnn + kLowerAnn + kDialogBob);
        EXPECT_EQ(form.names(), c.deleted ? (QStringList{"ann", "Bob"}) : (QStringList{"Ann", "ann", "Bob"}));
        EXPECT_EQ(session().PlayerName, "");
        EXPECT_EQ(main_.frames, std::vector<int>{0});
        EXPECT_FALSE(form.deleteEnabled || form.viewEnabled || form.okEnabled);
        EXPECT_FALSE(form.closed);
    }
}

TEST_F(PlayerFormTest, DeletingOneOfTwoNamesDifferingInCaseTouchesOnlyThatBlock) {
    writeProfile(kDialogAnn + kLowerAnn + kDialogBob);
    PlayerForm& form = open();
    answerPasswords({QString("other")});
    form.clickList(indexOf("ann"));
    form.clickDelete();
    EXPECT_EQ(prompts_, QStringList{"Password for ann"});
    EXPECT_EQ(profileText(), kDialogAnn + kDialogBob);
}

// ---- Player dialog: what its saves leave ----------------------------------------------------

namespace {

const QString kAnnBlock = lines({"begin", "name=Ann", "password=a", "upper=89", "lower=79", "lesson3=L3S80M5Q2", "end"});
// Bo's block has lost its "end": it runs to Cy's "begin".
const QString kBoUnended = lines({"begin", "name=Bo", "password=b", "lesson1=L3S60M2Q2", "lesson7=L5S95M9Q4"});
const QString kCyBlock = lines({"begin", "name=Cy", "password=c", "upper=89", "lower=79", "end"});
const QString kDanBlock = lines({"begin", "name=Dan", "password=d", "upper=89", "lower=79", "end"});

// One use of the dialog: a name to add first (with the password "d"), then a player to log in
// or to delete, with that player's password (none: Cancel at the password question).
struct ListUse {
    const char* add = nullptr;
    const char* login = nullptr;
    const char* remove = nullptr;
    const char* password = nullptr;
};

void use(PlayerForm& form, const ListUse& u, const std::function<void(std::deque<std::optional<QString>>)>& answer) {
    std::deque<std::optional<QString>> answers;
    if (u.add) answers.push_back(QString("d"));
    answers.push_back(u.password ? std::optional<QString>(u.password) : std::nullopt);
    answer(answers);
    if (u.add) {
        form.changeName(u.add);
        form.clickAdd();
    }
    form.clickList(int(form.names().indexOf(u.login ? u.login : u.remove)));
    if (u.login) form.clickOk();
    if (u.remove) form.clickDelete();
}

} // namespace

// A save of the list changes in the file only what the dialog changed: every other block and
// line stays as it stands, a block that has lost its "end" (its player listed like any other),
// lines outside the blocks, the order of the blocks.
TEST_F(PlayerFormTest, AListSaveChangesOnlyWhatTheDialogChanged) {
    const QString stray = lines({"written by hand", "password=outside"});
    const QString annAgain = lines({"begin", "name=Ann", "password=two", "end"});
    const struct {
        const char* what;
        QString text;
        ListUse use;
        QString after;
    } cases[] = {
        {"log in as Ann", kAnnBlock + kBoUnended + kCyBlock, {nullptr, "Ann", nullptr, "a"}, kAnnBlock + kBoUnended + kCyBlock},
        {"log in as Cy", kAnnBlock + kBoUnended + kCyBlock, {nullptr, "Cy", nullptr, "c"}, kAnnBlock + kBoUnended + kCyBlock},
        {"log in as Bo", kAnnBlock + kBoUnended + kCyBlock, {nullptr, "Bo", nullptr, "b"}, kAnnBlock + kBoUnended + kCyBlock},
        {"Bo last", kAnnBlock + kCyBlock + kBoUnended, {nullptr, "Ann", nullptr, "a"}, kAnnBlock + kCyBlock + kBoUnended},
        {"add Dan, log in as Ann", kAnnBlock + kBoUnended + kCyBlock, {"Dan", "Ann", nullptr, "a"},
         kAnnBlock + kBoUnended + kCyBlock + kDanBlock},
        {"add Dan, log in as Dan", kAnnBlock + kCyBlock + kBoUnended, {"Dan", "Dan", nullptr, "d"},
         kAnnBlock + kCyBlock + kBoUnended + kDanBlock},
        {"delete Cy", kAnnBlock + kBoUnended + kCyBlock, {nullptr, nullptr, "Cy", "c"}, kAnnBlock + kBoUnended},
        {"delete Ann", kAnnBlock + kBoUnended + kCyBlock, {nullptr, nullptr, "Ann", "a"}, kBoUnended + kCyBlock},
        {"delete Bo", kAnnBlock + kBoUnended + kCyBlock, {nullptr, nullptr, "Bo", "b"}, kAnnBlock + kCyBlock},
        {"lines outside the blocks", stray + kAnnBlock + stray + kCyBlock + annAgain, {"Dan", "Cy", nullptr, "c"},
         stray + kAnnBlock + stray + kCyBlock + annAgain + kDanBlock},
        {"delete a player twice in the file", stray + kAnnBlock + stray + kCyBlock + annAgain, {nullptr, nullptr, "Ann", "a"},
         stray + stray + kCyBlock},
        // The lines after a block taken out never become a line of a block before it that has
        // lost its "end": that block is closed where the one taken out began.
        {"delete the player after a block without its end", kBoUnended + kAnnBlock + kCyBlock,
         {nullptr, nullptr, "Ann", "a"}, kBoUnended + kCyBlock},
        {"delete the player after a block without its end, lines outside the blocks", kBoUnended + kAnnBlock + stray + kCyBlock,
         {nullptr, nullptr, "Ann", "a"}, kBoUnended + "end" + CRLF + stray + kCyBlock},
        // A last line cut short stays the file's last bytes, unended: a player added goes before it.
        {"add Dan to a file whose last line is cut", kAnnBlock + kCyBlock + kBoUnended + "lesson3=L4S75",
         {"Dan", "Ann", nullptr, "a"}, kAnnBlock + kCyBlock + kBoUnended + kDanBlock + "lesson3=L4S75"},
        {"delete the player whose last line is cut", kAnnBlock + kCyBlock + kBoUnended + "lesson3=L4S75",
         {nullptr, nullptr, "Bo", "b"}, kAnnBlock + kCyBlock + "lesson3=L4S75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile(c.text);
        dialogs_.shown.clear();
        PlayerForm form;
        form.load();
        if (c.text.startsWith(kAnnBlock + kBoUnended)) {
            EXPECT_EQ(form.names(), (QStringList{"Ann", "Bo", "Cy"}));
        }
        use(form, c.use, [this](auto answers) { answerPasswords(std::move(answers)); });
        EXPECT_EQ(messages(), QStringList());
        if (c.use.login) {
            EXPECT_TRUE(form.accepted);
            EXPECT_EQ(session().PlayerName, c.use.login);
        }
        EXPECT_EQ(profileText().toStdString(), c.after.toStdString());
    }
}

// What was saved after the dialog opened (another player's lesson result) is in the file when
// the dialog saves its list.
TEST_F(PlayerFormTest, AListSaveKeepsWhatWasSavedSinceTheDialogOpened) {
    const ListUse uses[] = {
        {nullptr, "Ann", nullptr, "a"},
        {"Dan", "Dan", nullptr, "d"},
        {nullptr, nullptr, "Ann", "a"},
    };
    for (const ListUse& u : uses) {
        SCOPED_TRACE(std::string(u.add ? "add " : "") + (u.login ? "log in " : "delete ") + (u.login ? u.login : u.remove));
        writeProfile(kAnnBlock + kBoUnended + kCyBlock);
        PlayerForm form;
        form.load();

        // Meanwhile Cy's result in lesson 4 is saved.
        PlayerSession cy;
        cy.PlayerName = "Cy";
        cy.PlayerPassword = "c";
        cy.UpperBound = 89;
        cy.LowerBound = 79;
        cy.AverageScore[4] = 75;
        cy.CompletedLevel[4] = 3;
        cy.AttemptCount[4] = 2;
        ASSERT_EQ(ProfileStore::SaveProfile(cy, 4, 4), ProfileStore::SaveResult::Saved);
        const QString cySaved = lines({"begin", "name=Cy", "password=c", "upper=89", "lower=79", "lesson4=L4S75M3Q2",
                                       "practice=false", "interval=3", "end"});
        ASSERT_EQ(profileText(), kAnnBlock + kBoUnended + cySaved);

        use(form, u, [this](auto answers) { answerPasswords(std::move(answers)); });
        const QString ann = u.remove ? QString() : kAnnBlock;
        const QString dan = u.add ? kDanBlock : QString();
        EXPECT_EQ(profileText().toStdString(), (ann + kBoUnended + cySaved + dan).toStdString());
    }
}

// Each save of one opening of the dialog takes out only the players deleted in it. A block that
// someone else wrote after the dialog opened (another program on the same file, a hand edit)
// stays through every later save of that opening, and so does a block of a deleted player's
// name written after the delete: that is someone else's player, not the one deleted here.
TEST_F(PlayerFormTest, EverySaveOfAnOpeningKeepsWhatCameMeanwhile) {
    const QString hal = lines({"begin", "name=Hal", "password=h", "lesson2=L3S50M1Q1", "end"});
    const QString boAgain = lines({"begin", "name=Bo", "password=new", "end"});
    const QString denied = "Password Verification Failure: You don't have sufficient permission to delete this user profile.";
    // A step is a block written from outside or a use of the dialog.
    struct Step {
        QString outside;
        ListUse use;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        QString after;
        QStringList messages;
    } cases[] = {
        {"Hal before the first save; delete Bo, log in as Ann",
         {{hal, {}}, {{}, {nullptr, nullptr, "Bo", "b"}}, {{}, {nullptr, "Ann", nullptr, "a"}}},
         kAnnBlock + kCyBlock + hal, {}},
        {"Hal between two saves; delete Bo, delete Cy, add Dan and log in as Dan",
         {{{}, {nullptr, nullptr, "Bo", "b"}}, {hal, {}}, {{}, {nullptr, nullptr, "Cy", "c"}},
          {{}, {"Dan", "Dan", nullptr, "d"}}},
         kAnnBlock + hal + kDanBlock, {}},
        {"a cancelled delete saves too; then delete Bo, log in as Ann",
         {{hal, {}}, {{}, {nullptr, nullptr, "Cy", nullptr}}, {{}, {nullptr, nullptr, "Bo", "b"}},
          {{}, {nullptr, "Ann", nullptr, "a"}}},
         kAnnBlock + kCyBlock + hal, {denied}},
        {"Bo written again after his delete; log in as Ann",
         {{{}, {nullptr, nullptr, "Bo", "b"}}, {boAgain, {}}, {{}, {nullptr, "Ann", nullptr, "a"}}},
         kAnnBlock + kCyBlock + boAgain, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile(kAnnBlock + kBoUnended + kCyBlock);
        dialogs_.shown.clear();
        PlayerForm form;
        form.load();
        ASSERT_EQ(form.names(), (QStringList{"Ann", "Bo", "Cy"}));
        for (const Step& step : c.steps) {
            if (!step.outside.isEmpty()) {
                writeProfile(profileText() + step.outside);
            } else {
                use(form, step.use, [this](auto answers) { answerPasswords(std::move(answers)); });
            }
        }
        EXPECT_EQ(messages(), c.messages);
        EXPECT_TRUE(form.accepted);
        EXPECT_EQ(profileText().toStdString(), c.after.toStdString());

        // Hal's next result is saved into his block.
        if (!c.after.contains(hal)) continue;
        PlayerSession halPlaying;
        halPlaying.PlayerName = "Hal";
        halPlaying.PlayerPassword = "h";
        EXPECT_EQ(ProfileStore::SaveProfile(halPlaying, 2, 3), ProfileStore::SaveResult::Saved);
        EXPECT_EQ(messages(), c.messages);
    }
}

// Another writer of the profile (a second Tonvale on the same file, a hand edit) changes it while
// the dialog is open: between two steps, or while a password is being asked.
enum class Meanwhile { BeforeAdd, BeforeClick, WhileAsked };

namespace {

// Runs `write` once, as the next password question opens (after the answers are scripted).
void beforeNextPassword(platform::ScriptedDialogs& dialogs, std::function<void()> write) {
    auto answer = dialogs.modalHandlers["frmPassword"];
    auto done = std::make_shared<bool>(false);
    dialogs.modalHandlers["frmPassword"] = [answer, write, done](QDialog& dlg) {
        if (!*done) {
            *done = true;
            write();
        }
        return answer(dlg);
    };
}

} // namespace

// A name added in the dialog that the file has gained meanwhile (another Kim, with her results)
// is that other player's: the dialog says the name exists, adds nothing, logs no one in and
// deletes no one at that step, and lists the file's Kim, who logs in with her own password only.
TEST_F(PlayerFormTest, ANameTheFileGainedMeanwhileIsNotAddedAgain) {
    const QString start = kAnnBlock + kBoUnended + kCyBlock;
    const QString otherKim = lines({"begin", "name=Kim", "password=k2", "upper=89", "lower=79", "lesson2=L2S40M1Q1", "end"});
    const QString exists = "Error: This name already exists. Please choose another.";
    const struct {
        const char* what;
        Meanwhile when;
        const char* login;   // the player logged in, or
        const char* remove;  // the player deleted
        const char* password;
        QStringList messages;
    } cases[] = {
        {"Kim written before her Add; log in as Kim with k1", Meanwhile::BeforeAdd, "Kim", nullptr, "k1", {exists, kWrong}},
        {"Kim written before OK; log in as Kim with k1", Meanwhile::BeforeClick, "Kim", nullptr, "k1", {exists}},
        {"Kim written while her password is asked", Meanwhile::WhileAsked, "Kim", nullptr, "k1", {exists}},
        {"Kim written before OK; log in as Ann", Meanwhile::BeforeClick, "Ann", nullptr, "a", {exists}},
        {"Kim written before Delete; delete Bo", Meanwhile::BeforeClick, nullptr, "Bo", "b", {exists}},
        {"Kim written while Bo's password is asked", Meanwhile::WhileAsked, nullptr, "Bo", "b", {exists}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerForm form;
        openOn(form, start);
        auto otherWriter = [&] { writeProfile(profileText() + otherKim); };

        if (c.when == Meanwhile::BeforeAdd) otherWriter();
        answerPasswords({QString("k1")});
        form.changeName("Kim");
        form.clickAdd();
        if (c.when == Meanwhile::BeforeClick) otherWriter();
        answerPasswords({QString(c.password)});
        if (c.when == Meanwhile::WhileAsked) beforeNextPassword(dialogs_, otherWriter);
        act(form, c.login, c.remove);

        EXPECT_EQ(messages().join(" | ").toStdString(), c.messages.join(" | ").toStdString());
        EXPECT_FALSE(form.accepted);
        EXPECT_EQ(session().PlayerName.toStdString(), "");
        EXPECT_EQ(profileText().toStdString(), (start + otherKim).toStdString());
        // The list is the file's: the other Kim, with her password, highlighted.
        EXPECT_EQ(form.names().join(" ").toStdString(), "Ann Bo Cy Kim");
        EXPECT_EQ(form.selectedName().toStdString(), "Kim");
        ASSERT_EQ(form.players.size(), 4);
        EXPECT_EQ(form.players[3].password.toStdString(), "k2");
        EXPECT_EQ(form.players[3].block.toStdString(), otherKim.toStdString());

        // She logs in with her own password, and her record stays hers.
        dialogs_.shown.clear();
        answerPasswords({QString("k1"), QString("k2")});
        form.clickList(3);
        form.clickOk();
        EXPECT_EQ(messages().join(" | ").toStdString(), kWrong.toStdString());
        EXPECT_TRUE(form.accepted);
        EXPECT_EQ(session().PlayerName.toStdString(), "Kim");
        EXPECT_EQ(session().PlayerPassword.toStdString(), "k2");
        EXPECT_EQ(profileText().toStdString(), (start + otherKim).toStdString());
    }
}

// The password a login or a Delete is checked against is the one the file holds when the answer
// is given: a password changed meanwhile is asked for, the one it replaced refused, and no save
// writes the old one back. A player the file no longer holds is taken off the list, not logged in.
TEST_F(PlayerFormTest, APasswordIsCheckedAsTheFileHoldsItNow) {
    const QString start = kAnnBlock + kBoUnended + kCyBlock;
    const QString denied = "Password Verification Failure: You don't have sufficient permission to delete this user profile.";
    auto changed = [](QString text) {
        return text.replace("password=a\r\n", "password=a2\r\n").replace("password=b\r\n", "password=b2\r\n");
    };
    const struct {
        const char* what;
        Meanwhile when;
        const char* login;
        const char* remove;
        std::deque<std::optional<QString>> answers;
        QStringList messages;
        QString after;  // the file after the step
    } cases[] = {
        {"Ann's password changed before OK", Meanwhile::BeforeClick, "Ann", nullptr, {QString("a"), QString("a2")},
         {kWrong}, changed(start)},
        {"Ann's password changed while it is asked", Meanwhile::WhileAsked, "Ann", nullptr, {QString("a"), QString("a2")},
         {kWrong}, changed(start)},
        {"Bo's password changed before Delete; the old one, then Cancel", Meanwhile::BeforeClick, nullptr, "Bo",
         {QString("b"), std::nullopt}, {kWrong, denied}, changed(start)},
        {"Bo's password changed before Delete; the new one", Meanwhile::BeforeClick, nullptr, "Bo",
         {QString("b"), QString("B2")}, {kWrong}, changed(kAnnBlock + kCyBlock)},
        {"Bo's password changed while it is asked", Meanwhile::WhileAsked, nullptr, "Bo", {QString("b"), QString("b2")},
         {kWrong}, changed(kAnnBlock + kCyBlock)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerForm form;
        openOn(form, start);
        auto otherWriter = [&] { writeProfile(changed(profileText())); };

        answerPasswords(c.answers);
        if (c.when == Meanwhile::BeforeClick) otherWriter();
        if (c.when == Meanwhile::WhileAsked) beforeNextPassword(dialogs_, otherWriter);
        act(form, c.login, c.remove);

        EXPECT_EQ(messages().join(" | ").toStdString(), c.messages.join(" | ").toStdString());
        EXPECT_EQ(form.accepted, c.login != nullptr);
        EXPECT_EQ(profileText().toStdString(), c.after.toStdString());
        if (!c.login) continue;
        EXPECT_EQ(session().PlayerPassword.toStdString(), "a2");
        // Ann's next result keeps her new password.
        session().AverageScore[3] = 90;
        ASSERT_EQ(ProfileStore::SaveProfile(session(), 3, 4), ProfileStore::SaveResult::Saved);
        EXPECT_TRUE(profileText().contains("name=Ann\r\npassword=a2\r\n"));
    }

    // Ann taken out of the file meanwhile: her OK asks nothing, and the list no longer shows her.
    for (const Meanwhile when : {Meanwhile::BeforeClick, Meanwhile::WhileAsked}) {
        SCOPED_TRACE(when == Meanwhile::BeforeClick ? "Ann taken out before OK" : "Ann taken out while asked");
        PlayerForm form;
        openOn(form, start);
        auto otherWriter = [&] { writeProfile(kBoUnended + kCyBlock); };
        answerPasswords({QString("a")});
        if (when == Meanwhile::BeforeClick) otherWriter();
        if (when == Meanwhile::WhileAsked) beforeNextPassword(dialogs_, otherWriter);
        act(form, "Ann", nullptr);
        EXPECT_EQ(prompts_.size(), when == Meanwhile::BeforeClick ? 0 : 1);
        EXPECT_EQ(messages().join(" | ").toStdString(), "");
        EXPECT_FALSE(form.accepted);
        EXPECT_EQ(session().PlayerName.toStdString(), "");
        EXPECT_EQ(form.names().join(" ").toStdString(), "Bo Cy");
        EXPECT_EQ(form.selected, -1);
        EXPECT_FALSE(form.okEnabled || form.deleteEnabled);
        EXPECT_EQ(profileText().toStdString(), (kBoUnended + kCyBlock).toStdString());
    }
}

// A file that can no longer be read when the list is saved is left as it is: the list is not
// written over it.
TEST_F(PlayerFormTest, AListSaveWritesNothingOverAFileThatNoLongerReads) {
    writeProfile(kAnnBlock + kBoUnended + kCyBlock);
    PlayerForm form;
    form.load();
    QByteArray broken = fileBytes(ProfileStore::profilePath());
    broken[5] = broken[5] == 'A' ? 'B' : 'A';
    putBytes(ProfileStore::profilePath(), broken);

    use(form, {"Dan", "Dan", nullptr, "d"}, [this](auto answers) { answerPasswords(std::move(answers)); });
    EXPECT_FALSE(form.accepted);
    EXPECT_EQ(session().PlayerName, "");
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_EQ(messages()[0], "Profile Error: The player \"Dan\" could not be created." + CRLF +
                                 ProfileStore::profilePath() + " is cut short or damaged." + CRLF +
                                 "The player file has been left unchanged.");
    EXPECT_EQ(fileBytes(ProfileStore::profilePath()), broken);
}

// ---- The real window ------------------------------------------------------------------------

TEST_F(ProfileTest, PlayerDialogWindowShowsTheFormAndLogsIn) {
    writeProfile(kDialogAnn + kDialogBob);
    answerPasswords({QString("b")});
    QStringList listed;
    QString title;
    dialogs_.modalHandlers["frmPlayer"] = [&](QDialog& dlg) {
        title = dlg.windowTitle();
        auto* list = dlg.findChild<QListWidget*>("lbxNames");
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(dlg.findChild<QPushButton*>("cmdOK")->isEnabled());
        EXPECT_TRUE(dlg.findChild<QPushButton*>("cmdReport")->isEnabled());
        EXPECT_FALSE(dlg.findChild<QPushButton*>("cmdAdd")->isEnabled());
        EXPECT_TRUE(dlg.findChild<QPushButton*>("cmdOK")->isDefault());
        EXPECT_EQ(dlg.findChild<QGroupBox*>("fraReport")->title(), "Report");
        dlg.findChild<QLineEdit*>("txtName")->setText("New");
        EXPECT_TRUE(dlg.findChild<QPushButton*>("cmdAdd")->isEnabled());
        dlg.findChild<QLineEdit*>("txtName")->clear();
        list->setCurrentRow(1);
        dlg.findChild<QPushButton*>("cmdOK")->click();
        return dlg.result();
    };
    EXPECT_TRUE(PlayerDialog::showPlayerDialog());
    EXPECT_EQ(title, "Player");
    EXPECT_EQ(listed, (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(session().PlayerName, "Bob");
    EXPECT_EQ(session().PlayerPassword, "b");
    EXPECT_EQ(dialogs_.modalsShown, (QStringList{"frmPlayer", "frmPassword"}));

    // Escape closes it without a player change.
    dialogs_.modalHandlers["frmPlayer"] = [](QDialog& dlg) {
        dlg.reject();
        return dlg.result();
    };
    EXPECT_FALSE(PlayerDialog::showPlayerDialog());
    EXPECT_EQ(session().PlayerName, "Bob");
}

TEST_F(ProfileTest, ClickingTheHighlightedNameAgainSelectsIt) {
    // After a refused delete OK and Delete are off while the name stays highlighted; a click
    // on it must turn them on again, or a lone player could never log in.
    writeProfile(kDialogAnn);
    answerPasswords({std::nullopt, QString("secret")});
    bool okAfterRefusal = true, okAfterClick = false;
    QString pastedName;
    dialogs_.modalHandlers["frmPlayer"] = [&](QDialog& dlg) {
        dlg.show();
        auto* list = dlg.findChild<QListWidget*>("lbxNames");
        auto* ok = dlg.findChild<QPushButton*>("cmdOK");
        dlg.findChild<QPushButton*>("cmdDelete")->click();
        okAfterRefusal = ok->isEnabled();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        okAfterClick = ok->isEnabled();
        auto* name = dlg.findChild<QLineEdit*>("txtName");
        name->setText("Carol\r\nend");
        pastedName = name->text();
        name->clear();
        ok->click();
        return dlg.result();
    };
    EXPECT_TRUE(PlayerDialog::showPlayerDialog());
    EXPECT_FALSE(okAfterRefusal);
    EXPECT_TRUE(okAfterClick);
    EXPECT_EQ(pastedName, "Carol");
    EXPECT_EQ(session().PlayerName, "Ann");
    EXPECT_EQ(profileText(), kDialogAnn);
}

// A name typed and Enter pressed (Return, or the keypad's Enter) is added as Add adds it: the new
// player's password is asked for and the name is listed; the player highlighted in the list is
// not logged in (OK is the dialog's default button).
TEST_F(ProfileTest, EnterInTheNameFieldAddsTheName) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const std::string which = key == Qt::Key_Return ? "Return" : "keypad Enter";
        writeProfile(kDialogAnn);
        session().PlayerName.clear();
        prompts_.clear();
        dialogs_.modalsShown.clear();
        answerPasswords({QString("c")});
        QStringList listed;
        bool okPressed = false;
        dialogs_.modalHandlers["frmPlayer"] = [&](QDialog& dlg) {
            dlg.show();
            auto* name = dlg.findChild<QLineEdit*>("txtName");
            name->setFocus();
            QTest::keyClicks(name, "Carol");
            QTest::keyClick(name, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            auto* list = dlg.findChild<QListWidget*>("lbxNames");
            for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
            okPressed = dlg.result() == QDialog::Accepted || !dlg.isVisible();
            dlg.reject();
            return dlg.result();
        };
        EXPECT_FALSE(PlayerDialog::showPlayerDialog()) << which;
        EXPECT_FALSE(okPressed) << which;
        EXPECT_EQ(dialogs_.modalsShown, (QStringList{"frmPlayer", "frmPassword"})) << which;
        EXPECT_EQ(prompts_, QStringList{"New Password"}) << which;
        EXPECT_EQ(listed, (QStringList{"Ann", "Carol"})) << which;
        EXPECT_TRUE(session().PlayerName.isEmpty()) << which;
    }
}

TEST_F(ProfileTest, DialogsRenderForALook) {
    writeProfile(kDialogAnn + kLowerAnn + kDialogBob);
    PlayerDialog player;
    player.load();
    player.findChild<QLineEdit*>("txtName")->setText("Carol");
    player.adjustSize();
    const QImage playerImage = player.grab().toImage();
    EXPECT_TRUE(playerImage.save(testOutputPath("profile_player_dialog.png")));
    EXPECT_GT(playerImage.width(), 200);

    PasswordDialog password;
    password.form().prepareNew();
    password.SetCaption("New Password");
    password.findChild<QLabel*>("lblVerify")->show();
    password.findChild<QLineEdit*>("txtVerify")->show();
    password.findChild<QLineEdit*>("txtPassword")->setText("abc");
    password.adjustSize();
    EXPECT_TRUE(password.grab().toImage().save(testOutputPath("profile_password_dialog.png")));
}
