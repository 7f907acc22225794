#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

TEST(Clock, VirtualClockRunsWaitsInstantly) {
    VirtualClock vc(0);
    ClockOverride guard(&vc);
    Clock::instance().sleepMs(500);
    Clock::instance().sleepPumping(100);
    EXPECT_EQ(Clock::instance().nowMs(), 600);
}

TEST(Clock, SystemClockIsMonotonic) {
    SystemClock c;
    const qint64 a = c.nowMs();
    c.sleepMs(5);
    EXPECT_GE(c.nowMs() - a, 5);
}

TEST(Dialogs, ScriptedAnswersAndRecords) {
    ScriptedDialogs d;
    DialogsOverride guard(&d);
    d.answers.push_back(AnsNo);
    EXPECT_EQ(Dialogs::instance().messageBox("Quit?", YesNo | Question, "Q"), AnsNo);
    EXPECT_EQ(Dialogs::instance().messageBox("Done", OkOnly, "T"), AnsOk);  // first button
    EXPECT_EQ(Dialogs::instance().messageBox("Go on?", YesNoCancel, "T"), AnsYes);
    ASSERT_EQ(d.shown.size(), 2 + 1);
    EXPECT_EQ(d.shown[0].text, "Quit?");
    EXPECT_EQ(d.shown[0].style, YesNo | Question);
    QDialog dlg;
    dlg.setObjectName("frmPlayer");
    d.modalHandlers["frmPlayer"] = [](QDialog&) { return 1; };
    EXPECT_EQ(Dialogs::instance().runModal(dlg), 1);
    EXPECT_EQ(d.modalsShown, QStringList{"frmPlayer"});
    EXPECT_EQ(Dialogs::instance().openFileName("Open", "Text (*.txt)|*.txt"), "");
}

// A box is at least as wide as its title needs in the title bar the desktop frames it with: the
// title in the title bar's font (bold, as desktops draw it), centred on the bar and clear of the
// minimise, maximise and close buttons at either end, each as wide as the bar is high. A box
// whose text needs more stays as wide as its text. (No window manager here: the bar is the
// style's.)
TEST(Dialogs, ABoxIsAsWideAsItsTitleNeeds) {
    struct Case {
        const char* title;
        QString text;
    };
    const Case cases[] = {
        {"Connection Error", "Connection refused"},
        {"Password Verification Failure", "Wrong Password, try again."},
        {"Note", QString("A line of text much wider than the title of its box. ").repeated(3)},
    };
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics title(font);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    for (const Case& c : cases) {
        int width = 0, textWidth = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // As it stands once it has laid itself out.
            QCoreApplication::processEvents();
            width = box->width();
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == c.text) textWidth = label->width();
            box->accept();
        });
        QtDialogs().messageBox(c.text, OkOnly | Critical, c.title, nullptr);
        ASSERT_GT(width, 0) << c.title;
        EXPECT_GE(width, title.horizontalAdvance(c.title) + 6 * bar) << c.title;
        EXPECT_GE(textWidth, QFontMetrics(QApplication::font()).horizontalAdvance(c.text.left(40))) << c.title;
    }
}

TEST(Registry, KeysValuesAndRemoval) {
    QTemporaryDir dir;
    Registry r(dir.filePath("reg.ini"));
    r.setValue("CLSID\\{ABC}", "", "Staff Class");
    r.setValue("CLSID\\{ABC}\\InprocServer32", "ThreadingModel", "Apartment");
    bool found = false;
    EXPECT_EQ(r.value("CLSID\\{ABC}", "", &found), "Staff Class");
    EXPECT_TRUE(found);
    EXPECT_EQ(r.value("CLSID\\{ABC}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(r.subKeys("CLSID\\{ABC}"), QStringList{"InprocServer32"});
    r.removeKey("CLSID\\{ABC}");
    EXPECT_FALSE(r.keyExists("CLSID\\{ABC}"));
    r.value("CLSID\\{ABC}", "", &found);
    EXPECT_FALSE(found);
}

TEST(Paths, DataFilesLiveInTheDataFolder) {
    QTemporaryDir dir;
    const QString before = Paths::dataFolder();
    Paths::setDataFolder(dir.path());
    EXPECT_EQ(Paths::dataFile("\\Tonvale.txt"), dir.path() + "/Tonvale.txt");
    Paths::setDataFolder(before);
}
