// The classroom's time promises on the real clock. The README and the help promise that a
// program that does not answer (a laptop gone to sleep) is given up after 5 seconds, and that
// Hallbrin, closing, waits for the programs to hang up five seconds at most. Every other test
// of the class server lets its deadlines fall by hand; these run the window as it ships, with
// the deadline it ships with, and programs that never answer.
//
// The bounds are the promise, written here, not read from the code: a Refresh held up by a
// silent program ends after one deadline and before two, and Exit is done within two. Two
// deadlines leave a loaded machine five seconds over the one that is waited, and a wait
// doubled by a fault still fails. These tests take five seconds or so each: they are a program
// of their own, and each is a test of its own to ctest, so that they run beside the rest.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "classserver/classpoll.h"
#include "classserver/frmhallbrin.h"
#include "fakeclient.h"
#include "platform/vexel/vexel.h"
#include "testsupport.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

// "given up after 5 seconds" (README), "within five seconds" (help).
constexpr qint64 kPromisedDeadlineMs = 5000;

class ClassroomClock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(putTemplate(share.path()));
        // The window's own server, deadlines untouched.
        w = std::make_unique<frmHallbrin>(scratchOptions(data.path(), share.path()));
        w->server().setHostNameLookup({});  // programs known by their addresses
        w->Form_Load();
        w->show();
    }
    FakeClient& connectProgram() {
        const int before = w->server().clientCount();
        room.push_back(std::make_unique<FakeClient>(w->listeningPort()));
        EXPECT_TRUE(room.back()->waitConnected());
        EXPECT_TRUE(waitUntil([&] { return w->server().clientCount() == before + 1; }));
        return *room.back();
    }
    // A program that answers at once, and hangs up when told the server closes.
    FakeClient& connectAnswering(const QString& computer, const QString& player) {
        FakeClient& c = connectProgram();
        c.onRequest = FakeClient::answering(
            computer, "Tonvale 1.2", platform::Vexel::EncodeText(block(player, "pw"), platform::kStoredTextKey));
        return c;
    }

    QTemporaryDir data;
    QTemporaryDir share;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard{&dialogs};
    std::unique_ptr<frmHallbrin> w;
    std::vector<std::unique_ptr<FakeClient>> room;  // the silent ones answer nothing, not even a close
};

} // namespace

TEST_F(ClassroomClock, ARefreshWithASilentProgramEndsAfterOneDeadlineAndBeforeTwo) {
    connectAnswering("LAB1", "Ann");
    connectProgram();  // asleep
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    QElapsedTimer clock;
    clock.start();
    w->mnuRefresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, 60000)) << "the Refresh never ended";
    const qint64 took = clock.elapsed();
    RecordProperty("refreshMs", int(took));
    EXPECT_GE(took, kPromisedDeadlineMs) << "the silent program was given up after " << took << " ms, before its deadline";
    EXPECT_LT(took, 2 * kPromisedDeadlineMs) << "the Refresh took " << took << " ms for one silent program";
    const PollReport& r = w->poll().report();
    EXPECT_EQ(r.imported, 1);
    ASSERT_EQ(r.missing.size(), 1);
    EXPECT_EQ(r.missing[0].why, PollReport::Why::NoAnswer);
}

// The teacher gives up on a Refresh that sleeping laptops hold up and exits: the Refresh stops
// at once, and shut-down waits for them one deadline at most.
TEST_F(ClassroomClock, ExitWithSilentProgramsConnectedIsGoneWithinTwoDeadlines) {
    FakeClient& awake = connectAnswering("LAB1", "Ann");
    FakeClient& asleep1 = connectProgram();
    FakeClient& asleep2 = connectProgram();
    w->mnuRefresh->trigger();
    // (Should a loaded machine take the whole deadline to get here, Exit finds the Refresh over:
    // its bound is the same.)
    ASSERT_TRUE(waitUntil([&] { return w->poll().report().answered == 1; }));
    dialogs.answers = {platform::AnsNo, platform::AnsNo};  // Exit asks to save, and so does the close
    QElapsedTimer clock;
    clock.start();
    w->mnuFileExit->trigger();
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }, 60000)) << "the window never closed";
    const qint64 took = clock.elapsed();
    RecordProperty("exitMs", int(took));
    EXPECT_LT(took, 2 * kPromisedDeadlineMs) << "Exit took " << took << " ms with two silent programs connected";
    // Every program was told, and the one awake hung up.
    for (const FakeClient* c : {&awake, &asleep1, &asleep2}) EXPECT_TRUE(c->requests.contains("@@CLOSE_SERVER:<"));
    EXPECT_TRUE(waitUntil([&] { return awake.closed(); }));
}
