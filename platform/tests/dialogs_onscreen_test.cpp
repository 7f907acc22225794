// Every message box is drawn whole on a real X display, framed by a window manager (openbox) and
// without one: its text and its buttons stand inside the window the X server has for it, and the
// screen shows them there. Boxes are opened one after another as a program's start opens them:
// one with no owner, then one owned by a main window that is not shown yet, then one owned by a
// shown window, many times over. A box that is not whole is left as
// test-output/dialogs_onscreen_<desktop>_not_whole.png.
//
// The desktop answers a new window's sizes in its own time. A window manager may first tell of
// the box's window at the size the window was made with, before the box sized itself, and of the
// box's own size a moment later: the box stands at the passing size in between. A box that lays
// itself out then (it does when a layout of its own is still pending) must not take the passing
// size for its own. Whether a box opens so is a race that a loaded machine loses often and a
// quiet one seldom, so each box, once it stands whole, is also told so by the test, as a window
// manager tells it (a synthetic ConfigureNotify), and lays itself out meanwhile.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include "common/testing/placedwindows.h"
#include "common/testing/screenshots.h"
#include "common/testing/testoutput.h"
#include "common/testing/waituntil.h"
#include "common/testing/windowmanager.h"
#include "common/windowplacement.h"
#include "platform/dialogs.h"

#include <xcb/xcb.h>

namespace {

using namespace platform;
using testdisplay::rectText;

// Each round opens these, in this order: a program's start opens its boxes so.
enum class Owner { None, NotShownYet, Shown };
struct BoxCase {
    Owner owner;
    const char* title;
    const char* text;
    int style;
};
const BoxCase kBoxes[] = {
    {Owner::None, "Data Folder",
     "Hallbrin cannot mark its data folder\n/home/teacher/.local/share/hallbrin\nas in use: No space left on device.",
     OkOnly | Exclamation},
    {Owner::NotShownYet, "Class Database", "No space left on device while writing", OkOnly | Exclamation},
    {Owner::Shown, "Question", "Do you want to Save", YesNoCancel | Question},
};
constexpr int kRounds = 5;

// Pixels of `image` within `r` clearly darker than the box's face: the strokes of a text.
int inkIn(const QImage& image, const QRect& r) {
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// Why the box, as `shot` shows its window on the screen, is not whole; nothing when it is.
std::string notWhole(const QMessageBox& box, const QImage& shot) {
    std::string why;
    auto check = [&](const QWidget& part, const std::string& what) {
        const QRect at(part.mapTo(&box, QPoint(0, 0)), part.size());
        if (!shot.rect().contains(at))
            why += what + " at " + rectText(at) + " stands outside the box's window " + rectText(shot.rect()) + "; ";
        else if (inkIn(shot, at) < 10)
            why += what + " at " + rectText(at) + " shows no text on the screen; ";
    };
    for (const QLabel* label : box.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) check(*label, "the text \"" + label->text().toStdString() + "\"");
    for (const QAbstractButton* button : box.findChildren<QAbstractButton*>())
        if (button->isVisible()) check(*button, "the button " + button->text().toStdString());
    return why;
}

// Watches the message boxes: the size the open box's window was made with, whether the box was
// painted since its last resize (a picture taken before shows what was on the screen where it
// opened), and whether the window system has resized it to the size it was made with.
class BoxWatch : public QObject {
public:
    BoxWatch() { qApp->installEventFilter(this); }

    bool painted = false;
    QSize madeAt;
    bool atMadeSize = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!qobject_cast<QMessageBox*>(watched)) return false;
        switch (event->type()) {
        case QEvent::WinIdChange: madeAt = static_cast<QWidget*>(watched)->size(); break;
        case QEvent::Resize:
            painted = false;
            if (event->spontaneous() && static_cast<QResizeEvent*>(event)->size() == madeAt) atMadeSize = true;
            break;
        case QEvent::Paint: painted = true; break;
        default: break;
        }
        return false;
    }
};

// Tells the window of `box`, as a window manager tells it, that it stands at `at` on the screen.
void tellGeometry(const QWidget& box, const QRect& at) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_configure_notify_event_t told{};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = told.window = xcb_window_t(box.internalWinId());
    told.x = int16_t(at.x());
    told.y = int16_t(at.y());
    told.width = uint16_t(at.width());
    told.height = uint16_t(at.height());
    xcb_send_event(x11->connection(), false, told.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&told));
    xcb_flush(x11->connection());
}

class DialogsOnScreen : public ::testing::TestWithParam<bool> {
protected:
    static void TearDownTestSuite() { testdisplay::WindowManager::stop(); }

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display";
        if (GetParam()) {
            if (!testdisplay::WindowManager::installed()) GTEST_SKIP() << "openbox is not installed";
            ASSERT_TRUE(testdisplay::WindowManager::start()) << "openbox did not start";
        } else {
            testdisplay::WindowManager::stop();
        }
    }

    // The box once it stands on the screen as it will stay: framed where a window manager frames
    // it, at the size it gave itself (not one the window system reports in passing), the X
    // server's window of that size, painted at that size and drawn there (not in one colour: a
    // busy X server may show a window before its picture arrives). Its picture goes to `shot`.
    static bool settledOnScreen(const QMessageBox& box, bool framed, bool painted, QImage& shot) {
        if (!painted || !box.windowHandle() || !box.windowHandle()->isExposed()) return false;
        if (framed && common::frameMargins(box).isNull()) return false;
        if (box.size() != box.minimumSize() || box.size() != box.maximumSize()) return false;
        shot = box.screen()->grabWindow(box.winId()).toImage();
        return shot.size() == box.size() && colourVariety(shot, 2) > 2;
    }
};

TEST_P(DialogsOnScreen, EveryBoxIsDrawnWhole) {
    const bool framed = GetParam();
    const QString desktop = framed ? "openbox" : "no_window_manager";
    QMainWindow shownOwner;
    shownOwner.resize(600, 400);
    shownOwner.show();
    ASSERT_TRUE(waitUntil([&] { return shownOwner.windowHandle()->isExposed(); })) << "the owner never showed";
    BoxWatch watch;
    bool pictured = false;
    for (int round = 0; round < kRounds; ++round) {
        for (const BoxCase& c : kBoxes) {
            SCOPED_TRACE(QString("round %1, box \"%2\"").arg(round + 1).arg(c.title).toStdString());
            // A fresh main window each time, as at a program's start: never shown, nor its native
            // window made.
            QMainWindow notShown;
            QWidget* owner = c.owner == Owner::None ? nullptr : c.owner == Owner::Shown ? &shownOwner : &notShown;
            std::string why = "the box never opened";
            watch.painted = false;
            QTimer::singleShot(0, [&] {
                QMessageBox* box = nullptr;
                QImage shot;
                // Why the box is not whole once it stands on the screen as it will stay.
                auto look = [&](const std::string& when) {
                    if (!waitUntil([&] {
                            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                            return box && settledOnScreen(*box, framed, watch.painted, shot);
                        }))
                        return "the box never stood drawn on the screen " + when;
                    const std::string missing = notWhole(*box, shot);
                    return missing.empty() ? missing : when + ": " + missing;
                };
                why = look("as it opened");
                if (why.empty() && framed) {
                    const QSize own = box->size();
                    // Told again now and then: the toolkit reads only the last of the answers
                    // on a window that wait together, and the desktop may answer meanwhile.
                    watch.atMadeSize = false;
                    QElapsedTimer sinceTold;
                    if (!waitUntil([&] {
                            if (!watch.atMadeSize && (!sinceTold.isValid() || sinceTold.elapsed() > 200)) {
                                tellGeometry(*box, QRect(box->geometry().topLeft(), watch.madeAt));
                                sinceTold.start();
                            }
                            return watch.atMadeSize;
                        })) {
                        why = "the box never took the size it was told in passing";
                    } else {
                        QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
                        QCoreApplication::sendPostedEvents(box, QEvent::LayoutRequest);
                        tellGeometry(*box, QRect(box->geometry().topLeft(), own));
                        why = look("after the desktop told it the size its window was made with, and then its own");
                    }
                }
                if (!why.empty() && !pictured)
                    pictured = shot.save(testOutputPath("dialogs_onscreen_" + desktop + "_not_whole.png"));
                if (box) box->done(0);
            });
            QtDialogs().messageBox(c.text, c.style, c.title, owner);
            ASSERT_EQ(why, "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, DialogsOnScreen, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Openbox" : "NoWindowManager"); });

} // namespace
