#include "common/helpwindow.h"

#include "platform/dialogs.h"
#include "userinput.h"
#include "waituntil.h"

#include <QFile>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// One window for every page; a page that is missing shows the index; the caller names it.
TEST(HelpWindow, ShowsThePageOrTheIndexInOneWindow) {
    QTemporaryDir dir;
    write(dir.filePath("index.html"), "<h1>Contents</h1>");
    write(dir.filePath("lesson1.html"), "<h1>Intervals</h1><a href='index.html'>back</a>");
    QWidget owner;
    common::HelpWindow* w = common::HelpWindow::showPage(dir.path(), "lesson1.html", "Tonvale Help", &owner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Tonvale Help");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->browser()->toPlainText().contains("Intervals"));
    EXPECT_TRUE(w->shownFile().endsWith("/lesson1.html"));

    EXPECT_EQ(common::HelpWindow::showPage(dir.path(), "lesson6.html", "Hallbrin Help", &owner), w);
    EXPECT_EQ(w->windowTitle(), "Hallbrin Help");
    EXPECT_TRUE(w->browser()->toPlainText().contains("Contents"));
    EXPECT_TRUE(w->shownFile().endsWith("/index.html"));

    // No help at all: an empty window says so rather than failing.
    QTemporaryDir empty;
    common::HelpWindow::showPage(empty.path(), "index.html", "Tonvale Help", &owner);
    EXPECT_TRUE(w->shownFile().isEmpty());
    EXPECT_FALSE(w->browser()->toPlainText().isEmpty());
}

// A page that takes a few screens to read.
QString longPage() {
    QString page = "<h1>Contents</h1>";
    for (int i = 1; i <= 200; ++i) page += QString("<p>Paragraph %1 of the help.</p>").arg(i);
    return page;
}

// The window the keys go to, once the toolkit has made it so (the time bounds a hang).
bool isActive(QWidget* window) {
    return waitUntil([window] { return QApplication::activeWindow() == window; });
}

// Escape closes the help, and so does Ctrl+W (there is no close box without a window manager);
// showing it again brings it back in front.
TEST(HelpWindow, EscapeOrCtrlWClosesIt) {
    QTemporaryDir dir;
    write(dir.filePath("index.html"), longPage());
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
        const std::string which = QKeySequence(key).toString().toStdString();
        common::HelpWindow* help = common::HelpWindow::showPage(dir.path(), "index.html", "Tonvale Help", &owner);
        ASSERT_TRUE(isActive(help)) << which;
        QTest::keyClick(help->windowHandle(), key.key(), key.keyboardModifiers());
        EXPECT_FALSE(help->isVisible()) << which;
    }
    common::HelpWindow* help = common::HelpWindow::showPage(dir.path(), "index.html", "Tonvale Help", &owner);
    EXPECT_TRUE(isActive(help));
    delete help;
}

// The help read while a box waits for its answer, as from the box that starts a test set: the
// help opened by the box's Help button, or open before the box came. Clicked low in its scroll
// bar (through its window, as the window system gives a click), it scrolls a page; Escape closes
// it; the box's Help shows it again: all while the box is up. The box is then answered. (A box
// that is never answered is taken down after a minute, which bounds a hang, not a measure.)
TEST(HelpWindow, IsReadAndClosedWhileABoxIsUp) {
    QTemporaryDir dir;
    write(dir.filePath("index.html"), longPage());
    for (const bool openBefore : {false, true}) {
        const std::string which = openBefore ? "open before the box" : "opened by the box's Help";
        QWidget owner;
        owner.resize(500, 400);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        const auto showHelp = [&] { common::HelpWindow::showPage(dir.path(), "index.html", "Tonvale Help", &owner); };
        if (openBefore) showHelp();

        bool scrolled = false, escapeClosed = false, shownAgain = false;
        int round = openBefore ? 1 : 0;
        std::function<void()> act = [&] {
            QMessageBox* box = nullptr;
            common::HelpWindow* help = nullptr;
            const bool up = waitUntil([&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                help = common::HelpWindow::current();
                return box && box->isVisible() && (round == 0 || (help && help->isVisible()));
            }, 20000);
            if (!up) return;
            if (round == 1) {
                QScrollBar* bar = help->browser()->verticalScrollBar();
                bar->setValue(0);
                clickThroughWindow(bar);
                scrolled = bar->value() > 0;
                // The student clicks into it first where it was open before: the box has the keys.
                help->activateWindow();
                isActive(help);
                QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
                escapeClosed = !help->isVisible();
            } else if (round == 2) {
                shownAgain = true;
                box->button(QMessageBox::Ok)->click();
                return;
            }
            ++round;
            QTimer::singleShot(0, &owner, act);
            box->button(QMessageBox::Help)->click();
        };
        QTimer::singleShot(0, &owner, act);
        QObject watchdog;
        QTimer::singleShot(60000, &watchdog, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        const int answer = platform::QtDialogs().messageBoxWithHelp(
            "Starting lesson 2 exercise 1", platform::Information + platform::HelpButton, "Test Mode", &owner, showHelp);
        EXPECT_EQ(answer, platform::AnsOk) << which;
        EXPECT_TRUE(scrolled) << which << ": the scroll bar did not scroll the help";
        EXPECT_TRUE(escapeClosed) << which << ": Escape did not close the help";
        EXPECT_TRUE(shownAgain) << which << ": Help in the box did not show the help again";
        delete common::HelpWindow::current();
    }
}

} // namespace
