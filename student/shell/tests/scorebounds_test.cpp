// The score bounds dialog: what it opens on, how a pick keeps the bounds apart, OK and Cancel;
// and that the bounds it shows are the ones a test is marked against.
#include "student/shell/scorebounds.h"

#include "shelltestsupport.h"

#include "platform/dialogs.h"
#include "student/profile/playersession.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace shell {
namespace {

using testing::ShellTest;

struct BoundsCase {
    const char* what;
    int upper, lower;            // the session's bounds when the dialog opens
    const char* shownUpper;
    const char* shownLower;
    const char* pickUpper;       // nullptr: no pick in that box
    const char* pickLower;
    const char* afterUpper;
    const char* afterLower;
    const char* offeredLower;    // the lower box's items after the picks
};

TEST(ScoreBounds, OpensPicksAndKeepsTheLowerBoundBelow) {
    // The lower box offers the bounds below the upper one alone: its steps, and the player's own.
    const char* under89 = "85 80 79 75 70 65 60 55 50";
    const char* under90 = "85 80 75 70 65 60 55 50";
    const BoundsCase cases[] = {
        // A new player's bounds are not steps: shown and kept as they are.
        {"a new player's bounds, untouched", 89, 79, "89", "79", nullptr, nullptr, "89", "79", under89},
        {"upper 80 over the player's lower 79", 89, 79, "89", "79", "80", nullptr, "80", "79", "79 75 70 65 60 55 50"},
        {"upper 75 over the player's lower 79", 89, 79, "89", "79", "75", nullptr, "75", "70", "70 65 60 55 50"},
        {"lower 90 is not offered under the player's upper 89", 89, 79, "89", "79", nullptr, nullptr, "89", "79", under89},
        {"lower 85 under the player's upper 89", 89, 79, "89", "79", nullptr, "85", "89", "85", under89},
        {"bounds off the lists' ends", 99, 52, "99", "52", nullptr, nullptr, "99", "52",
         "95 90 85 80 75 70 65 60 55 52 50"},
        {"lowest bounds", 60, 55, "60", "55", nullptr, nullptr, "60", "55", "55 50"},
        {"highest bounds", 100, 95, "100", "95", nullptr, nullptr, "100", "95", "95 90 85 80 75 70 65 60 55 50"},
        {"upper 70 over lower 75", 90, 75, "90", "75", "70", nullptr, "70", "65", "65 60 55 50"},
        {"upper 100 over lower 80", 90, 80, "90", "80", "100", nullptr, "100", "80", "95 90 85 80 75 70 65 60 55 50"},
        {"upper to the lower's value", 90, 80, "90", "80", "80", nullptr, "80", "75", "75 70 65 60 55 50"},
        {"lower 95 is not offered under upper 90", 90, 80, "90", "80", nullptr, nullptr, "90", "80", under90},
        {"lower picked below upper", 90, 80, "90", "80", nullptr, "50", "90", "50", under90},
        {"lower 60 is not offered under upper 60", 60, 50, "60", "50", nullptr, nullptr, "60", "50", "55 50"},
        // Stored bounds under every step: the box's own lower one is the pick below the upper.
        {"a stored 40 and 30: the only lower offered", 40, 30, "40", "30", nullptr, nullptr, "40", "30", "30"},
        {"upper 60 over a stored 40 and 30", 40, 30, "40", "30", "60", nullptr, "60", "30", "55 50 30"},
        // Stored the wrong way round or equal: open in order, and OK stores what is shown.
        {"stored 40 over 45", 40, 45, "40", "35", nullptr, nullptr, "40", "35", "35"},
        {"stored 70 over 70", 70, 70, "70", "65", nullptr, nullptr, "70", "65", "65 60 55 50"},
        {"stored 80 over 90", 80, 90, "80", "75", nullptr, nullptr, "80", "75", "75 70 65 60 55 50"},
        // Stored bounds that cannot be marked against open as a new player's.
        {"stored 0 and 0", 0, 0, "89", "79", nullptr, nullptr, "89", "79", under89},
        {"stored 3 over 3", 3, 3, "89", "79", nullptr, nullptr, "89", "79", under89},
        {"stored upper above 100", 150, 79, "89", "79", nullptr, nullptr, "89", "79", under89},
        {"stored lower below 0", 90, -5, "89", "79", nullptr, nullptr, "89", "79", under89},
        {"stored lower above 100", 90, 101, "89", "79", nullptr, nullptr, "89", "79", under89},
        // Low bounds that can: the lower one below the upper.
        {"stored 5 and 0", 5, 0, "5", "0", nullptr, nullptr, "5", "0", "0"},
        {"stored 5 over 5", 5, 5, "5", "0", nullptr, nullptr, "5", "0", "0"},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.what);
        tonvale::PlayerSession s;
        s.UpperBound = c.upper;
        s.LowerBound = c.lower;
        FrmScoreBounds dlg(s);
        EXPECT_EQ(dlg.cboUpper->currentText().toStdString(), c.shownUpper);
        EXPECT_EQ(dlg.cboLower->currentText().toStdString(), c.shownLower);
        if (c.pickUpper) {
            ASSERT_GE(dlg.cboUpper->findText(c.pickUpper), 0);
            emit dlg.cboUpper->activated(dlg.cboUpper->findText(c.pickUpper));
        }
        if (c.pickLower) {
            ASSERT_GE(dlg.cboLower->findText(c.pickLower), 0);
            emit dlg.cboLower->activated(dlg.cboLower->findText(c.pickLower));
        }
        EXPECT_EQ(dlg.cboUpper->currentText().toStdString(), c.afterUpper);
        EXPECT_EQ(dlg.cboLower->currentText().toStdString(), c.afterLower);
        QStringList offered;
        for (int i = 0; i < dlg.cboLower->count(); ++i) offered << dlg.cboLower->itemText(i);
        EXPECT_EQ(offered.join(" ").toStdString(), c.offeredLower);
        dlg.cmdOK->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(s.UpperBound, QString(c.afterUpper).toInt());
        EXPECT_EQ(s.LowerBound, QString(c.afterLower).toInt());
    }
}

TEST(ScoreBounds, CancelChangesNothingAndTheBoxesTakeNoTyping) {
    tonvale::PlayerSession s;
    s.UpperBound = 89;
    s.LowerBound = 79;
    s.IntervalStyle = 2;
    FrmScoreBounds dlg(s);
    EXPECT_EQ(dlg.windowTitle(), "Score Range");
    EXPECT_FALSE(dlg.cboUpper->isEditable());
    EXPECT_FALSE(dlg.cboLower->isEditable());
    QStringList upper, lower;
    for (int i = 0; i < dlg.cboUpper->count(); ++i) upper << dlg.cboUpper->itemText(i);
    for (int i = 0; i < dlg.cboLower->count(); ++i) lower << dlg.cboLower->itemText(i);
    // The steps, and the player's own bound among them; the lower box offers those below the upper.
    EXPECT_EQ(upper, (QStringList{"100", "95", "90", "89", "85", "80", "75", "70", "65", "60"}));
    EXPECT_EQ(lower, (QStringList{"85", "80", "79", "75", "70", "65", "60", "55", "50"}));
    EXPECT_TRUE(dlg.lblInfo->text().startsWith("Change the limits for the scores here.\r\n\r\nA score equal"));
    emit dlg.cboUpper->activated(0);
    emit dlg.cboLower->activated(dlg.cboLower->count() - 1);
    dlg.cmdCancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(s.UpperBound, 89);
    EXPECT_EQ(s.LowerBound, 79);
    EXPECT_EQ(s.IntervalStyle, 2);
}

// Whatever the stored bounds and whatever is picked, one box after the other, the lower bound
// the box shows stays below the upper one and is no less than 0, the lower box offers nothing
// else, and OK stores the two as shown.
TEST(ScoreBounds, EveryPickKeepsTheLowerBoundBelowTheUpper) {
    const QPair<int, int> stored[] = {{89, 79}, {40, 30}, {40, 45}, {70, 70}, {100, 95}, {60, 55}, {55, 20}, {5, 0},
                                      {5, 5},   {0, 0},   {3, 3},   {150, 79}, {90, -5}, {-10, -20}};
    for (const auto& [upper, lower] : stored) {
        for (int order = 0; order < 2; ++order) {
            tonvale::PlayerSession probe;
            probe.UpperBound = upper;
            probe.LowerBound = lower;
            FrmScoreBounds shape(probe);
            for (int u = 0; u < shape.cboUpper->count(); ++u) {
                for (int l = 0; l < shape.cboLower->count(); ++l) {
                    tonvale::PlayerSession s;
                    s.UpperBound = upper;
                    s.LowerBound = lower;
                    FrmScoreBounds dlg(s);
                    const QString pickU = shape.cboUpper->itemText(u), pickL = shape.cboLower->itemText(l);
                    SCOPED_TRACE(QStringLiteral("stored %1/%2, %3 %4 then %5 %6")
                                     .arg(upper)
                                     .arg(lower)
                                     .arg(order ? "lower" : "upper", order ? pickL : pickU, order ? "upper" : "lower",
                                          order ? pickU : pickL)
                                     .toStdString());
                    auto pick = [](QComboBox* box, const QString& text) {
                        emit box->activated(box->findText(text));
                    };
                    if (order == 0) {
                        pick(dlg.cboUpper, pickU);
                        pick(dlg.cboLower, pickL);
                    } else {
                        pick(dlg.cboLower, pickL);
                        pick(dlg.cboUpper, pickU);
                    }
                    const int shownUpper = dlg.cboUpper->currentText().toInt();
                    const int shownLower = dlg.cboLower->currentText().toInt();
                    EXPECT_LT(shownLower, shownUpper);
                    EXPECT_GE(shownLower, 0);
                    EXPECT_LE(shownUpper, 100);
                    for (int i = 0; i < dlg.cboLower->count(); ++i)
                        EXPECT_LT(dlg.cboLower->itemText(i).toInt(), shownUpper) << dlg.cboLower->itemText(i).toStdString();
                    dlg.cmdOK->click();
                    EXPECT_EQ(s.UpperBound, shownUpper);
                    EXPECT_EQ(s.LowerBound, shownLower);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

// The player's own bound stays a pick once another is picked.
TEST(ScoreBounds, ThePlayersOwnBoundCanBePickedAgain) {
    tonvale::PlayerSession s;
    s.UpperBound = 89;
    s.LowerBound = 79;
    FrmScoreBounds dlg(s);
    emit dlg.cboUpper->activated(dlg.cboUpper->findText("75"));
    ASSERT_EQ(dlg.cboLower->currentText(), "70");
    emit dlg.cboUpper->activated(dlg.cboUpper->findText("89"));
    emit dlg.cboLower->activated(dlg.cboLower->findText("79"));
    EXPECT_EQ(dlg.cboUpper->currentText(), "89");
    EXPECT_EQ(dlg.cboLower->currentText(), "79");
    EXPECT_EQ(dlg.cboUpper->count(), 10);
    EXPECT_EQ(dlg.cboLower->count(), 9);  // 85 down to 50, and 79
    dlg.cmdOK->click();
    EXPECT_EQ(s.UpperBound, 89);
    EXPECT_EQ(s.LowerBound, 79);
}

TEST(ScoreBounds, RunsModallyThroughTheDialogsService) {
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard(&dialogs);
    tonvale::PlayerSession s;
    dialogs.modalHandlers["frmScoreBounds"] = [](QDialog& d) {
        auto& dlg = static_cast<FrmScoreBounds&>(d);
        emit dlg.cboUpper->activated(dlg.cboUpper->findText("75"));
        dlg.cmdOK->click();
        return dlg.result();
    };
    EXPECT_EQ(showScoreBounds(s, nullptr), QDialog::Accepted);
    EXPECT_EQ(dialogs.modalsShown, QStringList{"frmScoreBounds"});
    EXPECT_EQ(s.UpperBound, 75);
    EXPECT_EQ(s.LowerBound, 70);
}

// Options > Score Settings pressed OK untouched by a new player (89 and 79): a test of lesson 7
// is marked against the bounds the box showed, before and after. 83 % repeats the exercise.
TEST_F(ShellTest, ScoreSettingsLeftAsTheyAreMarkAsTheyShow) {
    writeProfile(testing::twoPlayerProfile());
    auto frm = loadedWindow();
    scriptLogin("Bob", "b");
    frm->runMenuCommand("mnuGamePlayer");
    ASSERT_EQ(session().PlayerName, "Bob");
    ASSERT_FALSE(frm->menus()->item("mnuPracticeMode")->isChecked());
    QStringList shown;
    dialogs_.modalHandlers["frmScoreBounds"] = [&shown](QDialog& d) {
        auto& dlg = static_cast<FrmScoreBounds&>(d);
        shown = QStringList{dlg.cboUpper->currentText(), dlg.cboLower->currentText()};
        dlg.cmdOK->click();
        return dlg.result();
    };
    frm->runMenuCommand("mnuBounds");
    EXPECT_EQ(shown.join(" ").toStdString(), "89 79");
    EXPECT_EQ(session().UpperBound, 89);
    EXPECT_EQ(session().LowerBound, 79);

    double score = 0;
    frm->lessonTable.setRow(7, {[](lessons::LessonContext& ctx) { ctx.state.ExerciseRunning = true; },
                                [&score](lessons::LessonContext& ctx) { ctx.state.ExerciseScore = score; }, {}});
    frm->lvwLesson->topLevelItem(6)->setSelected(true);
    frm->lvwLesson->topLevelItem(0)->setSelected(false);
    dialogs_.answers.push_back(platform::AnsYes);
    frm->cmdStart_Click();
    ASSERT_EQ(frm->state.CurrentLesson, 7);
    // As the box says: at or above the upper bound the next exercise, below the lower one the
    // one before (from exercise 2, level 3), between them this one again.
    const struct { double score; int level; } cases[] = {{83, 3}, {79, 3}, {78.9, 2}, {89, 4}, {88.9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        frm->state.CurrentLevel = 3;
        frm->state.ExerciseRunning = true;
        score = c.score;
        frm->cmdStop->click();
        EXPECT_FALSE(frm->state.ExerciseRunning) << "not marked";
        EXPECT_EQ(frm->state.CurrentLevel, c.level);
    }
    frm->close();
}

} // namespace
} // namespace shell
