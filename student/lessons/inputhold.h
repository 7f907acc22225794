#pragma once
// The input hold of a sounding question. While a question plays, the student's clicks, taps,
// keys and closes on the lesson must not act at once: they would answer, or start another
// question, against a lesson that is still being played. So while an InputHold lives:
//  - held: the input the student aims at the lesson, on the lesson's window and the tool windows
//    it owned when the hold began (mouse buttons and drags, touches and pen taps, keys, the
//    wheel, shortcuts, context menus and closing), and those windows show the wait cursor;
//  - let through: painting, timers, hovering and focus, so the windows stay alive; every
//    window or dialog made meanwhile and every modal box, so a box that a timer or a socket
//    opens can be read, answered and closed with its usual cursor; and the help, which is read
//    and scrolled while the question plays;
//  - when the hold ends, the input held is handed on in the order it came, right after the
//    caller returns, as if it had only just been made (a window closed meanwhile closes then).
// A touch or a pen tap is held with the mouse events Qt makes of it, and handed on as it came.
#include <QCursor>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QWidget;

namespace lessons {

class InputHold : public QObject {
public:
    explicit InputHold(QWidget* lessonWindow);
    ~InputHold() override;

    // One input held back, kept as the values its event is made of again when it is handed on.
    class Held;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holds(QObject* watched) const;
    // The wait cursor on every widget of the windows held, each widget's own cursor kept.
    void showWaitCursor();
    void restoreCursors();

    QPointer<QWidget> lessonWindow_;
    std::vector<QPointer<QWidget>> windowsBefore_;   // every window there was when the hold began
    std::vector<std::shared_ptr<Held>> held_;
    Held* lastHeld_ = nullptr;
    struct OwnCursor {
        QPointer<QWidget> widget;
        bool set;        // it had a cursor of its own (else it showed its parent's)
        QCursor cursor;
    };
    std::vector<OwnCursor> cursors_;
};

} // namespace lessons
