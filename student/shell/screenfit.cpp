#include "screenfit.h"

#include "common/windowplacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace shell {
namespace {

QRect availableFor(const QWidget& w) {
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window fitted for `frame`, its frame's top-left at `at` as far as the area allows: placed
// by its client area, at once (see common::moveFrameTo).
void fit(QWidget& w, const QSize& wanted, const QMargins& frame, const QPoint& at) {
    const QRect client = fitInside(availableFor(w), wanted, frame, at).marginsRemoved(frame);
    if (w.geometry() != client) w.setGeometry(client);
}

} // namespace

QRect fitInside(const QRect& available, const QSize& wanted, const QMargins& frame, const QPoint& at) {
    return common::placedFrame(available, wanted.grownBy(frame), QRect(), at);
}

void showInsideScreen(QWidget& window, const QSize& wanted) {
    const QMargins known = common::frameMargins(window);
    // At the area's top-left, where it leaves the most room beside it for the tool windows.
    const QPoint at = availableFor(window).topLeft();
    fit(window, wanted, known.isNull() ? common::kUsualFrame : known, at);
    // Fitted again to the frame it really has (none, where nothing frames it).
    common::whenFirstOnScreen(window, [w = QPointer<QWidget>(&window), wanted, at] {
        if (w && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            fit(*w, wanted, common::frameMargins(*w), at);
    });
    window.show();
}

} // namespace shell
