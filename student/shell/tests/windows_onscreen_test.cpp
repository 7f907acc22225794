// Every window and dialog of the student program as a student opens it, a file dialog among
// them, on real X screens of school sizes with a window manager (openbox) framing them: each
// stands inside the screen's available area, frame included, centred on the window it belongs
// to where the area lets it.
// The help opens beside the lesson where there is room, else centred, never over the status
// bar; opened by a box's Help button, it shows above the main window and the box. A box is as
// wide as its title needs. Pictures: test-output/onscreen_<screen>_student_report.png,
// _file_dialog.png, _help.png, _help_from_box.png and _connection_error.png (the whole screen).
#include "shelltestsupport.h"

#include "common/helpwindow.h"
#include "common/testing/placedwindows.h"
#include "common/testing/screenshots.h"
#include "common/testing/testoutput.h"
#include "common/testing/windowmanager.h"
#include "common/windowplacement.h"
#include "student/shell/report/studentreport.h"
#include "student/shell/screenfit.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>

namespace shell {
namespace {

using testdisplay::rectText;
using testdisplay::settleFramed;

// Centred on `on` as far as `area` allows.
void expectCentredWithin(const QRect& r, const QRect& on, const QRect& area, const std::string& what) {
    EXPECT_EQ(testdisplay::offCentre(r, on, area), "") << what;
}

class OnScreenWindows : public testing::ShellTest {
protected:
    static void TearDownTestSuite() { testdisplay::WindowManager::stop(); }

    void SetUp() override {
        ShellTest::SetUp();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display (run under xvfb-run)";
        if (!testdisplay::WindowManager::installed()) GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(testdisplay::WindowManager::start()) << "openbox did not start";
        screen_ = QGuiApplication::primaryScreen();
        avail_ = screen_->availableGeometry();
        const QSize size = screen_->geometry().size();
        tag_ = QString("onscreen_%1x%2").arg(size.width()).arg(size.height());
        report::setReportToday([] { return QDate(2024, 3, 5); });
    }
    void TearDown() override {
        report::setReportToday(nullptr);
        if (auto* help = common::HelpWindow::current()) delete help;
        ShellTest::TearDown();
    }

    // The main window as the program shows it, Ann logged in.
    std::unique_ptr<FrmTonvale> mainWindow() {
        writeProfile(testing::twoPlayerProfile());
        auto frm = std::make_unique<FrmTonvale>();
        frm->Form_Load();
        showInsideScreen(*frm, frm->size());
        settleFramed(*frm);
        scriptLogin("Ann", "pw");
        frm->runMenuCommand("mnuGamePlayer");
        EXPECT_EQ(session().PlayerName, "Ann");
        return frm;
    }

    void shoot(const QString& what) {
        const QImage shot = screen_->grabWindow(0).toImage();
        EXPECT_TRUE(shot.save(testOutputPath(tag_ + "_" + what + ".png")));
        EXPECT_GT(colourVariety(shot, 3), 2) << what.toStdString() << ": the screen looks blank";
    }

    struct Seen {
        QString name;
        QRect frame, owner;
        bool framed;
    };

    // Every modal window the program runs is run for real, measured once framed and then
    // answered by `answers` (closed when it has none there).
    void measureEveryModal(std::map<QString, std::function<void(QDialog&)>> answers) {
        dialogs_.defaultModal = [this, answers](QDialog& dlg) {
            QTimer::singleShot(0, &dlg, [this, &dlg, answers] {
                const QWidget* owner = dlg.parentWidget() ? dlg.parentWidget()->window() : nullptr;
                if (owner) {
                    testdisplay::settlePlaced(dlg, *owner, avail_);
                } else {
                    settleFramed(dlg);
                }
                seen_.push_back({dlg.objectName(), common::frameGeometry(dlg),
                                 owner ? common::frameGeometry(*owner) : QRect(), !common::frameMargins(dlg).isNull()});
                if (dlg.objectName() == "rptStudentReport") shoot("student_report");
                // Answered, or closed when it asks for more than the answer gives.
                const auto answer = answers.find(dlg.objectName());
                if (answer != answers.end()) answer->second(dlg);
                if (dlg.isVisible()) dlg.reject();
            });
            return platform::QtDialogs().runModal(dlg);
        };
        dialogs_.modalHandlers.clear();
    }

    QScreen* screen_ = nullptr;
    QRect avail_;
    QString tag_;
    std::vector<Seen> seen_;
};

TEST_F(OnScreenWindows, EveryDialogStandsInsideTheScreenCentredOnItsOwner) {
    auto frm = mainWindow();
    ASSERT_TRUE(avail_.contains(common::frameGeometry(*frm))) << rectText(common::frameGeometry(*frm));
    measureEveryModal({
        // Export PDF... over the report: its file dialog, measured once framed.
        {"rptStudentReport",
         [this](QDialog& report) {
             QTimer::singleShot(0, &report, [this, &report] {
                 auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                 if (!files) return;
                 testdisplay::settlePlaced(*files, report, avail_);
                 shoot("file_dialog");
                 seen_.push_back({"a file dialog", common::frameGeometry(*files), common::frameGeometry(report),
                                  !common::frameMargins(*files).isNull()});
                 files->reject();
             });
             platform::QtDialogs().saveFileName("Export PDF", "PDF files (*.pdf)|*.pdf", "Student Report.pdf",
                                                &report, {});
         }},
        {"frmPlayer",
         [](QDialog& dlg) {
             auto* list = dlg.findChild<QListWidget*>("lbxNames");
             list->setCurrentItem(list->findItems("Ann", Qt::MatchExactly).value(0));
             dlg.findChild<QPushButton*>("cmdOK")->click();
         }},
        {"frmPassword",
         [](QDialog& dlg) {
             dlg.findChild<QLineEdit*>("txtPassword")->setText("pw");
             dlg.findChild<QPushButton*>("cmdOK")->click();
         }},
    });
    const QStringList commands = {"mnuViewReport", "mnuConfigReport", "mnuGamePlayer", "mnuChangePassword",
                                  "mnuAbout",      "mnuBounds",       "mnuConfigNetwork"};
    for (const QString& command : commands) frm->runMenuCommand(command);

    QStringList names;
    for (const Seen& s : seen_) names << s.name;
    for (const char* expected : {"rptStudentReport", "a file dialog", "frmReportOptions", "frmPlayer", "frmPassword",
                                 "frmAbout", "frmScoreBounds", "frmConfig"})
        EXPECT_TRUE(names.contains(expected)) << expected << " never opened; opened: " << names.join(", ").toStdString();
    for (const Seen& s : seen_) {
        const std::string what = s.name.toStdString();
        EXPECT_TRUE(s.framed) << what << " was never framed";
        EXPECT_TRUE(avail_.contains(s.frame)) << what << " " << rectText(s.frame) << " outside " << rectText(avail_);
        if (s.owner.isValid()) {
            expectCentredWithin(s.frame, s.owner, avail_, what);
        }
    }

    // A message box with a long text, over the main window.
    QRect boxAt, boxOwner;
    QTimer::singleShot(0, frm.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        testdisplay::settlePlaced(*box, *frm, avail_);
        boxAt = common::frameGeometry(*box);
        boxOwner = common::frameGeometry(*frm);
        box->accept();
    });
    platform::QtDialogs().messageBox(QString("The student report could not be made.\r\n").repeated(30),
                                     platform::OkOnly | platform::Exclamation, "Student Report", frm.get());
    ASSERT_TRUE(boxAt.isValid()) << "the message box never showed";
    EXPECT_TRUE(avail_.contains(boxAt)) << rectText(boxAt);
    expectCentredWithin(boxAt, boxOwner, avail_, "message box");
    frm->close();
}

// The help opens where a tool window would: beside the main window where the screen has room,
// else centred on it; never over the status bar, and inside the screen.
TEST_F(OnScreenWindows, HelpOpensBesideTheLessonNeverOverTheStatusBar) {
    auto frm = mainWindow();
    frm->runMenuCommand("mnuHelpContent");
    common::HelpWindow* help = common::HelpWindow::current();
    ASSERT_TRUE(help && help->isVisible());
    settleFramed(*help);
    const QRect at = common::frameGeometry(*help), main = common::frameGeometry(*frm);
    const QStatusBar* status = frm->statusBar();
    const QRect statusAt(status->mapToGlobal(QPoint(0, 0)), status->size());
    EXPECT_TRUE(avail_.contains(at)) << rectText(at) << " outside " << rectText(avail_);
    EXPECT_FALSE(at.intersects(statusAt)) << rectText(at) << " over the status bar " << rectText(statusAt);
    // Room beside the main window for a readable help: it goes there.
    if (avail_.right() - main.right() >= 420 + 40) {
        EXPECT_FALSE(at.intersects(main)) << rectText(at) << " over the main window " << rectText(main);
    } else {
        EXPECT_LE(std::abs(at.center().x() - main.center().x()), 1) << rectText(at) << " on " << rectText(main);
    }
    EXPECT_GT(help->browser()->toPlainText().size(), 100);
    shoot("help");
    frm->close();
}

// Help pressed in a box that asks again after it (the box that starts each test set): the
// help shows above the main window and above the box; not behind the main window, which the
// desktop raises with the box, nor behind the box. Picture:
// test-output/onscreen_<screen>_help_from_box.png.
TEST_F(OnScreenWindows, HelpFromABoxShowsAboveTheMainWindowAndTheBox) {
    auto frm = mainWindow();
    const auto boxShown = [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QElapsedTimer t;
        t.start();
        while (!(box && box->windowHandle() && box->windowHandle()->isExposed() && !common::frameMargins(*box).isNull())) {
            if (t.elapsed() > kHangBoundMs) {
                // Answered all the same, so that the test goes on to its end.
                ADD_FAILURE() << "the box was not up and framed within " << kHangBoundMs / 1000 << " s";
                break;
            }
            settle(50);
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        }
        settle(200);
        return box;
    };
    bool helpPressed = false, seen = false;
    QImage screen, helpDrawn;
    QRect helpAt, boxAt;
    QTimer::singleShot(0, frm.get(), [&] {
        if (QMessageBox* box = boxShown()) {
            helpPressed = true;
            box->button(QMessageBox::Help)->click();
        }
    });
    platform::QtDialogs().messageBoxWithHelp("Starting lesson 1 exercise 1", platform::Information + platform::HelpButton,
                                             "Test Mode", frm.get(), [&] {
        frm->showHelp(1);
        // Looked at once the box asks again.
        QTimer::singleShot(0, frm.get(), [&] {
            QMessageBox* box = boxShown();
            common::HelpWindow* help = common::HelpWindow::current();
            if (!box || !help) return;
            seen = true;
            screen = screen_->grabWindow(0).toImage();
            helpDrawn = help->grab().toImage();
            helpAt = QRect(help->mapToGlobal(QPoint(0, 0)), help->size());
            boxAt = common::frameGeometry(*box);
            shoot("help_from_box");
            box->button(QMessageBox::Ok)->click();
        });
    });
    ASSERT_TRUE(helpPressed) << "the box never showed";
    ASSERT_TRUE(seen) << "the box never asked again after its help";
    // The help's text shows on the screen as the help draws it, where the box stands too: its
    // dark pixels are dark on the screen, over the box as elsewhere.
    int same = 0, compared = 0, sameOverBox = 0, overBox = 0;
    for (int y = 0; y < helpAt.height(); ++y)
        for (int x = 0; x < helpAt.width(); ++x) {
            const QPoint at = helpAt.topLeft() + QPoint(x, y);
            if (!screen.rect().contains(at) || qGray(helpDrawn.pixel(x, y)) >= 96) continue;
            const bool dark = qGray(screen.pixel(at)) < 96;
            ++compared;
            same += dark;
            if (boxAt.contains(at)) {
                ++overBox;
                sameOverBox += dark;
            }
        }
    ASSERT_GT(compared, 1000);
    EXPECT_GT(same, compared * 9 / 10) << same << " of " << compared << " of the help's dark pixels show: it is hidden";
    EXPECT_GE(sameOverBox, overBox * 9 / 10) << sameOverBox << " of " << overBox
                                             << " of the help's dark pixels where the box stands show: the box hides it";
    frm->close();
}

// A box is as wide as its title needs in the title bar the desktop frames it with: the
// "Connection Error" box shows its whole title, not "Conn... rror". Its frame is at least as
// wide as the title in the title bar's font (bold), centred on the bar and clear of the
// minimise, maximise and close buttons at either end, each about as wide as the bar is high.
// Picture: test-output/onscreen_<screen>_connection_error.png.
TEST_F(OnScreenWindows, ABoxIsAsWideAsItsTitle) {
    auto frm = mainWindow();
    QRect frame;
    int bar = 0;
    QTimer::singleShot(0, frm.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        settleFramed(*box);
        frame = common::frameGeometry(*box);
        bar = common::frameMargins(*box).top();
        shoot("connection_error");
        box->accept();
    });
    platform::QtDialogs().messageBox("Connection refused", platform::OkOnly | platform::Critical, "Connection Error",
                                     frm.get());
    ASSERT_TRUE(frame.isValid()) << "the box never showed";
    ASSERT_GT(bar, 0) << "the box was never framed";
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    EXPECT_GE(frame.width(), QFontMetrics(font).horizontalAdvance("Connection Error") + 6 * bar) << rectText(frame);
    EXPECT_TRUE(avail_.contains(frame)) << rectText(frame);
    frm->close();
}

} // namespace
} // namespace shell
