#pragma once
// What the tests that look at where windows stand on a real X display with a window manager
// share: waiting for the desktop to frame and place a window, and telling whether it stands
// centred on its owner.
//
// A window is placed twice: as it is shown, with the frame it is expected to get, and again
// once the window manager has framed it. On a loaded machine the second placement, and the
// window manager's answer to it, can come seconds after the frame: a test that looked after a
// fixed pause saw a window a frame's difference off its place. So a test waits for the place
// it expects, bounded only against a hang (kHangBoundMs, as every wait of the tests), and then
// checks it. A window that is not there when the bound has passed fails the test at the wait,
// which names what it waited for: one measured then would be measured half placed (a box not
// yet laid out, far off its owner's centre), a failure that tells nothing.
#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "common/testing/screenshots.h"
#include "common/testing/waituntil.h"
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

// A window as a failure names it: its object name (else its class) and title.
inline std::string windowName(const QWidget& w) {
    const QString name = w.objectName().isEmpty() ? QString(w.metaObject()->className()) : w.objectName();
    return QString("%1 \"%2\"").arg(name, w.windowTitle()).toStdString();
}

// Lets the desktop frame `w`, then lets what was shown paint. False, the test failed, when it
// is not framed within the hang bound.
inline bool settleFramed(const QWidget& w) {
    QElapsedTimer t;
    t.start();
    while (common::frameMargins(w).isNull()) {
        if (t.elapsed() > kHangBoundMs) {
            ADD_FAILURE() << windowName(w) << " was not framed within " << kHangBoundMs / 1000 << " s";
            return false;
        }
        settle(50);
    }
    settle(200);
    return true;
}

// As settleFramed, then until `w` stands inside `area` centred on `owner` as far as the area
// lets it. False, the test failed, when it does not within the hang bound: a placement the
// desktop answers late is waited for, one that never comes fails here, naming where the window
// stands.
inline bool settlePlaced(const QWidget& w, const QWidget& owner, const QRect& area) {
    if (!settleFramed(w)) return false;
    QElapsedTimer t;
    t.start();
    while (true) {
        const QRect r = common::frameGeometry(w), on = common::frameGeometry(owner);
        const std::string off = area.contains(r) ? offCentre(r, on, area) : rectText(r) + " outside " + rectText(area);
        if (off.empty()) return true;
        if (t.elapsed() > kHangBoundMs) {
            ADD_FAILURE() << windowName(w) << " was not placed centred on " << windowName(owner) << " within "
                          << kHangBoundMs / 1000 << " s: " << off;
            return false;
        }
        settle(50);
    }
}

} // namespace testdisplay
