#include "windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace common {
namespace {

class FirstExpose : public QObject {
public:
    FirstExpose(QWidget& window, std::function<void()> then) : QObject(&window), then_(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            handle->removeEventFilter(this);
            // After the window system's event has been handled.
            QTimer::singleShot(0, parent(), then_);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

QMargins frameMargins(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle()) return handle->frameMargins();
    const QRect outer = window.frameGeometry(), client = window.geometry();
    return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                    outer.bottom() - client.bottom());
}

QRect frameGeometry(const QWidget& window) { return window.geometry().marginsAdded(frameMargins(window)); }

void moveFrameTo(QWidget& window, const QPoint& outerTopLeft, const QMargins& expected) {
    const QMargins has = frameMargins(window);
    const QMargins frame = has.isNull() ? expected : has;
    const QRect client(outerTopLeft + QPoint(frame.left(), frame.top()), window.size());
    if (window.geometry() != client) window.setGeometry(client);
}

void whenFirstOnScreen(QWidget& window, std::function<void()> then) {
    window.winId();   // the native window, to watch
    window.windowHandle()->installEventFilter(new FirstExpose(window, std::move(then)));
}

QRect placedFrame(const QRect& available, const QSize& outer, const QRect& owner, const QPoint& at) {
    const QSize size = available.isValid() ? outer.boundedTo(available.size()) : outer;
    QPoint place = owner.isValid() ? owner.center() - QPoint((size.width() - 1) / 2, (size.height() - 1) / 2) : at;
    if (available.isValid()) {
        place.setX(std::clamp(place.x(), available.left(), available.right() + 1 - size.width()));
        place.setY(std::clamp(place.y(), available.top(), available.bottom() + 1 - size.height()));
    }
    return QRect(place, size);
}

void placeOnScreen(QWidget& window, const QWidget* owner) {
    // An owner not shown yet (a dialog telling something before it opens) stands where its own
    // owner is.
    while (owner && !owner->window()->isVisible()) owner = owner->window()->parentWidget();
    if (owner) owner = owner->window();
    if (owner == &window) owner = nullptr;
    const QScreen* screen = owner ? owner->screen() : window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();

    const QMargins has = frameMargins(window);
    const QMargins frame = (window.windowFlags() & Qt::FramelessWindowHint) ? QMargins()
                           : !has.isNull()                                  ? has
                           : owner && !frameMargins(*owner).isNull()        ? frameMargins(*owner)
                           : window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed()
                               ? QMargins()   // on the screen and still unframed: nothing frames it
                               : kUsualFrame;
    // A window not placed yet by anyone has no place of its own: it goes to the area's middle.
    const QRect here = window.geometry().marginsAdded(frame);
    const QPoint at = window.testAttribute(Qt::WA_Moved) || !available.isValid()
                          ? here.topLeft()
                          : available.center() - QPoint((here.width() - 1) / 2, (here.height() - 1) / 2);
    const QRect outer = placedFrame(available, here.size(), owner ? frameGeometry(*owner) : QRect(), at);
    const QRect client = outer.marginsRemoved(frame);
    if (window.geometry() != client) window.setGeometry(client);
}

namespace {

// Places its window as it is shown, and again once the desktop has framed it.
class PlaceWhenShown : public QObject {
public:
    explicit PlaceWhenShown(QWidget& window) : QObject(&window) { setObjectName(kName); }
    static constexpr const char* kName = "common::PlaceWhenShown";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            // The first placement gives a window nobody placed a place; it could only guess the
            // frame, so once framed such a window is centred again for the frame it really has.
            const bool unplaced = !window->testAttribute(Qt::WA_Moved);
            placeOnScreen(*window, window->parentWidget());
            whenFirstOnScreen(*window, [w = QPointer<QWidget>(window), unplaced] {
                if (!w || !w->isVisible() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
                if (unplaced) w->setAttribute(Qt::WA_Moved, false);
                placeOnScreen(*w, w->parentWidget());
            });
        }
        return false;
    }
};

} // namespace

void placeWhenShown(QWidget& window) {
    if (window.findChild<QObject*>(QLatin1String(PlaceWhenShown::kName), Qt::FindDirectChildrenOnly)) return;
    window.installEventFilter(new PlaceWhenShown(window));
}

} // namespace common
