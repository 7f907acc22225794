#include "helpwindow.h"

#include "windowplacement.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace common {
namespace {
QPointer<HelpWindow> g_window;
} // namespace

// A window of its owner's, as a dialog is: the desktop keeps it above the owner. A plain
// window goes under the owner when the desktop raises the owner with a box it opens, and the
// help a box's Help button shows would stand hidden behind the lesson.
HelpWindow::HelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmHelp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("txtHelp"));
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_);
    resize(640, 520);
    // Closed from the keyboard too: without a window manager there is no close box.
    for (const QKeySequence::StandardKey key : {QKeySequence::Cancel, QKeySequence::Close})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
}

HelpWindow* HelpWindow::current() { return g_window.data(); }

HelpWindow* HelpWindow::showPage(const QString& folder, const QString& page, const QString& caption,
                                 QWidget* owner, const std::function<void(QWidget&)>& place) {
    if (!g_window) g_window = new HelpWindow(owner);
    HelpWindow* w = g_window;
    const QDir dir(folder);
    QString file = dir.filePath(page);
    if (page.isEmpty() || !QFileInfo(file).isFile()) file = dir.filePath(QStringLiteral("index.html"));
    w->browser_->setSearchPaths({dir.absolutePath()});
    if (QFileInfo(file).isFile()) {
        w->shown_ = QFileInfo(file).absoluteFilePath();
        w->browser_->setSource(QUrl::fromLocalFile(w->shown_));
    } else {
        w->shown_.clear();
        w->browser_->setHtml(QStringLiteral("<p>No help is installed.</p>"));
    }
    w->setWindowTitle(caption);
    if (!w->isVisible()) {
        if (place)
            place(*w);
        else
            placeWhenShown(*w);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace common
