// Pictures of the class server on a real X display (Xvfb), written to test-output/:
// hallbrin_roster.png (the main window with a populated roster), hallbrin_class_list.png and
// hallbrin_product_list.png (the list of a class and of a product), hallbrin_class_editor.png,
// hallbrin_report.png (the score report's preview), hallbrin_connections.png and
// hallbrin-refresh-12-silent.png (the window at 1024x768 after a Refresh of 30, 12 silent) and
// hallbrin-refresh-2-left.png (the next Refresh, after two of them were shut),
// hallbrin_opened_none_connected.png and hallbrin_opened_kept_work.png (what File > Open says).
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <cstdio>

#include "classserver/catalogue.h"
#include "classserver/frmclass.h"
#include "classserver/frmconnections.h"
#include "common/report/reportpreview.h"
#include "fakeclient.h"
#include "platform/vexel/vexel.h"
#include "screenshots.h"
#include "testoutput.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

// The screen where the window stands, saved; false when it looks blank.
bool shoot(QWidget* window, const QString& name, int minColours = 12) {
    // Waits before the grab, so that what was just shown or changed has been drawn on the screen.
    settle(300);
    // Window id 0 grabs the whole screen; copying the frame geometry keeps the title bar and
    // border, so the window must stand on that screen.
    const QImage screen = window->screen()->grabWindow(0).toImage();
    const QImage picture = screen.copy(window->frameGeometry());
    picture.save(testOutputPath(name));
    // A picture with fewer colours than minColours counts as blank. The default of 12 is raised by
    // callers for busier pictures: 30 for the roster, 20 for the lists.
    const int variety = colourVariety(picture);
    EXPECT_GE(variety, minColours) << name.toStdString() << " looks blank";
    return variety >= minColours;
}

// Builds a populated window: two named classes, nine students with lessons, and a window placed at
// a known spot with a fixed today.
class Screenshot : public WindowFixture {
protected:
    void SetUp() override {
        // Under any platform but xcb the test is skipped rather than failed, since grabWindow
        // needs a real display.
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display (run under xvfb-run)";
        WindowFixture::SetUp();
        execSql(db, "UPDATE Class SET ClassName = 'Strings', ClassYear = '2024', Grade = '5', Educator = 'Ms Lind' "
                    "WHERE ClassID = 14");
        execSql(db, "UPDATE Class SET ClassName = 'Winds', ClassYear = '2024', Grade = '6', Educator = 'Mr Okafor' "
                    "WHERE ClassID = 15");
        // Class 14 gets four students, 15 two, 11 two, and class 0 one; only that last one takes
        // the second branch below.
        const struct { const char* name; const char* computer; int cls; } people[] = {
            {"Ann Lindqvist", "LAB-01", 14}, {"Ben Osei", "LAB-02", 14},   {"Cara Mendes", "LAB-03", 14},
            {"Dev Patel", "LAB-04", 14},     {"Eli Novak", "LAB-05", 15},  {"Fay Chen", "LAB-06", 15},
            {"Gus Moreau", "LAB-07", 11},    {"Hana Sato", "LAB-08", 11},  {"Ivo Horvat", "LAB-09", 0},
        };
        int seed = 0;
        for (const auto& p : people) {
            // The seed is incremented before use, so the first student gets pw1 and seed 1, and
            // every value below differs per student.
            const qint64 id = addStudent(db, p.name, p.computer, p.cls, QString("pw%1").arg(++seed));
            // Only class 0 is below 11. Ivo gets six Sopranel lessons of 9 exercises "Beginner".
            // The others get seven Tonvale lessons "Incremental", of 9, 12, then 8 exercises.
            const bool second = p.cls < 11;
            const int lessons = second ? 6 : 7;
            for (int k = 1; k <= lessons; ++k) {
                const int exercises = second ? 9 : (k == 2 ? 12 : (k == 1 ? 9 : 8));
                // The result ranges over 0..exercises+1. For Ann (seed 1), lesson 1 gives (3+5) %
                // 11 = 8 of 9. The next fields range over 1..5, 40..99 and 0..5.
                const int done = (seed * 3 + k * 5) % (exercises + 2);
                addLesson(db, id, {k, LessonCatalogue::instance().entry(second ? Product::Sopranel : Product::Tonvale, k).name,
                                   second ? "Beginner" : "Incremental", exercises, 1 + (seed + k) % 5,
                                   40 + (seed * 7 + k * 11) % 60, done, (seed + k) % 6});
            }
        }
        // At 0,0 the whole frame lies inside the grabbed screen, so the copy in shoot is not cut.
        w->move(0, 0);
        w->resize(1000, 640);
        w->show();
        w->UpdateTreeView();
        // A fixed day keeps any date-dependent text the same from run to run.
        w->today = [] { return QDate(2024, 10, 7); };
    }
};

} // namespace

TEST_F(Screenshot, MainWindowWithARoster) {
    // Ann is in class 14 with seven Tonvale lessons, hence the seven rows checked below.
    select("Ann LindqvistLAB-01014");
    ASSERT_TRUE(w->tvwLesson->isVisible());
    ASSERT_TRUE(w->lvwLesson->isVisible());
    ASSERT_EQ(w->lvwLesson->topLevelItemCount(), 7);
    // Set by hand rather than by a Refresh, so the picture shows a filled status bar without any
    // client.
    w->lblRefresh->setPlainStatus("Refresh: 8 of 9 programs answered; 8 players imported; no profile from LAB-09.");
    shoot(w.get(), "hallbrin_roster.png", 30);
    select("Class 14");
    shoot(w.get(), "hallbrin_class_list.png", 20);
    select("Prod2");
    ASSERT_EQ(w->lvwLesson->topLevelItemCount(), 11);
    shoot(w.get(), "hallbrin_product_list.png", 20);
}

TEST_F(Screenshot, ClassEditor) {
    select("Class 14");
    bool shown = false;
    // Runs in place of the modal loop of frmClass. It shows and centres the dialog, checks it
    // holds class 14's educator, shoots, then cancels. shown records that it ran and the picture
    // was not blank.
    dialogs.modalHandlers["frmClass"] = [&](QDialog& d) {
        auto& dlg = static_cast<FrmClass&>(d);
        dlg.show();
        // Centres the dialog on the main window. With a frame centre near (500, 320) and a 400x300
        // dialog, its corner lands at (300, 170).
        dlg.move(w->frameGeometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
        settle(200);
        EXPECT_TRUE(dlg.txtClassName->isVisible());
        EXPECT_TRUE(dlg.cmdUpdate->isVisible());
        EXPECT_EQ(dlg.txtEducator->text(), "Ms Lind");
        shown = shoot(&dlg, "hallbrin_class_editor.png");
        dlg.cmdCancel->click();
        return dlg.result();
    };
    w->mnuEditEdit->trigger();
    EXPECT_TRUE(shown);
}

// What File > Open says: a class database opened with no student program connected, and kept
// work, opened as it was kept.
TEST_F(Screenshot, WhatOpenSays) {
    QTemporaryDir folder;
    const QString monday = folder.path() + "/Monday.mdb";
    // Opening a copy leaves the fixture's database unchanged for the kept-work case below.
    ASSERT_TRUE(copyDatabase(db, monday));
    int polls = 0;
    QObject::connect(w.get(), &frmHallbrin::pollFinished, w.get(), [&polls] { ++polls; });
    // The file dialog is answered with this path when Open asks for one.
    dialogs.files = {monday};
    w->mnuFileOpen->trigger();
    // Opening a class database starts a poll; its end is awaited before the status text is read.
    ASSERT_TRUE(waitUntil([&] { return polls == 1; }));
    ASSERT_TRUE(w->lblRefresh->isVisible());
    EXPECT_EQ(w->lblRefresh->text(), "Opened Monday.mdb; no student program is connected.");
    shoot(w.get(), "hallbrin_opened_none_connected.png", 20);

    // A file named like kept work is opened without asking any program, so isPolling is already
    // false right after the trigger, with no wait.
    const QString kept = folder.path() + "/default-2024-10-07-0915.mdb.bak";
    ASSERT_TRUE(copyDatabase(monday, kept));
    dialogs.files = {kept};
    w->mnuFileOpen->trigger();
    EXPECT_FALSE(w->isPolling());
    EXPECT_EQ(w->lblRefresh->text(), "Opened default-2024-10-07-0915.mdb.bak as it was kept; no student program was "
                                     "asked.");
    EXPECT_EQ(w->tvwLesson->topLevelItem(0)->text(0), "default-2024-10-07-0915.mdb.bak");
    shoot(w.get(), "hallbrin_opened_kept_work.png", 20);
}

TEST_F(Screenshot, ReportPreview) {
    select("Class 14");
    w->mnuViewReport->trigger();
    common::ReportPreview* preview = w->rptStudentScores;
    ASSERT_NE(preview, nullptr);
    // Placed and sized so the whole preview stands on the screen for the grab.
    preview->move(40, 20);
    preview->resize(900, 980);
    settle(300);
    ASSERT_TRUE(preview->isVisible());
    ASSERT_TRUE(preview->preview->isVisible());
    ASSERT_TRUE(preview->cmdExportPdf->isVisible());
    shoot(preview, "hallbrin_report.png", 20);
}

TEST_F(Screenshot, ConnectionsView) {
    // Each fake client answers only @@COMPUTERNAME: the command, ":>", the payload and CRLF.
    FakeClient lab1(w->listeningPort()), lab5(w->listeningPort());
    lab1.onRequest = [](FakeClient& c, const QString& cmd) {
        if (cmd == "@@COMPUTERNAME") c.send("@@COMPUTERNAME:>LAB-01\r\n");
    };
    lab5.onRequest = [](FakeClient& c, const QString& cmd) {
        if (cmd == "@@COMPUTERNAME") c.send("@@COMPUTERNAME:>LAB-05\r\n");
    };
    // Both must be counted before the dialog opens, so each has a row.
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 2; }));
    bool shown = false;
    dialogs.modalHandlers["frmConnections"] = [&](QDialog& d) {
        auto& dlg = static_cast<FrmConnections&>(d);
        dlg.show();
        dlg.move(w->frameGeometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
        // The dialog asks each client in turn; only after that does LAB-01's row say Connected.
        EXPECT_TRUE(waitUntil([&] { return !dlg.isAsking(); }));
        EXPECT_EQ(dlg.row("LAB-01")->text(1), "Connected");
        EXPECT_TRUE(dlg.lvwConnections->isVisible());
        shown = shoot(&dlg, "hallbrin_connections.png");
        dlg.cmdOK->click();
        return dlg.result();
    };
    w->mnuViewConnections->trigger();
    EXPECT_TRUE(shown);
}

// A room of 30 on a 1024x768 screen, 12 of its laptops asleep: the status bar names as many as
// fit and counts the rest, and keeps saying it while the menus are used.
TEST_F(Screenshot, RefreshOfThirtyWithTwelveSilent) {
    std::vector<std::unique_ptr<FakeClient>> room;
    for (int i = 1; i <= 30; ++i) {
        room.push_back(std::make_unique<FakeClient>(w->listeningPort()));
        // Pads to two digits, so 5 becomes MUSIC-LAB-05, as the expected names need.
        const QString name = QString("MUSIC-LAB-%1").arg(i, 2, 10, QChar('0'));
        room.back()->onRequest = FakeClient::answering(
            name, "Tonvale 1.2",
            platform::Vexel::EncodeText(block(QString("Student %1").arg(i), "pw", {"lesson1=L3S80M5Q2"}),
                                        platform::kStoredTextKey));
        // Waiting for each client to be counted before the next connects keeps them in slot order.
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == i; }));
    }
    int polls = 0;
    QObject::connect(w.get(), &frmHallbrin::pollFinished, w.get(), [&polls] { ++polls; });
    w->mnuRefresh->trigger();
    // Thirty clients answering one after another can take long, hence the 60-second wait.
    ASSERT_TRUE(waitUntil([&] { return polls == 1; }, 60000));
    // Clients 10 through 21, twelve of them, stop answering; 30 − 12 = 18 answer, as checked
    // below.
    for (int i = 10; i <= 21; ++i) room[i - 1]->onRequest = nullptr;  // asleep
    w->mnuRefresh->trigger();
    // Waits for those twelve requests to end by timing out, before the poll can finish.
    ASSERT_TRUE(silentOnesTimeOut(w->server(), 12));
    ASSERT_TRUE(waitUntil([&] { return polls == 2; }, 60000));
    w->resize(1024, 768);
    settle(300);
    // A menu opened and closed: its status tips leave the result where it is.
    w->mnuView->popup(w->mapToGlobal(QPoint(60, 30)));
    settle(200);
    w->mnuView->close();
    ASSERT_TRUE(w->lblRefresh->isVisible());
    const QString shown = w->lblRefresh->text();
    std::printf("status bar after a Refresh of 30 with 12 silent: %s\n", qPrintable(shown));
    RecordProperty("statusBar", shown.toStdString());
    EXPECT_TRUE(shown.startsWith("Refresh: 18 of 30 programs answered; "));
    // Silent clients are named from the lowest; those that do not fit are counted at the end,
    // while the tooltip lists all twelve.
    EXPECT_TRUE(shown.contains("no profile from MUSIC-LAB-10, MUSIC-LAB-11")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression(" and [0-9]+ more\\.$"))) << shown.toStdString();
    EXPECT_LE(w->lblRefresh->fontMetrics().horizontalAdvance(shown), w->lblRefresh->contentsRect().width());
    EXPECT_TRUE(w->lblRefresh->toolTip().contains("MUSIC-LAB-21: no answer in time"));
    shoot(w.get(), "hallbrin-refresh-12-silent.png", 20);

    // Two laptops are shut: the next Refresh names them, beside the silent ones.
    for (int i : {3, 25}) {
        const int before = w->server().clientCount();
        // room is indexed from 0, so clients 3 and 25 leave. Each leave is awaited so the server
        // has dropped it before the next Refresh.
        room[i - 1]->socket.disconnectFromHost();
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == before - 1; }));
    }
    w->mnuRefresh->trigger();
    ASSERT_TRUE(silentOnesTimeOut(w->server(), 12));
    ASSERT_TRUE(waitUntil([&] { return polls == 3; }, 60000));
    settle(300);
    const QString left = w->lblRefresh->text();
    std::printf("status bar after two left: %s\n", qPrintable(left));
    // 28 remain connected and the same 12 stay silent, so 16 answer.
    EXPECT_TRUE(left.startsWith("Refresh: 16 of 28 programs answered; ")) << left.toStdString();
    EXPECT_TRUE(left.endsWith("; MUSIC-LAB-03, MUSIC-LAB-25 left since the last Refresh.")) << left.toStdString();
    EXPECT_LE(w->lblRefresh->fontMetrics().horizontalAdvance(left), w->lblRefresh->contentsRect().width());
    EXPECT_TRUE(w->lblRefresh->toolTip().endsWith("Left since the last Refresh, no longer connected:\nMUSIC-LAB-03\nMUSIC-LAB-25"));
    shoot(w.get(), "hallbrin-refresh-2-left.png", 20);
}
