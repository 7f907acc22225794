#include "helpwindow.h"

#include "windowplacement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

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
    qApp->installEventFilter(this);
}

// A modal box blocks every window but its own and the windows of its own: the help is made one
// of the box's while the box is up, so that it goes on scrolling and closing. Only the toolkit
// is told: the desktop was told at the help's showing that it is its owner's, and keeps it so
// (a help taken for the box's would be kept above the box, which it could hide).
void HelpWindow::followModal(QWidget* modal) {
    QWindow* self = windowHandle();
    if (!self) return;
    QWindow* to = modal && modal != this ? modal->windowHandle() : nullptr;
    // A box of the help's own blocks it, as any window's box does.
    if (to && self->isAncestorOf(to, QWindow::IncludeTransients)) return;
    if (!to && parentWidget()) to = parentWidget()->window()->windowHandle();
    if (self->transientParent() != to) self->setTransientParent(to);
}

// Seen before the toolkit takes the box for modal (its showing follows the Show event) and after
// it no longer does (its hiding comes before the Hide event).
bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType() && watched != this) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->isModal()) followModal(type == QEvent::Show ? w : QApplication::activeModalWidget());
    }
    return false;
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
        // What the desktop is told at its showing: a window of its owner's.
        w->followModal(nullptr);
    }
    w->show();
    w->followModal(QApplication::activeModalWidget());
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace common
