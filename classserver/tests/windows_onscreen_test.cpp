// Every window and dialog of the class server as a teacher opens it, on a real X screen of a
// school size with a window manager (openbox) framing them: each stands inside the screen's
// available area, frame included, centred on the main window where the area lets it; the main
// window itself, on every start, stands inside the area, centred in it. Pictures:
// test-output/hallbrin_onscreen_<screen>_report.png (the whole screen with the report preview)
// and hallbrin_onscreen_<screen>_second_start.png (a second class server started beside the first).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "common/helpwindow.h"
#include "common/report/reportpreview.h"
#include "common/testing/placedwindows.h"
#include "common/testing/windowmanager.h"
#include "common/windowplacement.h"
#include "screenshots.h"
#include "testoutput.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

using testdisplay::rectText;
using testdisplay::settleFramed;

class HallbrinOnScreen : public WindowFixture {
protected:
    static void TearDownTestSuite() { testdisplay::WindowManager::stop(); }

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display (run under xvfb-run)";
        if (!testdisplay::WindowManager::installed()) GTEST_SKIP() << "openbox is not installed";
        ASSERT_TRUE(testdisplay::WindowManager::start()) << "openbox did not start";
        WindowFixture::SetUp();
        screen_ = QGuiApplication::primaryScreen();
        avail_ = screen_->availableGeometry();
        const QSize size = screen_->geometry().size();
        tag_ = QString("hallbrin_onscreen_%1x%2").arg(size.width()).arg(size.height());
        w->show();   // as the program shows it
        settleFramed(*w);
    }
    void TearDown() override {
        if (auto* help = common::HelpWindow::current()) delete help;
    }

    // Checks where `window` stands once framed: inside the area, centred on the main window
    // on each axis where the area lets it.
    void expectPlaced(const QWidget& window, const std::string& what) {
        const QRect r = common::frameGeometry(window), on = common::frameGeometry(*w);
        EXPECT_FALSE(common::frameMargins(window).isNull()) << what << " was never framed";
        EXPECT_TRUE(avail_.contains(r)) << what << " " << rectText(r) << " outside " << rectText(avail_);
        EXPECT_EQ(testdisplay::offCentre(r, on, avail_), "") << what;
    }

    QScreen* screen_ = nullptr;
    QRect avail_;
    QString tag_;
};

// Started again while the first still runs (each on a data folder and port of its own), and once
// more after those have closed: the window manager would put a second window where the first
// leaves room, if anywhere, and a window of 900x600 on a screen of 768 has little to spare. Every
// start stands inside the area, frame included, with the status bar (where a Refresh's result is
// written) on the screen.
TEST_F(HallbrinOnScreen, TheMainWindowStandsInsideTheScreenOnEveryStart) {
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    std::vector<std::unique_ptr<frmHallbrin>> started;
    // Inside the area, centred in it, with its status bar on the screen. The window is waited
    // for (a bound on a hang, not a measure) until it stands so: it is placed again once framed.
    auto expectOnScreen = [&](const QWidget& window, const std::string& which) {
        auto centred = [&] {
            const QPoint off = common::frameGeometry(window).center() - avail_.center();
            return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
        };
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kHangBoundMs && !centred()) settle(50);
        const QRect r = common::frameGeometry(window);
        EXPECT_FALSE(common::frameMargins(window).isNull()) << which << " was never framed";
        EXPECT_TRUE(avail_.contains(r)) << which << " " << rectText(r) << " outside " << rectText(avail_);
        EXPECT_TRUE(centred()) << which << " " << rectText(r) << " is not centred in " << rectText(avail_);
        const QWidget* bar = window.findChild<QStatusBar*>();
        ASSERT_TRUE(bar && bar->isVisible()) << which;
        const QRect barAt(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_TRUE(avail_.contains(barAt)) << which << ": its status bar " << rectText(barAt);
    };
    auto start = [&](const std::string& which) {
        folders.push_back(std::make_unique<QTemporaryDir>());
        const QString data = folders.back()->path() + "/data", share = folders.back()->path() + "/share";
        EXPECT_TRUE(QDir().mkpath(data) && putTemplate(share));
        started.push_back(std::make_unique<frmHallbrin>(scratchOptions(data, share)));
        frmHallbrin& window = *started.back();
        window.server().setHostNameLookup({});
        window.Form_Load();
        window.show();
        settleFramed(window);
        expectOnScreen(window, which);
        return &window;
    };
    expectOnScreen(*w, "the first start");
    frmHallbrin* second = start("a second start");
    second->lblRefresh->setPlainStatus("Refresh: 4 of 4 programs answered; 4 players imported.");
    settle(200);
    const QImage shot = screen_->grabWindow(0).toImage();
    EXPECT_TRUE(shot.save(testOutputPath(tag_ + "_second_start.png")));
    EXPECT_GT(colourVariety(shot.copy(common::frameGeometry(*second)), 3), 4) << "the second window looks blank";
    start("a third start");
    for (auto& window : started) window->hide();
    w->hide();
    settle(200);
    start("a start after the others closed");
}

TEST_F(HallbrinOnScreen, EveryWindowStandsInsideTheScreenCentredOnTheMainWindow) {
    ASSERT_TRUE(avail_.contains(common::frameGeometry(*w))) << rectText(common::frameGeometry(*w));
    // Every modal window, run for real, is checked once framed and then closed.
    QStringList opened;
    dialogs.defaultModal = [&](QDialog& dlg) {
        QTimer::singleShot(0, &dlg, [&] {
            testdisplay::settlePlaced(dlg, *w, avail_);
            opened << dlg.objectName();
            expectPlaced(dlg, dlg.objectName().toStdString());
            dlg.reject();
        });
        return platform::QtDialogs().runModal(dlg);
    };
    select("Class 14");
    for (QAction* item : {w->mnuEditEdit, w->mnuViewConnections, w->mnuConfigNetwork, w->mnuConfigReport, w->mnuHelpAbout})
        item->trigger();
    for (const char* name : {"frmClass", "frmConnections", "frmConfig", "frmReportOptions", "frmAbout"})
        EXPECT_TRUE(opened.contains(name)) << name << " never opened; opened: " << opened.join(", ").toStdString();

    // The report's print preview, shown modeless, of a class with its students.
    const char* students[] = {"Ann Lindqvist", "Ben Osei", "Cara Mendes", "Dev Patel"};
    for (int i = 0; i < 4; ++i) {
        const qint64 id = addStudent(db, students[i], QString("LAB-0%1").arg(i + 1), 14);
        for (int k = 1; k <= 7; ++k)
            addLesson(db, id, {k, QString("Lesson %1").arg(k), "Incremental", 8, 1 + (i + k) % 5, 40 + (i * 13 + k * 7) % 60,
                               (i + k) % 6, 1 + (i * 3 + k) % 9});
    }
    w->UpdateTreeView();
    select("Class 14");
    w->mnuViewReport->trigger();
    common::ReportPreview* preview = w->rptStudentScores;
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isVisible());
    testdisplay::settlePlaced(*preview, *w, avail_);
    expectPlaced(*preview, "the report preview");
    EXPECT_TRUE(preview->cmdClose->isVisible());
    const QRect closeAt(preview->cmdClose->mapToGlobal(QPoint(0, 0)), preview->cmdClose->size());
    EXPECT_TRUE(avail_.contains(closeAt)) << "its Close button " << rectText(closeAt);
    const QImage shot = screen_->grabWindow(0).toImage();
    EXPECT_TRUE(shot.save(testOutputPath(tag_ + "_report.png")));
    EXPECT_GT(colourVariety(shot.copy(common::frameGeometry(*preview)), 3), 4) << "the preview looks blank";
    preview->close();

    // The help, modeless.
    w->mnuHelpContents->trigger();
    common::HelpWindow* help = common::HelpWindow::current();
    ASSERT_TRUE(help && help->isVisible());
    testdisplay::settlePlaced(*help, *w, avail_);
    expectPlaced(*help, "the help");

    // A message box with a long text.
    bool boxSeen = false;
    QTimer::singleShot(0, w.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        testdisplay::settlePlaced(*box, *w, avail_);
        boxSeen = true;
        expectPlaced(*box, "a message box");
        box->accept();
    });
    platform::QtDialogs().messageBox(QString("no profile from MUSIC-LAB-10, MUSIC-LAB-11\n").repeated(30),
                                     platform::OkOnly | platform::Information, "Refresh", w.get());
    EXPECT_TRUE(boxSeen) << "the message box never showed";
}

} // namespace
