/*
 * Tests a timer that ticks on a fixed grid of intervals. Each tick goes first through a timing
 * callback, which fills in the tick's value and may stop the timer by returning false, and then to
 * a delivery callback on the receiver. The fixture swaps in a virtual clock and a virtual tick
 * driver, so advancing the driver moves time and fires due ticks in order with no real waiting.
 * The last two tests run with no virtual driver installed: ticks then come from a timing thread
 * and are delivered on the receiver's thread, with an optional preparation step run before the
 * grid starts.
 */
#include "platform/clock.h"
#include "platform/metronometimer.h"

#include "common/testing/waituntil.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// One delivered tick, copied in full so the tests can check order, stamps and the stop flag after
// the driver has run.
struct Recorded {
    QString timer;
    qint64 stamp;
    qint64 index;
    int value;
    bool stopped;
};

struct VirtualFixture : ::testing::Test {
    // Starts at 1000 ms, so a 250 ms timer started at once ticks at 1250, 1500 and so on.
    VirtualClock clock{1000};
    // Installs the virtual clock while the fixture lives; declared after the clock, so it is built
    // after it and destroyed before it.
    ClockOverride clockGuard{&clock};
    VirtualTicks ticks{clock};
    QObject receiver;
    std::vector<Recorded> seen;

    // Every timer made here sets value to ten times the tick index before the optional hook
    // decides whether to go on, so a delivered value shows that the timing side's change reached
    // delivery; with no hook the timer never stops itself.
    std::unique_ptr<MetronomeTimer> make(const QString& name, std::function<bool(MetronomeTick&)> at = {}) {
        return MetronomeTimer::create(
            &receiver,
            [at](MetronomeTick& t) {
                t.value = int(t.index * 10);
                return at ? at(t) : true;
            },
            [this, name](const MetronomeTick& t) { seen.push_back({name, t.stampMs, t.index, t.value, t.stopped}); });
    }
    // Stamps of one timer, in delivery order.
    std::vector<qint64> stamps(const QString& name) const {
        std::vector<qint64> out;
        for (const Recorded& r : seen)
            if (r.timer == name) out.push_back(r.stamp);
        return out;
    }
};
using VirtualTicksTest = VirtualFixture;

} // namespace

TEST_F(VirtualTicksTest, TicksOnTheGridFromTheStartWithTheClockAtEachTick) {
    auto t = make("a");
    t->start(250);
    ticks.advance(1100);
    EXPECT_EQ(stamps("a"), (std::vector<qint64>{1250, 1500, 1750, 2000}));
    // Advancing runs the clock to the end of the whole span, past the last tick.
    EXPECT_EQ(clock.nowMs(), 2100);
    EXPECT_EQ(seen.back().index, 4);
    EXPECT_EQ(seen.back().value, 40);   // what the timing side handed on
    // Starting again while running keeps the grid.
    t->start(250);
    // 2100 plus 150 reaches 2250, the next point of the old grid.
    ticks.advance(150);
    EXPECT_EQ(stamps("a").back(), 2250);
}

TEST_F(VirtualTicksTest, ANewIntervalStartsANewGridFromNow) {
    auto t = make("a");
    t->start(250);
    ticks.advance(600);            // ticks at 1250, 1500; clock 1600
    // The new grid counts from 1600, the clock at the change, not from the last tick at 1500:
    // 1725, then 1850, while 1975 is past 1900.
    t->setInterval(125);
    ticks.advance(300);
    EXPECT_EQ(stamps("a"), (std::vector<qint64>{1250, 1500, 1725, 1850}));
    // A stopped timer only keeps the new interval.
    t->stop();
    t->setInterval(400);
    ticks.advance(1000);
    EXPECT_EQ(stamps("a").size(), 4u);
    EXPECT_EQ(t->interval(), 400);
}

TEST_F(VirtualTicksTest, TimersInterleaveInTimeOrderAndAStoppingTickIsDelivered) {
    auto a = make("a");
    int allowed = 3;
    // The hook returns true on b's first two ticks (allowed goes to 2, then 1) and false on the
    // third (0), so b's tick at 1600 is delivered with stopped set and b ticks no more.
    auto b = make("b", [&allowed](MetronomeTick&) { return --allowed > 0; });
    a->start(300);
    b->start(200);
    ticks.advance(1000);
    QStringList order;
    for (const Recorded& r : seen) order << QString("%1@%2%3").arg(r.timer).arg(r.stamp).arg(r.stopped ? "!" : "");
    // At 1600 both timers are due, and a's tick is delivered before b's.
    EXPECT_EQ(order, QStringList({"b@1200", "a@1300", "b@1400", "a@1600", "b@1600!", "a@1900"}));
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(ticks.running(), 1);
    a->stop();
    // With no timer running, step returns false and the clock stays where advance left it.
    EXPECT_FALSE(ticks.step());
    EXPECT_EQ(clock.nowMs(), 2000);
}

TEST(ThreadMetronomeTimer, DeliversOnTheReceiversThreadUntilStopped) {
    // A virtual driver left installed would drive the timer; this test needs real time.
    ASSERT_EQ(VirtualTicks::installed(), nullptr);
    QObject receiver;
    std::vector<MetronomeTick> delivered;
    std::atomic<int> clicks{0};
    bool onGuiThread = true;
    auto timer = MetronomeTimer::create(
        &receiver,
        [&clicks](MetronomeTick& t) {
            // The timing callback runs off the receiver's thread, hence the atomic counter.
            t.value = ++clicks;
            return true;
        },
        [&](const MetronomeTick& t) {
            // A single delivery on another thread clears the flag for good.
            onGuiThread = onGuiThread && QThread::currentThread() == receiver.thread();
            delivered.push_back(t);
        });
    timer->start(5);
    ASSERT_TRUE(waitUntil([&] { return delivered.size() >= 4; }));
    timer->stop();
    const size_t atStop = delivered.size();
    // Gives any tick already queued time to arrive; none may.
    QThread::msleep(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.size(), atStop);   // nothing after the stop, queued ticks dropped
    EXPECT_TRUE(onGuiThread);
    for (size_t i = 1; i < delivered.size(); ++i) {
        // Indices strictly rise and stamps never go back.
        EXPECT_GT(delivered[i].index, delivered[i - 1].index);
        EXPECT_GE(delivered[i].stampMs, delivered[i - 1].stampMs);
    }
}

// A timer that must get ready first (a synthesizer loading the click's sound) starts its grid
// when that is done, on the timing thread: the caller is not held up, and the first tick is a
// whole interval after the end of the preparation, however long it took.
TEST(ThreadMetronomeTimer, TheGridStartsOnceThePreparationIsDone) {
    ASSERT_EQ(VirtualTicks::installed(), nullptr);
    QObject receiver;
    std::atomic<bool> release{false};
    std::atomic<qint64> readyAt{0};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    std::vector<MetronomeTick> delivered;
    auto timer = MetronomeTimer::create(
        &receiver, [](MetronomeTick&) { return true; }, [&](const MetronomeTick& t) { delivered.push_back(t); },
        [&] {
            // Records whether preparation ran on the thread that called start.
            onCaller = std::this_thread::get_id() == caller;
            // Held until the test lets it go: no tick may come meanwhile.
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            readyAt = Clock::instance().nowMs();
        });
    timer->start(20);
    // start returns at once, and the timer counts as running while preparation is still held.
    EXPECT_TRUE(timer->isRunning());
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty()) << "a tick before the timer was ready";
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !delivered.empty(); }));
    timer->stop();
    EXPECT_FALSE(onCaller);
    // The first delivered tick is index 1, and it comes a whole interval after readyAt.
    EXPECT_EQ(delivered.front().index, 1);
    EXPECT_GE(delivered.front().stampMs, readyAt + 20);
}
