#include "common/helpwindow.h"

#include "waituntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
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
    return waitUntil([window] { return QApplication::activeWindow() == window; }, 20000);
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

} // namespace
