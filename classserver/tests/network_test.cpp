// A laptop whose Wi-Fi drops or whose battery dies, on a network of the test's own: its packets
// are lost both ways on arrival at the room's bridge, and neither end sees an error. Hallbrin's
// connection to it stays open, what it sends waits unacknowledged in the system's retransmission
// back-off, and once the laptop is back, the next retransmission finds no connection there and
// is reset. When the child starts Tonvale again, the new connection comes from the same address:
// the old one is that computer's, whether it is still unacknowledged or already found reset when
// the Refresh decides. From another address, Hallbrin cannot tell a laptop back under a new
// address from a second computer of the name, and mixes nothing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <memory>

#include "classserver/classpoll.h"
#include "classserver/classserver.h"
#include "classserver/pollstatus.h"
#include "common/testing/ownnetwork.h"
#include "fakeclient.h"
#include "platform/vexel/vexel.h"
#include "testsupport.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

// Whether the server waits only on connections whose computers have not acknowledged what they
// were sent, or that are found gone: a teacher's Refresh gives them 5 s, far longer than the
// system takes to find that out.
bool onlyUnreachedWait(const ClassServer& server) {
    int waiting = 0;
    for (int slot = 1; slot <= server.highestSlot(); ++slot) {
        if (!server.busy(slot)) continue;
        ++waiting;
        const platform::Delivery d = server.delivery(slot);
        if (d != platform::Delivery::Unacknowledged && d != platform::Delivery::Gone) return false;
    }
    return waiting > 0;
}

// Once every program that can answer has, and the unreached ones are known as such, their
// deadlines fall.
void unreachedOnesTimeOut(ClassServer& server, const std::function<bool()>& done) {
    ASSERT_TRUE(waitUntil([&] { return done() || onlyUnreachedWait(server); }));
    if (!done()) deadlinesFallNow(server);
    ASSERT_TRUE(waitUntil(done));
}

// A program of a computer of the room, whose players' lesson 1 average is 40 + step.
std::function<void(FakeClient&, const QString&)> answering(const int& step, const QString& computer,
                                                           const QStringList& players) {
    return [&step, computer, players](FakeClient& c, const QString& command) {
        QString text;
        for (const QString& p : players)
            text += block(p, p.toLower(), {QString("lesson1=L1S%1M1Q%2").arg(40 + step).arg(step)});
        FakeClient::answering(computer, "Tonvale 1.2", platform::Vexel::EncodeText(text, platform::kStoredTextKey))(
            c, command);
    };
}

class LostPackets : public ::testing::Test {
protected:
    void SetUp() override {
        if (!room.available()) GTEST_SKIP() << room.why.toStdString();
        ASSERT_TRUE(room.ready()) << room.why.toStdString();
        server.setRequestTimeoutMs(kNoDeadlineMs);
        server.setHostNameLookup({});  // programs known by their addresses
        ASSERT_EQ(server.listen(0, QHostAddress(OwnNetwork::kTeacherAddress)), ListenResult::Listening);
    }
    // A computer of the room at 10.77.0.<n>.
    int computer(int n) {
        const int c = room.addComputer(QString("10.77.0.%1").arg(n));
        EXPECT_GE(c, 0) << room.why.toStdString();
        return c;
    }
    // A program started on a computer, connected to Hallbrin (the test's server, or a window's).
    FakeClient* program(int computer, std::function<void(FakeClient&, const QString&)> answers = {}) {
        return program(server, computer, std::move(answers));
    }
    FakeClient* program(ClassServer& to, int computer, std::function<void(FakeClient&, const QString&)> answers) {
        const int before = to.clientCount();
        const int fd = room.connectFrom(computer, to.port());
        EXPECT_GE(fd, 0) << "no connection from computer " << computer;
        fakes.push_back(std::make_unique<FakeClient>(FakeClient::Connected{fd}));
        fakes.back()->onRequest = std::move(answers);
        EXPECT_TRUE(waitUntil([&] { return to.clientCount() == before + 1; }));
        return fakes.back().get();
    }

    OwnNetwork room;
    ClassServer server;
    std::vector<std::unique_ptr<FakeClient>> fakes;
};

} // namespace

// PC-1 and the laptop PC-LAP answer; then the laptop's network drops and a Refresh waits for it
// in vain; then the laptop comes back in one of the ways below. Every row of the class database
// is compared at every Refresh. Whether its old connection is still unacknowledged or already
// found reset when the Refresh decides, the outcome is the same.
TEST_F(LostPackets, ALaptopThatComesBackIsOneComputer) {
    const QString lessonOne = "SELECT S.StudentName, S.ComputerName, L.Average FROM Student S JOIN Lesson L ON "
                              "L.StudentID = S.StudentID WHERE L.LessonNumber = 1 ORDER BY S.StudentName, "
                              "S.ComputerName";
    int step = 0;
    int pc1 = computer(2), lap = computer(5), lapElsewhere = computer(6);
    FakeClient* old = nullptr;
    const QString unsure =
        "Kai, Lu of PC-LAP not imported: an earlier program of that name, from another address, held them and has "
        "not answered since; if PC-LAP came back under a new address, save the class database with File > Save "
        "As..., start Hallbrin again and open it with File > Open... to import them; if two computers share the "
        "name, give both new names of their own";
    struct Step {
        std::function<void()> before;
        QStringList work;  // name|computer|lesson 1 average, of every player stored
        QString status;
    };
    const Step answers{[] {}, {"Ann|PC-1|41", "Kai|PC-LAP|41", "Lu|PC-LAP|41"},
                       "Refresh: 2 of 2 programs answered; 3 players imported."};
    const Step drops{[&] { ASSERT_TRUE(room.drop(lap)); }, {"Ann|PC-1|42", "Kai|PC-LAP|41", "Lu|PC-LAP|41"},
                     "Refresh: 1 of 2 programs answered; 1 player imported; no profile from PC-LAP."};
    // The child starts Tonvale again on the laptop, back at its address or at another one.
    auto startedAgain = [&](int on) {
        if (on == lap) {
            EXPECT_TRUE(room.restore(lap));
        }
        return program(on, answering(step, "PC-LAP", {"Kai", "Lu"}));
    };
    const QStringList backWork = {"Ann|PC-1|43", "Kai|PC-LAP|43", "Lu|PC-LAP|43"};
    const QString allAnswered = "Refresh: 2 of 2 programs answered; 3 players imported.";
    const Step after{[] {}, {"Ann|PC-1|44", "Kai|PC-LAP|44", "Lu|PC-LAP|44"}, allAnswered};
    FakeClient* again = nullptr;
    const struct {
        const char* what;
        std::vector<Step> steps;
        int connected;   // programs connected at the end
    } cases[] = {
        // Its Tonvale was closed while the network was away: what it said on closing was lost.
        {"Wi-Fi dropped, its Tonvale closed and started again",
         {answers, drops,
          {[&] {
               old->socket.disconnectFromHost();
               startedAgain(lap);
           },
           backWork, allAnswered},
          after},
         2},
        {"its battery died, Tonvale started again",
         {answers, drops,
          {[&] {
               old->socket.abort();
               startedAgain(lap);
           },
           backWork, allAnswered},
          after},
         2},
        // Back a moment, long enough for a second Tonvale to connect, and away again before any
        // Refresh: a connection that never gave a name.
        {"back, then away again before any Refresh",
         {answers, drops,
          {[&] {
               again = startedAgain(lap);
               ASSERT_TRUE(room.drop(lap));
           },
           {"Ann|PC-1|43", "Kai|PC-LAP|41", "Lu|PC-LAP|41"},
           "Refresh: 1 of 3 programs answered; 1 player imported; no profile from PC-LAP, 10.77.0.5."},
          {[&] {
               old->socket.abort();
               again->socket.abort();
               startedAgain(lap);
           },
           {"Ann|PC-1|44", "Kai|PC-LAP|44", "Lu|PC-LAP|44"}, allAnswered}},
         2},
        {"back under another address, the old connection then found reset",
         {answers, drops,
          {[&] {
               old->socket.abort();
               startedAgain(lapElsewhere);
           },
           {"Ann|PC-1|43", "Kai|PC-LAP|41", "Lu|PC-LAP|41"},
           "Refresh: 2 of 3 programs answered; 1 player imported; no profile from PC-LAP; " + unsure + "."},
          {[&] {
               // Its old address answers again, and has no such connection.
               const int before = server.clientCount();
               ASSERT_TRUE(room.restore(lap));
               ASSERT_TRUE(waitUntil([&] { return server.clientCount() == before - 1; }));
           },
           {"Ann|PC-1|44", "Kai|PC-LAP|41", "Lu|PC-LAP|41"},
           "Refresh: 2 of 2 programs answered; 1 player imported; " + unsure + "."}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDb db;
        ClassPoll poll(server);  // a Hallbrin of its own
        step = 0;
        program(pc1, answering(step, "PC-1", {"Ann"}));
        old = program(lap, answering(step, "PC-LAP", {"Kai", "Lu"}));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(++step);
            s.before();
            QSignalSpy finished(&poll, &ClassPoll::finished);
            ASSERT_TRUE(poll.start(db.path));
            unreachedOnesTimeOut(server, [&] { return finished.count() == 1; });
            EXPECT_EQ(rows(db.path, lessonOne), s.work);
            EXPECT_EQ(pollStatusText(describePoll(poll.report())), s.status);
        }
        // The laptop's old connections are closed, by Hallbrin or found reset, and no other.
        EXPECT_EQ(server.clientCount(), c.connected);
        for (int n : {lap, lapElsewhere}) EXPECT_TRUE(room.restore(n));
        fakes.clear();
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() == 0; }));
    }
}

// Two programs of PC-TWIN, a desktop and a laptop, have both held Ann. The laptop's network
// drops, and its Tonvale, started again, holds other players now: its old connection's Ann is
// still its computer's, so the desktop's Ann is still imported from neither.
TEST_F(LostPackets, AnOldConnectionTakenOverHandsWhatItHeldToTheNewOne) {
    ScratchDb db;
    ClassPoll poll(server);
    int step = 1;
    const int desktop = computer(2), lap = computer(5);
    program(desktop, answering(step, "PC-TWIN", {"Ann"}));
    FakeClient* old = program(lap, answering(step, "PC-TWIN", {"Ann", "Kai"}));
    const QString ann = "SELECT L.Average FROM Student S JOIN Lesson L ON L.StudentID = S.StudentID WHERE "
                        "S.StudentName = 'Ann' AND L.LessonNumber = 1";
    // Ann as stored before either program was seen.
    ASSERT_GT(testsupport::addStudent(db.path, "Ann", "PC-TWIN", 11, "old"), 0);
    const QString twins = "two student programs call themselves PC-TWIN and both hold Ann: give both computers new "
                          "names of their own";
    auto refresh = [&] {
        QSignalSpy finished(&poll, &ClassPoll::finished);
        EXPECT_TRUE(poll.start(db.path));
        unreachedOnesTimeOut(server, [&] { return finished.count() == 1; });
        ++step;
        return pollStatusText(describePoll(poll.report()));
    };
    EXPECT_EQ(refresh(), "Refresh: 2 of 2 programs answered; 1 player imported; " + twins + ".");
    ASSERT_TRUE(room.drop(lap));
    EXPECT_EQ(refresh(), "Refresh: 1 of 2 programs answered; 0 players imported; no profile from PC-TWIN; " + twins + ".");
    old->socket.abort();
    ASSERT_TRUE(room.restore(lap));
    program(lap, answering(step, "PC-TWIN", {"Kai"}));
    EXPECT_EQ(refresh(), "Refresh: 2 of 2 programs answered; 1 player imported; " + twins + ".");
    EXPECT_EQ(rows(db.path, ann), QStringList());
    EXPECT_EQ(server.clientCount(), 2);
}

// The status bar tells a program gone since the last Refresh by its connection: a laptop whose
// network dropped, whose Tonvale was then started again, has not left, even where a connection
// of it that never gave a name was lost too; one whose Tonvale was closed has.
TEST_F(LostPackets, ALaptopBackAfterItsNetworkDroppedHasNotLeft) {
    QTemporaryDir data, share;
    ASSERT_TRUE(putTemplate(share.path()));
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard{&dialogs};
    HallbrinOptions options = scratchOptions(data.path(), share.path());
    options.address = QHostAddress(OwnNetwork::kTeacherAddress);
    frmHallbrin w(options);
    w.server().setRequestTimeoutMs(kNoDeadlineMs);
    w.server().setShutdownTimeoutMs(2000);
    w.server().setHostNameLookup({});
    w.Form_Load();
    w.resize(1600, 300);
    w.show();
    int step = 1;
    const int pc1 = computer(11), pc2 = computer(12);
    auto start = [&](int on, const QString& name, const QString& player) {
        return program(w.server(), on, answering(step, name, {player}));
    };
    start(pc1, "PC-1", "Ann");
    FakeClient* laptop = start(pc2, "PC-2", "Bo");
    FakeClient* second = nullptr;
    // Its Tonvale, lost while its network was away, started again once it is back.
    auto backAgain = [&](FakeClient* lost) {
        lost->socket.abort();
        EXPECT_TRUE(room.restore(pc2));
        return start(pc2, "PC-2", "Bo");
    };
    const QString twoAnswered = "Refresh: 2 of 2 programs answered; 2 players imported.";
    const struct {
        const char* what;
        std::function<void()> before;
        QString status, tooltip;
    } steps[] = {
        {"both answer", [] {}, twoAnswered, ""},
        {"PC-2's Wi-Fi dropped", [&] { ASSERT_TRUE(room.drop(pc2)); },
         "Refresh: 1 of 2 programs answered; 1 player imported; no profile from PC-2.",
         "No profile came from:\nPC-2: no answer in time"},
        {"PC-2 back at its address, its Tonvale started again", [&] { laptop = backAgain(laptop); }, twoAnswered, ""},
        {"PC-2's Wi-Fi dropped again, back a moment for a second Tonvale to connect, and away again", [&] {
             ASSERT_TRUE(room.drop(pc2));
             second = backAgain(laptop);
             ASSERT_TRUE(room.drop(pc2));
         },
         // (The second one took the slot the old connection left.)
         "Refresh: 1 of 3 programs answered; 1 player imported; no profile from 10.77.0.12, PC-2.",
         "No profile came from:\n10.77.0.12: no answer in time\nPC-2: no answer in time"},
        {"PC-2 back, its Tonvale started again", [&] { laptop = backAgain(second); }, twoAnswered, ""},
        {"PC-2's Tonvale closed", [&] {
             const int before = w.server().clientCount();
             laptop->socket.disconnectFromHost();
             ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == before - 1; }));
         },
         "Refresh: 1 of 1 program answered; 1 player imported; PC-2 left since the last Refresh.",
         "Left since the last Refresh, no longer connected:\nPC-2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        QSignalSpy done(&w, &frmHallbrin::pollFinished);
        w.mnuRefresh->trigger();
        unreachedOnesTimeOut(w.server(), [&] { return done.count() == 1; });
        ++step;
        EXPECT_EQ(w.statusText(), s.status);
        EXPECT_EQ(w.lblRefresh->toolTip(), s.tooltip);
    }
    EXPECT_EQ(w.server().clientCount(), 1);
    fakes.clear();  // the programs end before the window
}
