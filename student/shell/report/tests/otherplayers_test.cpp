// No save changes what another player is shown: every kind of save, over profiles as hand edits,
// other programs and cut-short writes leave them, keeps each other player's place in the player
// list, lesson list and Student Report as it was.
#include "student/shell/report/studentreport.h"

#include "student/lessons/lessonlist.h"
#include "student/profile/playerdialog.h"
#include "student/profile/tests/testsupport.h"

#include <functional>
#include <map>
#include <set>
#include <string>

using namespace tonvale;
using namespace tonvale::testing;

namespace {

// All a player is shown: whether the player list holds them, the lesson list's rows and
// settings, and the Student Report's reading of each lesson.
std::string figuresOf(const QString& name) {
    QStringList out;
    const ProfileText profile = ProfileStore::read();
    bool listed = false;
    for (const PlayerEntry& p : ProfileStore::scanPlayers(profile.text)) listed = listed || p.name == name;
    out << (listed ? "listed" : "not listed");

    PlayerSession session;
    session.PlayerName = name;
    lessons::LessonList list;
    qint16 level = 0;
    list.setup(session, ProfileStore::profilePath(), level);
    out << QString("upper %1 lower %2 interval %3 practice %4 level %5")
               .arg(session.UpperBound).arg(session.LowerBound).arg(session.IntervalStyle)
               .arg(session.PracticeMode).arg(level);
    const common::LessonProgressTable report = report::readPlayerProgress(name);
    for (int l = 1; l <= 7; ++l) {
        const lessons::LessonRow& r = list.rows()[l];
        QString line = QString("lesson %1: %2 %3 %4 %5 %6 | report").arg(l).arg(r.level, r.completed, r.average, r.attempts)
                           .arg(r.checked);
        for (int f = 1; f <= 5; ++f) line += " " + report.LessonProgress[f][l];
        out << line + QString(" %1 %2 %3").arg(report.AverageScore[l]).arg(report.CompletedLevel[l]).arg(report.AttemptCount[l]);
    }
    return (name + ": " + out.join("; ")).toStdString();
}

// What follows the text's last line end: a last line cut short, or nothing.
QString cutLastLine(const QString& text) { return text.mid(text.lastIndexOf(common::CRLF) + 2); }

QStringList listedNames() {
    QStringList names;
    for (const PlayerEntry& p : ProfileStore::scanPlayers(ProfileStore::read().text)) names << p.name;
    return names;
}

QString passwordOf(const QString& name) {
    for (const PlayerEntry& p : ProfileStore::scanPlayers(ProfileStore::read().text))
        if (p.name == name) return p.password;
    return QString();
}

const QString kAnn = lines({"begin", "name=Ann", "password=a", "upper=85", "lesson1=L4S75M3Q6", "lesson3=L3S80M5Q2", "end"});
const QString kBo = lines({"begin", "name=Bo", "password=b", "lesson2=L3S64M2Q4", "practice=true", "end"});
const QString kCy = lines({"begin", "name=Cy", "password=c", "interval=1", "lesson1=L3S20M1Q2", "end"});
// Blocks that have lost their "end": each runs to the next "begin", or through the last whole line.
const QString kAnnUnended = lines({"begin", "name=Ann", "password=a", "lesson1=L4S75M3Q6"});
const QString kBoUnended = lines({"begin", "name=Bo", "password=b", "lesson1=L3S60M2Q2", "lesson7=L5S95M9Q4"});
const QString kCyUnended = lines({"begin", "name=Cy", "password=c", "lesson1=L3S20M1Q2", "lesson2=L4S10M1Q3"});

} // namespace

// Each kind of save, by each player in turn where the save is a player's own, over each odd
// profile: every other player is shown after it what was shown before.
TEST_F(ProfileTest, NoSaveChangesWhatAnotherPlayerIsShown) {
    const QString stray = lines({"written by hand", "password=outside", "lesson2=L5S90M9Q9"});
    const struct {
        const char* what;
        QString text;
    } profiles[] = {
        {"as written", kAnn + kBo + kCy},
        {"a block without its end between two", kAnn + kBoUnended + kCy},
        {"a block without its end, last", kAnn + kCy + kBoUnended},
        {"the last line cut in the last player's block", kAnn + kBo + kCyUnended + "lesson3=L4S75"},
        {"the last line cut after a whole block", kAnn + kBo + kCy + "lesson3=L4S75"},
        {"the last block's end cut", kAnn + kBo + kCy.chopped(2)},
        {"the last line cut to a begin", kAnn + kBoUnended + "begin"},
        {"stray lines", stray + kAnn + stray + kCy + stray},
        {"stray lines after a block that follows one without its end", kAnnUnended + kBo + stray + kCy},
        {"a block without a name or an end, then a player and stray lines",
         lines({"begin", "password=x", "lesson1=L3S1M1Q1"}) + kBo + lines({"name=Zed", "lesson4=L3S40M2Q2"}) + kCy},
        {"a player twice", kAnn + kBo + lines({"begin", "name=Ann", "password=two", "lesson1=L9S9M9Q9", "end"}) + kCy},
        {"keys in other letter case, blank lines, lines before the name",
         lines({"BEGIN", "Password=a", "lesson2=L3S30M3Q3", "NAME=Ann", "", "LESSON4=l5s90m7q3", "End"}) + kBo +
             lines({"begin", "name=Cy", "  ", "name=Other", "lesson1=L3S20M1Q2", "end"})},
    };

    const QString eve = lines({"begin", "name=Eve", "password=e", "lesson5=L3S50M2Q2", "end"});
    const QString imported = path("imported.txt");
    auto logIn = [this](PlayerForm& form, const QString& name) {
        for (const PlayerEntry& p : form.players)
            if (p.name == name) answerPasswords({p.password});
        form.clickList(int(form.names().indexOf(name)));
        form.clickOk();
        EXPECT_TRUE(form.accepted) << name.toStdString();
    };
    // The player as the program holds them once logged in: read by the lesson list.
    auto playing = [](PlayerSession& s, const QString& name) {
        s.PlayerName = name;
        s.PlayerPassword = passwordOf(name);
        lessons::LessonList list;
        qint16 level = 0;
        list.setup(s, ProfileStore::profilePath(), level);
        return level;
    };
    auto importing = [&](const QString& block, const QString& password) {
        ASSERT_TRUE(common::SaveStoredText(imported, block));
        dialogs_.files.push_back(imported);
        answerPasswords({password});
        EXPECT_EQ(ProfileStore::importPlayer(), ProfileStore::ImportResult::Imported);
    };
    const struct {
        const char* what;
        bool own;  // the save is the player's own, made by each player in turn
        std::function<void(const QString& player)> save;
    } saves[] = {
        {"log in", true, [&](const QString& player) {
             PlayerForm form;
             form.load();
             logIn(form, player);
         }},
        {"add Eve, log in as Eve", false, [&](const QString&) {
             PlayerForm form;
             form.load();
             answerPasswords({QString("e")});
             form.changeName("Eve");
             form.clickAdd();
             logIn(form, "Eve");
         }},
        {"add Eve, log in", true, [&](const QString& player) {
             PlayerForm form;
             form.load();
             answerPasswords({QString("e")});
             form.changeName("Eve");
             form.clickAdd();
             logIn(form, player);
         }},
        {"delete", true, [&](const QString& player) {
             PlayerForm form;
             form.load();
             answerPasswords({passwordOf(player)});
             form.clickList(int(form.names().indexOf(player)));
             form.clickDelete();
             EXPECT_FALSE(form.names().contains(player));
         }},
        {"a lesson result", true, [&](const QString& player) {
             PlayerSession s;
             playing(s, player);
             s.AverageScore[3] = 90;
             s.CompletedLevel[3] = 2;
             ++s.AttemptCount[3];
             EXPECT_EQ(ProfileStore::SaveProfile(s, 3, 3), ProfileStore::SaveResult::Saved);
         }},
        {"a password change", true, [&](const QString& player) {
             PlayerSession s;
             const qint16 level = playing(s, player);
             s.PlayerPassword = "new";
             EXPECT_EQ(ProfileStore::SaveProfile(s, 0, level, ProfileStore::SaveReason::Password),
                       ProfileStore::SaveResult::Saved);
         }},
        {"Score Settings, practice mode and interval naming", true, [&](const QString& player) {
             PlayerSession s;
             const qint16 level = playing(s, player);
             s.UpperBound = 95;
             s.LowerBound = 60;
             s.PracticeMode = !s.PracticeMode;
             s.IntervalStyle = 2;
             EXPECT_EQ(ProfileStore::SaveProfile(s, 0, level, ProfileStore::SaveReason::Settings),
                       ProfileStore::SaveResult::Saved);
         }},
        {"import Eve", false, [&](const QString&) { importing(eve, "e"); }},
        {"import over the player", true, [&](const QString& player) {
             importing(lines({"begin"}) + "name=" + player + common::CRLF + lines({"password=i", "lesson6=L4S70M3Q3", "end"}),
                       "i");
             EXPECT_EQ(messages(), QStringList{"Overwrite?: User profile exists. Overwrite?"});
             dialogs_.shown.clear();
         }},
        {"export", true, [&](const QString& player) {
             session().PlayerName = player;
             dialogs_.files.push_back(path("exported.txt"));
             EXPECT_EQ(ProfileStore::exportPlayer(), ProfileStore::ExportResult::Exported);
         }},
    };

    for (const auto& profile : profiles) {
        SCOPED_TRACE(profile.what);
        writeProfile(profile.text);
        const QStringList players = listedNames();
        ASSERT_FALSE(players.isEmpty());
        for (const auto& save : saves) {
            SCOPED_TRACE(save.what);
            for (const QString& player : save.own ? players : QStringList{QString()}) {
                SCOPED_TRACE(player.toStdString());
                writeProfile(profile.text);
                session().reset();
                ProfileStore::forgetKept();
                dialogs_.shown.clear();
                // Everyone but the player saving and the one a save brings in.
                std::set<QString> others(players.begin(), players.end());
                others.erase(player);
                others.erase("Eve");
                std::map<QString, std::string> before;
                for (const QString& name : others) before[name] = figuresOf(name);

                save.save(player);
                EXPECT_EQ(messages().join('\n').toStdString(), "");
                for (const QString& name : others) EXPECT_EQ(figuresOf(name), before[name]);
                // Nor does anyone else come to be listed.
                for (const QString& name : listedNames())
                    EXPECT_TRUE(name == player || name == "Eve" || others.count(name)) << name.toStdString();
                // A last line cut short stays the file's last bytes, unended: no reader starts on it.
                EXPECT_EQ(cutLastLine(profileText()).toStdString(), cutLastLine(profile.text).toStdString());
            }
        }
    }
}
