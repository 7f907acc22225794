#pragma once
// What the tests that look at where windows stand on a real X display with a window manager
// share: waiting for the desktop to frame and place a window, and telling whether it stands
// centred on its owner.
//
// A window is placed twice: as it is shown, with the frame it is expected to get, and again
// once the window manager has framed it. On a loaded machine the second placement, and the
// window manager's answer to it, can come seconds after the frame: a test that looked after a
// fixed pause saw a window a frame's difference off its place. So a test waits for the place
// it expects, bounded only against a hang, and then checks it; a window that never gets there
// fails the check as before.
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "common/testing/screenshots.h"
#include "common/windowplacement.h"

namespace testdisplay {

inline std::string rectText(const QRect& r) {
    return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Why `r` does not stand centred on `on` as far as `area` allows (within a pixel on each axis
// where the area leaves it room to be centred), or nothing when it does.
inline std::string offCentre(const QRect& r, const QRect& on, const QRect& area) {
    const QPoint d = r.center() - on.center();
    const bool xFree = on.center().x() - r.width() / 2 > area.left() && on.center().x() + r.width() / 2 < area.right();
    const bool yFree = on.center().y() - r.height() / 2 > area.top() && on.center().y() + r.height() / 2 < area.bottom();
    if ((xFree && std::abs(d.x()) > 1) || (yFree && std::abs(d.y()) > 1))
        return rectText(r) + " is not centred on " + rectText(on) + QString(" (off by %1,%2)").arg(d.x()).arg(d.y()).toStdString();
    return {};
}

// Lets the desktop frame `w` (until it is framed: a bound on a hang, not a measure), then lets
// what was shown paint.
inline void settleFramed(const QWidget& w) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && common::frameMargins(w).isNull()) settle(50);
    settle(200);
}

// As settleFramed, then until `w` stands inside `area` centred on `owner` as far as the area
// lets it (again a bound on a hang): a placement the desktop answers late is waited for, one
// that is wrong is checked and fails all the same.
inline void settlePlaced(const QWidget& w, const QWidget& owner, const QRect& area) {
    settleFramed(w);
    QElapsedTimer t;
    t.start();
    auto placed = [&] {
        const QRect r = common::frameGeometry(w);
        return area.contains(r) && offCentre(r, common::frameGeometry(owner), area).empty();
    };
    while (t.elapsed() < 10000 && !placed()) settle(50);
}

} // namespace testdisplay
