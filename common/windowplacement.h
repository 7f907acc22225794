#pragma once
// Where the windows of both programs open. Every top-level window and dialog stands inside its
// screen's available area, its frame (title bar and borders) included; one larger than the area
// is made smaller to fit. A window with an owner opens centred on the owner's window; one
// without keeps its place as far as the area allows, or, never placed yet, is centred in it.
// (The main windows and the student's tool windows have rules of their own and are placed by
// them, with the frame reading below.)
//
// A window manager frames a window only once it is shown: until then its frame is unknown (none),
// so a placement reckons with the frame its owner has (or a usual one), and the window is placed
// again once it stands framed on the screen. Without a window manager the frame is the window.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace common {

// A usual title bar and borders: what a window's frame is taken to be before it is known.
inline constexpr QMargins kUsualFrame(4, 28, 4, 4);

// The window's frame as the desktop has it now: none while it is not framed (or where nothing
// frames it). Read from the window system each time, as a widget's own record of its frame may
// lag behind a frame given after it was shown.
QMargins frameMargins(const QWidget& window);
// The window's outer rect, its frame included.
QRect frameGeometry(const QWidget& window);

// Puts the window's frame at `outerTopLeft`: its client area goes to that point plus the frame's
// top-left, the frame it has or, before it has one, `expected`. (Asking for a frame position
// leaves it to the window manager how to read it; asking for the client's position does not.)
void moveFrameTo(QWidget& window, const QPoint& outerTopLeft, const QMargins& expected);

// Runs `then` once, when the window (shown or about to be) first stands on the screen: a window
// manager has framed it by then.
void whenFirstOnScreen(QWidget& window, std::function<void()> then);

// The outer rect of a window of outer size `outer` placed in `available`: no larger than the
// area; centred on `owner` where that is a valid rect, else with its top-left at `at`; then moved
// as little as it takes to stand wholly inside the area.
QRect placedFrame(const QRect& available, const QSize& outer, const QRect& owner, const QPoint& at);

// Places `window` now, as told above. `owner` is the window it is centred on (the nearest shown
// window at or above it); nullptr places it by itself.
void placeOnScreen(QWidget& window, const QWidget* owner);
// Places `window` (owned by its parent widget) each time it is shown, and again once the desktop
// has framed it (a window nobody placed is centred again then, for the frame it really has; a
// maximized one is left as it is). Asking twice changes nothing.
void placeWhenShown(QWidget& window);

} // namespace common
