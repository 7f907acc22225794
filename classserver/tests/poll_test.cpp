// Refresh over loopback: the server polls real student-program clients and scripted ones, and
// imports exactly what whole, well-formed answers carry.
#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <memory>

#include "classserver/classpoll.h"
#include "classserver/classserver.h"
#include "classserver/pollstatus.h"
#include "common/storedtext/storedtext.h"
#include "fakeclient.h"
#include "platform/vexel/vexel.h"
#include "student/shell/classlink/classlinkclient.h"

using namespace classserver;
using namespace testsupport;

namespace {

QString stored(const QString& plain) { return platform::Vexel::EncodeText(plain, platform::kStoredTextKey); }

// A student program of its own: its own folder, profile and computer name.
struct Student {
    QTemporaryDir folder;
    classlink::ClassLinkClient client;
    Student(const QString& computer, const QString& profile, quint16 port) {
        client.setDataFolder(folder.path());
        client.setComputerNameSource([computer] { return computer; });
        if (!profile.isNull()) common::SaveStoredText(folder.path() + "/Tonvale.txt", profile);
        classlink::writeClientConfig(folder.path() + "/Client.cfg", "127.0.0.1", QString::number(port));
        client.ConnectToServer();
    }
};

class ClassPollLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        server.setRequestTimeoutMs(kNoDeadlineMs);
        // Programs are known by their addresses unless a test names the host.
        server.setHostNameLookup({});
        ASSERT_EQ(server.listen(0, QHostAddress::LocalHost), ListenResult::Listening);
    }
    Student& addStudent(const QString& computer, const QString& profile) {
        const int before = server.clientCount();
        students.push_back(std::make_unique<Student>(computer, profile, server.port()));
        EXPECT_TRUE(students.back()->client.isConnected());
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() == before + 1; }));
        return *students.back();
    }
    // A scripted program, of a computer of its own address when `from` is given.
    FakeClient& addFake(const QString& from = QString()) {
        const int before = server.clientCount();
        fakes.push_back(std::make_unique<FakeClient>(server.port(), QHostAddress(from)));
        EXPECT_TRUE(fakes.back()->waitConnected());
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() == before + 1; }));
        return *fakes.back();
    }
    PollReport runPoll() {
        QSignalSpy finished(&poll, &ClassPoll::finished);
        EXPECT_TRUE(poll.start(db.path));
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        return poll.report();
    }
    QStringList studentRows() {
        return rows(db.path, "SELECT StudentName, ComputerName, ClassID, Password FROM Student ORDER BY StudentName, "
                             "ComputerName");
    }

    ScratchDb db;
    ClassServer server;
    ClassPoll poll{server};
    std::vector<std::unique_ptr<Student>> students;
    std::vector<std::unique_ptr<FakeClient>> fakes;
};

} // namespace

TEST_F(ClassPollLoopback, APollOfSeveralClientsImportsExactlyTheirPlayers) {
    addStudent("LAB1", block("Ann", "a1", {"lesson3=L3S80M5Q2"}) + block("Ben", "b1", {"lesson1=L2S40M1Q3"}));
    addStudent("LAB2", block("Ann", "a2", {"lesson7=L5S95M9Q4"}));
    addStudent("LAB3", QString());   // no profile yet
    const PollReport r = runPoll();
    EXPECT_EQ(r.asked, 3);
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.players, 3);
    EXPECT_EQ(studentRows(), QStringList({"Ann|LAB1|11|a1", "Ann|LAB2|11|a2", "Ben|LAB1|11|b1"}));
    EXPECT_EQ(count(db.path, "Lesson"), 21);
    EXPECT_EQ(rows(db.path, "SELECT S.ComputerName, L.LessonNumber, L.LLevel, L.Average, L.HighestLevel, L.Attempts "
                            "FROM Lesson L JOIN Student S ON S.StudentID = L.StudentID WHERE L.Attempts > 0 "
                            "ORDER BY S.ComputerName, L.LessonNumber"),
              QStringList({"LAB1|1|1|40|1|3", "LAB1|3|2|80|5|2", "LAB2|7|4|95|9|4"}));
    // The same poll again adds nothing.
    runPoll();
    EXPECT_EQ(count(db.path, "Student"), 3);
    EXPECT_EQ(count(db.path, "Lesson"), 21);
}

QStringList missingNames(const PollReport& r) {
    QStringList out;
    for (const PollReport::Missing& m : r.missing) out << m.name;
    return out;
}

// A room of 30 as a teacher meets it: three programs frozen (they never answer), one that names
// its product only after its deadline, the others answering in the reverse order of their slots.
// Every program is asked at once, so the silent ones cost the poll one deadline together, not one
// each: their deadlines fall once every answer that is coming has come (a poll that asked them one
// after another would wait on the first of them for ever), and no question is asked only after
// another's deadline ran out. The rows come out in slot order.
TEST_F(ClassPollLoopback, AThirtyClientRoomWithThreeSilentCostsOneDeadline) {
    constexpr int kRoom = 30;
    const QSet<int> frozen = {4, 11, 23};
    constexpr int kSlowProduct = 17;
    QStringList expected;
    for (int i = 1; i <= kRoom; ++i) {
        FakeClient& c = addFake();
        if (frozen.contains(i)) continue;
        const QString computer = QString("LAB%1").arg(i, 2, 10, QChar('0'));
        const QString name = QString("P%1").arg(i, 2, 10, QChar('0'));
        const auto answer = FakeClient::answering(computer, "Tonvale 1.2", stored(block(name, "pw" + name, {"lesson2=L3S70M4Q1"})));
        const int delay = (kRoom - i) * 10;  // the last slot answers first
        c.onRequest = [=](FakeClient& f, const QString& command) {
            if (i == kSlowProduct && command == "@@PRODUCTNAME") return;
            // Too late: the question it answers was given up on.
            if (i == kSlowProduct && command == "@@GET_DATA") f.send("@@PRODUCTNAME:>Tonvale 1.2\r\n");
            QTimer::singleShot(delay, &f, [answer, &f, command] { answer(f, command); });
        };
        expected << QString("%1|%2|%3|pw%1").arg(name, computer).arg(i == kSlowProduct ? 0 : 11);
    }
    QSignalSpy finished(&poll, &ClassPoll::finished);
    ASSERT_TRUE(poll.start(db.path));
    // Once the first frozen program has its question, every frozen one has: a poll that asked
    // one program at a time would not have asked the others yet, and is caught here at once
    // instead of by the wait below running out.
    const int firstFrozen = *std::min_element(frozen.begin(), frozen.end());
    ASSERT_TRUE(waitUntil([&] { return !fakes[firstFrozen - 1]->requests.isEmpty(); }));
    QStringList notAsked;
    for (int slot = 1; slot <= kRoom; ++slot)
        if (frozen.contains(slot) && !server.busy(slot)) notAsked << QString::number(slot);
    ASSERT_TRUE(notAsked.isEmpty()) << "programs " << notAsked.join(", ").toStdString()
                                    << " (silent) not asked while program " << firstFrozen
                                    << " was still outstanding: the poll asks one program at a time";
    ASSERT_TRUE(silentOnesTimeOut(server, int(frozen.size()) + 1, [&] {
        return fakes[kSlowProduct - 1]->requests.contains("@@PRODUCTNAME:<");
    }));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const PollReport& r = poll.report();
    EXPECT_EQ(r.deadlinesInSeries, 1);
    EXPECT_EQ(r.asked, kRoom);
    EXPECT_EQ(r.answered, kRoom - 3);
    EXPECT_EQ(r.imported, kRoom - 3);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(missingNames(r), QStringList({"127.0.0.1", "127.0.0.1", "127.0.0.1"}));
    // Ids in slot order, whatever the order of the answers.
    EXPECT_EQ(rows(db.path, "SELECT StudentName, ComputerName, ClassID, Password FROM Student ORDER BY StudentID"), expected);
    EXPECT_EQ(count(db.path, "Lesson"), (kRoom - 4) * 7 + 98);
    EXPECT_EQ(rows(db.path, "SELECT COUNT(*), MIN(LLevel), MAX(Attempts) FROM Lesson WHERE LessonNumber = 2 AND Attempts > 0"),
              QStringList({QString("%1|2|1").arg(kRoom - 3)}));
    EXPECT_FALSE(server.busy());
}

// The usual classroom: a sleeping laptop's deadline falls while a slow computer is still sending
// its large profile. The sender is held after its first MiB, the silent program's deadline falls,
// then the rest comes: the profile is imported whole, and only the silent program is named.
TEST_F(ClassPollLoopback, ASilentDeadlineFallingWhileALargeProfileArrivesCostsOnlyTheSilentOne) {
    constexpr qsizetype kMiB = 1024 * 1024;
    constexpr int kPlayers = 800;
    QStringList lessons;
    for (int k = 1; k <= 98; ++k) lessons << QString("lesson%1=L%2S%3M1Q%4").arg(k).arg(1 + k % 5).arg(50 + k % 50).arg(1 + k % 4);
    QString profile;
    for (int p = 1; p <= kPlayers; ++p) {
        const QString name = QString("P%1").arg(p, 3, 10, QChar('0'));
        profile += block(name, "pw" + name, lessons);
    }
    const QByteArray answer = "@@GET_DATA:>" + stored(profile).toUtf8() + "\r\n";
    ASSERT_GT(answer.size(), 2 * kMiB);
    FakeClient& sender = addFake();   // slot 1
    sender.onRequest = [&answer](FakeClient& f, const QString& command) {
        if (command == "@@GET_DATA") f.send(answer.left(kMiB));  // the rest when the test says
        else FakeClient::answering("SLOW-PC", "Tonvale 1.2", QString())(f, command);
    };
    addFake();                        // slot 2, asleep
    QSignalSpy finished(&poll, &ClassPoll::finished);
    ASSERT_TRUE(poll.start(db.path));
    // Every question after the first ones gets a deadline of another length, so that the silent
    // program's is the one left of kNoDeadlineMs.
    server.setRequestTimeoutMs(kNoDeadlineMs + 1);
    ASSERT_TRUE(waitUntil([&] { return server.bufferedBytes(1) == kMiB; }));
    ASSERT_TRUE(server.busy(2));
    ASSERT_EQ(deadlinesFallNow(server, kNoDeadlineMs), 1);
    ASSERT_TRUE(waitUntil([&] { return !server.busy(2); }));
    EXPECT_TRUE(poll.isRunning());
    EXPECT_EQ(server.bufferedBytes(1), kMiB);  // what had come of the profile is still there
    sender.send(answer.mid(kMiB));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const PollReport& r = poll.report();
    EXPECT_EQ(r.answered, 1);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.players, kPlayers);
    EXPECT_EQ(r.deadlinesInSeries, 1);
    ASSERT_EQ(r.missing.size(), 1);
    EXPECT_EQ(r.missing[0].name, "127.0.0.1");
    EXPECT_EQ(r.missing[0].why, PollReport::Why::NoAnswer);
    // Whole: every player, up to the last one's last lesson.
    EXPECT_EQ(count(db.path, "Student"), kPlayers);
    EXPECT_EQ(rows(db.path, "SELECT MIN(StudentName), MAX(StudentName), MAX(Password) FROM Student WHERE ComputerName = 'SLOW-PC'"),
              QStringList({"P001|P800|pwP800"}));
    EXPECT_EQ(scalar(db.path, "SELECT COUNT(*) FROM Lesson WHERE Attempts > 0").toInt(), kPlayers * 7);
    QStringList last;
    for (int k = 1; k <= 7; ++k) last << QString("%1|%2|%3").arg(k).arg(50 + k).arg(1 + k % 4);
    EXPECT_EQ(rows(db.path, "SELECT L.LessonNumber, L.Average, L.Attempts FROM Lesson L JOIN Student S "
                            "ON S.StudentID = L.StudentID WHERE S.StudentName = 'P800' ORDER BY L.LessonNumber"),
              last);
}

// Every program that gives no profile is named, with why: silent, cut off for what it sent,
// gone before its profile, or still being asked when the teacher stopped the poll. A program
// is named by the computer name it gave earlier in this run (to the Connections view, say),
// else by the host name of its address, else by the address.
TEST_F(ClassPollLoopback, EveryProgramThatGaveNoProfileIsNamedWithWhy) {
    server.setRequestTimeoutMs(60000);
    server.setHostNameLookup([](const QHostAddress&, std::function<void(const QString&)> done) { done("MUSIC-LAB-03"); });
    addStudent("LAB1", block("Ann", "a"));
    FakeClient& known = addFake();        // named itself earlier, then froze
    FakeClient& hostile = addFake();      // sends a line no student program sends
    FakeClient& leaving = addFake();      // names itself, then hangs up
    FakeClient& asleep = addFake();       // never answered anything: its address's host name
    bool named = false;
    known.onRequest = FakeClient::answering("MUSIC-LAB-07", "", "");
    ASSERT_TRUE(server.request(2, kComputerName, [&](Reply r, const QString&) { named = r == Reply::Answered; }));
    ASSERT_TRUE(waitUntil([&] { return named; }));
    known.onRequest = nullptr;
    hostile.onRequest = [](FakeClient& f, const QString&) { f.send(QByteArray(kMaxMessageBytes + 10, 'x')); };
    leaving.onRequest = [](FakeClient& f, const QString& c) {
        if (c == "@@COMPUTERNAME") f.send("@@COMPUTERNAME:>MUSIC-LAB-09\r\n");
        else f.socket.abort();
    };
    (void)asleep;
    QSignalSpy finished(&poll, &ClassPoll::finished);
    ASSERT_TRUE(poll.start(db.path));
    // Ann's profile has come; it waits to be imported while the sleeping program, which never
    // named its computer, may yet name Ann's.
    ASSERT_TRUE(waitUntil([&] { return poll.report().skipped == 2 && poll.report().answered == 1; }));
    poll.stop(StopReason::Escape);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    const PollReport& r = poll.report();
    using Why = PollReport::Why;
    ASSERT_EQ(r.missing.size(), 4);
    const std::pair<QString, Why> expected[] = {
        {"MUSIC-LAB-07", Why::Stopped}, {"MUSIC-LAB-03", Why::Dropped}, {"MUSIC-LAB-09", Why::Left},
        {"MUSIC-LAB-03", Why::Stopped}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.missing[i].name, expected[i].first) << i;
        EXPECT_EQ(r.missing[i].why, expected[i].second) << i;
    }
    EXPECT_EQ(r.stoppedBy, StopReason::Escape);
    EXPECT_EQ(r.imported, 1);
    // The status bar's words are true of each of them: none of them gave a profile, though some
    // answered something.
    EXPECT_EQ(pollStatusText(describePoll(r)), "Refresh stopped: 1 of 5 programs answered; 1 player imported; no "
                                               "profile from MUSIC-LAB-07, MUSIC-LAB-03 (2), MUSIC-LAB-09.");
}

// However narrow the status bar, a player held by two programs of one computer name is named
// with the computer: what the teacher must mend. So is one left out for an earlier program of
// the name that has not answered since, or for another program of one computer, with what
// Hallbrin knows of it and what helps.
TEST(PollStatusText, APlayerHeldTwiceIsNamedHoweverNarrow) {
    const PollReport::Shared seen{"PC-TWIN", 2, {"Ann"}};
    const PollReport::Shared elsewhere{"PC-LAP", 2, {"Kai", "Lu"}, Sharing::Elsewhere};
    const PollReport::Shared here{"PC-LAP", 2, {"Kai"}, Sharing::Unsure};
    const PollReport::Shared twoElsewhere{"PC-LAP", 3, {"Kai"}, Sharing::Elsewhere};
    const PollReport::Shared oneComputer{"PC-DUO", 2, {"Ann"}, Sharing::OneComputer};
    const PollReport::Shared silentHere{"PC-DUO", 2, {"Ann", "Bo"}, Sharing::SilentHere};
    const struct {
        const char* what;
        QVector<PollReport::Shared> shared;
        QString shortest;
    } cases[] = {
        {"two programs seen", {seen},
         "Refresh: 2 of 2 answered; 0 imported; two programs named PC-TWIN hold Ann: rename both computers; no "
         "profile from 1 computer."},
        {"an earlier one from another address", {elsewhere},
         "Refresh: 2 of 2 answered; 0 imported; Kai, Lu of PC-LAP not imported: an earlier PC-LAP from another "
         "address has not answered since; no profile from 1 computer."},
        {"an earlier one from its address", {here},
         "Refresh: 2 of 2 answered; 0 imported; Kai of PC-LAP not imported: an earlier PC-LAP has not answered "
         "since; no profile from 1 computer."},
        {"two earlier ones", {twoElsewhere},
         "Refresh: 2 of 2 answered; 0 imported; Kai of PC-LAP not imported: earlier programs of that name from "
         "other addresses have not answered since; no profile from 1 computer."},
        {"two programs of one computer", {oneComputer},
         "Refresh: 2 of 2 answered; 0 imported; two programs of one computer named PC-DUO hold Ann: give each child a "
         "player name of its own; no profile from 1 computer."},
        {"another program of its computer, silent", {silentHere},
         "Refresh: 2 of 2 answered; 0 imported; Ann, Bo of PC-DUO not imported: another program on that computer "
         "held them and stopped answering; no profile from 1 computer."},
        {"both", {seen, elsewhere},
         "Refresh: 2 of 2 answered; 0 imported; two programs named PC-TWIN hold Ann: rename both computers; Kai, Lu "
         "of PC-LAP not imported: an earlier PC-LAP from another address has not answered since; no profile from 1 "
         "computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PollReport r;
        r.asked = r.answered = 2;
        r.missing.push_back({"MUSIC-LAB-07", PollReport::Why::NoAnswer});
        r.shared = c.shared;
        EXPECT_EQ(pollStatusText(describePoll(r), [](const QString& t) { return int(t.size()); }, 0), c.shortest);
    }
}

// A list is shortened only where that makes it shorter; as room runs out, the players held by
// programs of one computer name are told in fewer words and before the computers counted, then
// the head too. Widths here are counted in characters.
TEST(PollStatusText, AShortenedListIsNeverLongerThanTheWholeOne) {
    auto report = [](const QStringList& missing, const QVector<PollReport::Shared>& shared) {
        PollReport r;
        r.asked = 4;
        r.answered = 4 - int(missing.size());
        for (const QString& m : missing) r.missing.push_back({m, PollReport::Why::NoAnswer});
        r.shared = shared;
        return r;
    };
    const PollReport::Shared annBo{"PC-TWIN", 2, {"Ann", "Bo"}};
    const PollReport::Shared six{"PC-TWIN", 2, {"Ann", "Ben", "Cy", "Dan", "Eve", "Fay"}};
    const struct {
        const char* what;
        PollReport report;
        int less;   // room: so much less than the whole text
        QString shown;
        PollOccasion occasion = {};
    } cases[] = {
        {"one computer, named however narrow", report({"PC-3"}, {}), 1000,
         "Refresh: 3 of 4 answered; 0 imported; no profile from PC-3."},
        {"many computers, the first ones named", report({"MUSIC-LAB-01", "MUSIC-LAB-02", "MUSIC-LAB-03"}, {}), 3,
         "Refresh: 1 of 4 programs answered; 0 players imported; no profile from MUSIC-LAB-01, MUSIC-LAB-02 and 1 more."},
        {"two players, both named", report({}, {annBo}), 1,
         "Refresh: 4 of 4 programs answered; 0 players imported; two programs named PC-TWIN hold Ann, Bo: rename both "
         "computers."},
        // "Ann, Ben, Cy, Dan and 2 more" is longer than the whole list.
        {"six players, the first ones named", report({}, {six}), 1,
         "Refresh: 4 of 4 programs answered; 0 players imported; two student programs call themselves PC-TWIN and "
         "both hold Ann, Ben, Cy and 3 more: give both computers new names of their own."},
        {"players before the computers counted", report({"MUSIC-LAB-01", "MUSIC-LAB-02"}, {annBo}), 81,
         "Refresh: 2 of 4 answered; 0 imported; two programs named PC-TWIN hold Ann, Bo: rename both computers; no "
         "profile from 2 computers."},
        {"File > Open, stopped", [&] {
             PollReport r = report({"PC-3"}, {annBo});
             r.cancelled = true;
             r.stoppedBy = StopReason::Escape;
             return r;
         }(), 61,
         "Opened Monday.mdb; asking stopped: 3 of 4 answered; 0 imported; two programs named PC-TWIN hold Ann, Bo: "
         "rename both computers; no profile from PC-3.",
         {PollOccasion::Command::Open, "/classes/Monday.mdb", {}}},
    };
    const auto chars = [](const QString& t) { return int(t.size()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PollStatus status = describePoll(c.report, c.occasion);
        const QString shown = pollStatusText(status, chars, int(pollStatusText(status).size()) - c.less);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(shown.contains("Ann and 1 more")) << shown.toStdString();
    }
}

TEST_F(ClassPollLoopback, AbortedPollAsksNoMore) {
    addStudent("LAB1", block("Ann", "a"));
    addStudent("LAB2", block("Bea", "b"));
    QSignalSpy finished(&poll, &ClassPoll::finished);
    ASSERT_TRUE(poll.start(db.path));
    EXPECT_FALSE(poll.start(db.path));  // one at a time
    poll.stop(StopReason::Shutdown);
    pump(300);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(poll.isRunning());
    EXPECT_FALSE(server.busy());
}

// Each bad client is polled between two good ones; it costs only itself. A product that does
// not come in time is the first product's; a program that does not name its computer in time
// is asked nothing more. A bad client that leaves a question unanswered (silentOn) has its
// deadline fall once the good ones are in.
TEST_F(ClassPollLoopback, BadClientsCostOnlyThemselves) {
    using Script = std::function<void(FakeClient&, const QString&)>;
    const QString good = stored(block("Eve", "e", {"lesson2=L2S50M1Q1"}));
    // imported: the bad client's students; lessons: their lesson rows; silentOn: the question
    // it leaves unanswered.
    const char* const name = "@@COMPUTERNAME:<";
    const char* const product = "@@PRODUCTNAME:<";
    const char* const data = "@@GET_DATA:<";
    const struct { const char* what; Script script; QStringList imported; int lessons = 0; const char* silentOn = nullptr; } cases[] = {
        {"random bytes", [](FakeClient& f, const QString&) { f.send(QByteArray("\x13\x99\xfe:<\x00\xff\r\n\x01\x02\r\n", 13)); }, {}, 0, name},
        {"no marker", [](FakeClient& f, const QString& c) { f.send((c + " PC9\r\n").toUtf8()); }, {}, 0, name},
        {"wrong echo", [](FakeClient& f, const QString&) { f.send("@@PRODUCTNAME:>Tonvale 1.2\r\n"); }, {}, 0, name},
        {"undecodable profile", FakeClient::answering("PC9", "Tonvale 1.2", "bm90IG91cnM="), {}},
        {"other key", FakeClient::answering("PC9", "Tonvale 1.2",
                                            platform::Vexel::EncodeText(block("Mal", "m"), "another key")), {}},
        {"cut profile", FakeClient::answering("PC9", "Tonvale 1.2", good.left(good.size() - 6)), {}},
        {"plain profile", FakeClient::answering("PC9", "Tonvale 1.2", block("Mal", "m").replace("\r\n", "|")), {}},
        {"no product answer", [good](FakeClient& f, const QString& c) {
             if (c == "@@COMPUTERNAME") f.send("@@COMPUTERNAME:>PC9\r\n");
             else if (c == "@@GET_DATA") f.send(("@@GET_DATA:>" + good + "\r\n").toUtf8());
         }, {"Eve|PC9|0|e"}, 98, product},
        {"no computer name answer", [good](FakeClient& f, const QString& c) {
             if (c != "@@COMPUTERNAME") FakeClient::answering("PC9", "Tonvale 1.2", good)(f, c);
         }, {}, 0, name},
        {"late product answer", [good](FakeClient& f, const QString& c) {
             if (c == "@@PRODUCTNAME") return;  // it comes once the question was given up on
             if (c == "@@GET_DATA") f.send("@@PRODUCTNAME:>Tonvale 1.2\r\n");
             FakeClient::answering("PC9", "Tonvale 1.2", good)(f, c);
         }, {"Eve|PC9|0|e"}, 98, product},
        {"never answers", [](FakeClient&, const QString&) {}, {}, 0, name},
        {"stalls mid-answer", [good](FakeClient& f, const QString& c) {
             if (c == "@@GET_DATA") f.send(("@@GET_DATA:>" + good.left(10)).toUtf8());
             else FakeClient::answering("PC9", "Tonvale 1.2", good)(f, c);
         }, {}, 0, data},
        {"disconnects mid-answer", [good](FakeClient& f, const QString& c) {
             if (c == "@@GET_DATA") {
                 f.send(("@@GET_DATA:>" + good.left(10)).toUtf8());
                 f.socket.abort();
             } else {
                 FakeClient::answering("PC9", "Tonvale 1.2", good)(f, c);
             }
         }, {}},
        {"names with quotes and SQL", FakeClient::answering("PC'9", "Tonvale 1.2",
                                                            stored(block("R'); DELETE FROM Student;--", "p"))),
         {"R'); DELETE FROM Student;--|PC'9|11|p"}, 7},
        {"well-formed", FakeClient::answering("PC9", "Tonvale 1.2", good), {"Eve|PC9|11|e"}, 7},
    };
    for (const auto& t : cases) {
        ScratchDb fresh;
        std::swap(db.path, fresh.path);
        addStudent("GOOD1", block("Ann", "a"));
        FakeClient& bad = addFake();
        bad.onRequest = t.script;
        addStudent("GOOD2", block("Zed", "z"));
        QSignalSpy finished(&poll, &ClassPoll::finished);
        ASSERT_TRUE(poll.start(db.path)) << t.what;
        if (t.silentOn) {
            EXPECT_TRUE(silentOnesTimeOut(server, 1, [&] { return !bad.requests.isEmpty() && bad.requests.last() == t.silentOn; }))
                << t.what;
        }
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; })) << t.what;
        QStringList expected = {"Ann|GOOD1|11|a", "Zed|GOOD2|11|z"};
        expected += t.imported;
        expected.sort();
        QStringList got = studentRows();
        got.sort();
        EXPECT_EQ(got, expected) << t.what;
        EXPECT_EQ(count(db.path, "Lesson"), 2 * 7 + t.lessons) << t.what;
        EXPECT_TRUE(server.isListening()) << t.what;
        // Tidy up for the next case.
        students.clear();
        fakes.clear();
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() == 0; })) << t.what;
        std::swap(db.path, fresh.path);
    }
}

TEST_F(ClassPollLoopback, AHangUpDuringAnotherClientsPollCostsOnlyTheOneThatLeft) {
    Student& leaving = addStudent("LAB1", block("Ann", "a"));
    FakeClient& asked = addFake();
    addStudent("LAB3", block("Cy", "c"));
    // While the second client is asked for its profile, the first one reconfigures its network
    // and leaves; the answer of the second comes afterwards.
    const QString profile = stored(block("Bea", "b"));
    asked.onRequest = [&](FakeClient& f, const QString& c) {
        if (c == "@@GET_DATA") {
            leaving.client.SendToServer("@@CLOSE_SOCKET:>");
            f.sendLater(100, ("@@GET_DATA:>" + profile + "\r\n").toUtf8());
        } else {
            FakeClient::answering("LAB2", "Tonvale 1.2", profile)(f, c);
        }
    };
    // Slot 1 is polled first; the hang-up comes while slot 2 is being asked.
    const PollReport r = runPoll();
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(studentRows(), QStringList({"Ann|LAB1|11|a", "Bea|LAB2|11|b", "Cy|LAB3|11|c"}));
    EXPECT_TRUE(waitUntil([&] { return !leaving.client.isConnected(); }));
    EXPECT_EQ(leaving.client.ServerReply(), "disconnected");
    EXPECT_FALSE(server.slotInUse(1));

    // The next poll reaches the two that stayed.
    const PollReport again = runPoll();
    EXPECT_EQ(again.asked, 2);
    EXPECT_EQ(again.imported, 2);
}

namespace {

QStringList sharedOf(const PollReport& r) {
    QStringList out;
    for (const PollReport::Shared& s : r.shared) out << QString("%1|%2|%3").arg(s.computer).arg(s.programs).arg(s.players.join(','));
    return out;
}

} // namespace

// A student is found by its name, its computer name and its product: two programs that give one
// computer name (a lab made from one disk image) would put two students into one record. A
// player held by more than one program of one computer name and product, as the import compares
// them (exactly, letter case and all), is imported from none of them, and what was stored
// before for that name stays as it was; their other players import as usual. A program of that
// name that gives no profile, or one that cannot be read, shares nothing.
//
// Every case starts from Ann of PC-TWIN as stored before, lesson 3 at 0|11|1|1 (level, average,
// completed, attempts).
TEST_F(ClassPollLoopback, APlayerHeldByProgramsOfOneComputerNameIsImportedFromNone) {
    struct Program {
        QString computer;
        QString stored;                   // its profile as stored; none: it never sends it
        QString product = "Tonvale 1.2";
    };
    const QString twin = "PC-TWIN";
    const QString ann1 = stored(block("Ann", "a1", {"lesson3=L3S80M5Q2"}));
    const QString ann2 = stored(block("Ann", "a2", {"lesson3=L5S20M1Q9"}));
    auto of = [](const QStringList& players) {
        QString text;
        for (const QString& p : players) text += block(p, p.toLower() + "1");
        return stored(text);
    };
    const QString annBen = stored(block("Ann", "a1", {"lesson3=L3S80M5Q2"}) + block("Ben", "b1"));
    const QString kept = "0|11|1|1", fromAnn1 = "2|80|5|2";
    const struct {
        const char* what;
        std::vector<Program> programs;
        QStringList students;   // afterwards: name|computer|class|password, sorted
        QString annLesson3;     // Ann of PC-TWIN's lesson 3 afterwards
        QStringList shared;     // computer|programs|players
        QString status;
    } cases[] = {
        {"two programs of one name hold Ann",
         {{twin, ann1}, {twin, ann2}, {"LAB1", of({"Cy"})}},
         {"Ann|PC-TWIN|11|old", "Cy|LAB1|11|cy1"}, kept, {"PC-TWIN|2|Ann"},
         "Refresh: 3 of 3 programs answered; 1 player imported; two student programs call themselves PC-TWIN and both "
         "hold Ann: give both computers new names of their own."},
        {"their other players import as usual",
         {{twin, annBen}, {twin, stored(block("Dan", "d1") + block("Ann", "a2", {"lesson3=L5S20M1Q9"}))}},
         {"Ann|PC-TWIN|11|old", "Ben|PC-TWIN|11|b1", "Dan|PC-TWIN|11|d1"}, kept, {"PC-TWIN|2|Ann"},
         "Refresh: 2 of 2 programs answered; 2 players imported; two student programs call themselves PC-TWIN and both "
         "hold Ann: give both computers new names of their own."},
        {"three programs of one name",
         {{twin, annBen}, {twin, of({"Ann", "Cy"})}, {twin, of({"Ben", "Ann"})}},
         {"Ann|PC-TWIN|11|old", "Cy|PC-TWIN|11|cy1"}, kept, {"PC-TWIN|3|Ann", "PC-TWIN|2|Ben"},
         "Refresh: 3 of 3 programs answered; 1 player imported; players held by several student programs of one "
         "computer name: Ann on PC-TWIN, Ben on PC-TWIN: give each of those computers a new name of its own."},
        {"two names, each of two programs",
         {{twin, ann1}, {"PC-B", of({"Bo", "Al"})}, {twin, ann2}, {"PC-B", of({"Bo"})}},
         {"Al|PC-B|11|al1", "Ann|PC-TWIN|11|old"}, kept, {"PC-TWIN|2|Ann", "PC-B|2|Bo"},
         "Refresh: 4 of 4 programs answered; 1 player imported; players held by several student programs of one "
         "computer name: Ann on PC-TWIN, Bo on PC-B: give each of those computers a new name of its own."},
        {"players' names differing in letter case",
         {{twin, ann1}, {twin, stored(block("ann", "x"))}},
         {"Ann|PC-TWIN|11|a1", "ann|PC-TWIN|11|x"}, fromAnn1, {},
         "Refresh: 2 of 2 programs answered; 2 players imported."},
        {"computer names differing in letter case",
         {{twin, ann1}, {"pc-twin", ann2}},
         {"Ann|PC-TWIN|11|a1", "Ann|pc-twin|11|a2"}, fromAnn1, {},
         "Refresh: 2 of 2 programs answered; 2 players imported."},
        {"one name, another product",
         {{twin, ann1}, {twin, ann2, "Sopranel 2.0"}},
         {"Ann|PC-TWIN|0|a2", "Ann|PC-TWIN|11|a1"}, fromAnn1, {},
         "Refresh: 2 of 2 programs answered; 2 players imported."},
        {"one name, other players",
         {{twin, of({"Ben"})}, {twin, of({"Dan"})}},
         {"Ann|PC-TWIN|11|old", "Ben|PC-TWIN|11|ben1", "Dan|PC-TWIN|11|dan1"}, kept, {},
         "Refresh: 2 of 2 programs answered; 2 players imported."},
        {"no computer name",
         {{"", ann1}, {"", ann2}},
         {"Ann|PC-TWIN|11|old"}, kept, {"|2|Ann"},
         "Refresh: 2 of 2 programs answered; 0 players imported; two student programs give no computer name and both "
         "hold Ann: give both computers new names of their own."},
        {"a program of that name that sends no profile",
         {{twin, ann1}, {twin, QString()}},
         {"Ann|PC-TWIN|11|a1"}, fromAnn1, {},
         "Refresh: 1 of 2 programs answered; 1 player imported; no profile from PC-TWIN."},
        {"a program of that name whose profile cannot be read",
         {{twin, "not a stored profile"}, {twin, ann2}},
         {"Ann|PC-TWIN|11|a2"}, "4|20|1|9", {},
         "Refresh: 2 of 2 programs answered; 1 player imported. Nothing of PC-TWIN was imported."},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        ScratchDb fresh;
        std::swap(db.path, fresh.path);
        const qint64 ann = testsupport::addStudent(db.path, "Ann", twin, 11, "old");
        for (int k = 1; k <= 7; ++k)
            ASSERT_TRUE(addLesson(db.path, ann, {k, "L", "Easy", 12, 0, k == 3 ? 11 : 0, k == 3 ? 1 : 0, k == 3 ? 1 : 0}));
        FakeClient* silent = nullptr;
        for (const Program& p : t.programs) {
            FakeClient& c = addFake(QString("127.0.0.%1").arg(21 + fakes.size()));
            c.onRequest = FakeClient::answering(p.computer, p.product, p.stored);
            if (p.stored.isNull()) {
                silent = &c;
                c.onRequest = [answer = c.onRequest](FakeClient& f, const QString& command) {
                    if (command != "@@GET_DATA") answer(f, command);
                };
            }
        }
        // Each case a Hallbrin of its own, that has seen no program before.
        ClassPoll poll(server);
        QSignalSpy finished(&poll, &ClassPoll::finished);
        ASSERT_TRUE(poll.start(db.path));
        if (silent) {
            ASSERT_TRUE(silentOnesTimeOut(server, 1, [&] { return silent->requests.contains("@@GET_DATA:<"); }));
        }
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        const PollReport& r = poll.report();
        QStringList got = studentRows();
        got.sort();
        EXPECT_EQ(got, t.students);
        EXPECT_EQ(rows(db.path, "SELECT L.LLevel, L.Average, L.HighestLevel, L.Attempts FROM Lesson L JOIN Student S "
                                "ON S.StudentID = L.StudentID WHERE S.StudentName = 'Ann' AND S.ComputerName = ? "
                                "AND S.ClassID = 11 AND L.LessonNumber = 3", {twin}),
                  QStringList({t.annLesson3}));
        int lessons = 0;
        for (const QString& s : t.students) lessons += s.section('|', 2, 2) == "0" ? 98 : 7;
        EXPECT_EQ(count(db.path, "Lesson"), lessons);
        EXPECT_EQ(sharedOf(r), t.shared);
        EXPECT_EQ(pollStatusText(describePoll(r)), t.status);
        fakes.clear();
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() == 0; }));
        std::swap(db.path, fresh.path);
    }
}

// A profile waits to be imported while a program that has not named its computer in this poll
// may yet name the same: the one that answers first is not imported for being first. That holds
// for a program that named another computer at an earlier poll too, as it may have been renamed
// since: when it then names the same computer, the player both hold is imported from neither, as
// the report says.
TEST_F(ClassPollLoopback, AProfileWaitsForEveryProgramThatMayGiveItsComputerName) {
    FakeClient& first = addFake("127.0.0.21");
    first.onRequest = FakeClient::answering("PC-TWIN", "Tonvale 1.2", stored(block("Ann", "a1", {"lesson1=L3S80M5Q2"})));
    FakeClient& late = addFake("127.0.0.22");
    const auto lateAnswers = FakeClient::answering("PC-TWIN", "Tonvale 1.2", stored(block("Ann", "a2") + block("Ben", "b2")));
    QSignalSpy finished(&poll, &ClassPoll::finished);
    ASSERT_TRUE(poll.start(db.path));
    ASSERT_TRUE(waitUntil([&] { return poll.report().answered == 1 && late.requests.contains("@@COMPUTERNAME:<"); }));
    pump(50);  // a chance for the first profile to go in too early
    EXPECT_EQ(count(db.path, "Student"), 0);
    late.onRequest = lateAnswers;
    late.onRequest(late, "@@COMPUTERNAME");
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(studentRows(), QStringList({"Ben|PC-TWIN|11|b2"}));
    EXPECT_EQ(sharedOf(poll.report()), QStringList({"PC-TWIN|2|Ann"}));

    // The late one is PC-OTHER at the next poll; Eve of PC-TWIN goes in from the first one.
    const QString eve1 = stored(block("Eve", "e1", {"lesson1=L3S80M5Q2"}));
    first.onRequest = FakeClient::answering("PC-TWIN", "Tonvale 1.2", eve1);
    late.onRequest = FakeClient::answering("PC-OTHER", "Tonvale 1.2", stored(block("Cy", "c")));
    runPoll();
    const QStringList before = {"Ben|PC-TWIN|11|b2", "Cy|PC-OTHER|11|c", "Eve|PC-TWIN|11|e1"};
    EXPECT_EQ(studentRows(), before);
    const QString eveLesson1 = "SELECT L.LLevel, L.Average FROM Lesson L JOIN Student S ON S.StudentID = L.StudentID "
                               "WHERE S.StudentName = 'Eve' AND S.ComputerName = 'PC-TWIN' AND L.LessonNumber = 1";
    EXPECT_EQ(rows(db.path, eveLesson1), QStringList({"2|80"}));

    // Renamed meanwhile, it is slow to name itself: the first one's Eve, moved on, waits for it.
    first.onRequest = FakeClient::answering("PC-TWIN", "Tonvale 1.2", stored(block("Eve", "e1", {"lesson1=L5S90M6Q3"})));
    late.onRequest = nullptr;
    ASSERT_TRUE(poll.start(db.path));
    ASSERT_TRUE(waitUntil([&] { return poll.report().answered == 1 && late.requests.last() == "@@COMPUTERNAME:<"; }));
    pump(50);  // a chance for the first profile to go in too early
    EXPECT_EQ(rows(db.path, eveLesson1), QStringList({"2|80"}));
    // It names PC-TWIN, and holds an Eve too.
    late.onRequest = FakeClient::answering("PC-TWIN", "Tonvale 1.2", stored(block("Eve", "e2", {"lesson1=L1S10M1Q1"})));
    late.onRequest(late, "@@COMPUTERNAME");
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }));
    EXPECT_EQ(studentRows(), before);
    EXPECT_EQ(rows(db.path, eveLesson1), QStringList({"2|80"}));
    EXPECT_EQ(sharedOf(poll.report()), QStringList({"PC-TWIN|2|Eve"}));
    const PollStatus status = describePoll(poll.report());
    EXPECT_EQ(pollStatusText(status), "Refresh: 2 of 2 programs answered; 0 players imported; two student programs "
                                      "call themselves PC-TWIN and both hold Eve: give both computers new names of "
                                      "their own.");
    EXPECT_EQ(status.tooltip, "Not imported from any of the programs that have held them, whose results would mix in "
                              "one record:\ntwo student programs call themselves PC-TWIN and both hold Eve: give both "
                              "computers new names of their own\nRecords stored under such a name before Hallbrin saw "
                              "two programs give it may hold either child's work.");
}

// What a Hallbrin has seen it keeps while it runs: a player two programs of one computer name
// held is left out though only one of them is there now. A Hallbrin started again has seen
// neither, and imports the player of the one program as anyone's.
TEST_F(ClassPollLoopback, AHallbrinStartedAgainKnowsOnlyWhatItHasSeen) {
    FakeClient& a = addFake("127.0.0.21");
    a.onRequest = FakeClient::answering("PC-TWIN", "Tonvale 1.2", stored(block("Ann", "a1")));
    auto b = std::make_unique<FakeClient>(server.port(), QHostAddress("127.0.0.22"));
    b->onRequest = FakeClient::answering("PC-TWIN", "Tonvale 1.2", stored(block("Ann", "a2")));
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 2; }));
    EXPECT_EQ(sharedOf(runPoll()), QStringList({"PC-TWIN|2|Ann"}));
    b.reset();
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }));
    EXPECT_EQ(sharedOf(runPoll()), QStringList({"PC-TWIN|2|Ann"}));
    EXPECT_EQ(count(db.path, "Student"), 0);

    ClassPoll again(server);
    QSignalSpy finished(&again, &ClassPoll::finished);
    ASSERT_TRUE(again.start(db.path));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(again.report().shared.isEmpty());
    EXPECT_EQ(studentRows(), QStringList({"Ann|PC-TWIN|11|a1"}));
}

// A computer name no two programs have been seen to share has one program at a time: one that
// gave it and is gone, and one that then gives it, are that computer's Tonvale opened again, and
// its players import as anyone's. A connection found dead when asked has gone as much as one
// closed before the Refresh.
TEST_F(ClassPollLoopback, AProgramOpenedAgainUnderItsNameImportsAsBefore) {
    const struct {
        const char* what;
        std::function<void(FakeClient&)> gone;
    } ways[] = {
        {"closed before the Refresh", [&](FakeClient& f) {
             f.socket.disconnectFromHost();
             ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 0; }));
         }},
        {"found dead when asked", [](FakeClient& f) {
             f.onRequest = [](FakeClient& g, const QString&) { g.socket.abort(); };
         }},
    };
    const QString annLesson1 = "SELECT S.Password, L.LLevel, L.Average FROM Lesson L JOIN Student S ON S.StudentID = "
                               "L.StudentID WHERE S.StudentName = 'Ann' AND S.ComputerName = 'PC-1' AND L.LessonNumber = 1";
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ScratchDb fresh;
        std::swap(db.path, fresh.path);
        ClassPoll poll(server);  // a Hallbrin of its own
        auto run = [&] {
            QSignalSpy finished(&poll, &ClassPoll::finished);
            EXPECT_TRUE(poll.start(db.path));
            EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
            return poll.report();
        };
        FakeClient& first = addFake();
        first.onRequest = FakeClient::answering("PC-1", "Tonvale 1.2", stored(block("Ann", "a1", {"lesson1=L3S80M5Q2"})));
        EXPECT_TRUE(run().shared.isEmpty());
        EXPECT_EQ(rows(db.path, annLesson1), QStringList({"a1|2|80"}));

        way.gone(first);
        FakeClient& again = addFake();
        again.onRequest = FakeClient::answering("PC-1", "Tonvale 1.2", stored(block("Ann", "a2", {"lesson1=L5S90M6Q3"})));
        const PollReport r = run();
        EXPECT_TRUE(r.shared.isEmpty()) << sharedOf(r).join(' ').toStdString();
        EXPECT_EQ(r.players, 1);
        EXPECT_EQ(studentRows(), QStringList({"Ann|PC-1|11|a2"}));
        EXPECT_EQ(rows(db.path, annLesson1), QStringList({"a2|4|90"}));
        fakes.clear();
        EXPECT_TRUE(waitUntil([&] { return server.clientCount() == 0; }));
        std::swap(db.path, fresh.path);
    }
}

// PC-DUO runs two Tonvales, the second on a data folder of its own, each with a child called Ann:
// two children. The first stops answering (frozen, or hung for a while) on a computer that is
// up, which acknowledges what Hallbrin sends it; then the second starts. The frozen one is a
// program of its own, however long it stays silent: nothing is closed, and nothing is mixed,
// while it is silent, once it answers again, nor once it has closed. What helps is a player
// name of each child's own, not a computer name. (A laptop whose packets are lost is another
// matter: network_test.cpp.)
TEST_F(ClassPollLoopback, AFrozenProgramBesideASecondOneOnItsComputerIsAProgramOfItsOwn) {
    const QString lessonOne = "SELECT S.StudentName, S.ComputerName, S.Password, L.Average FROM Student S JOIN Lesson "
                              "L ON L.StudentID = S.StudentID WHERE L.LessonNumber = 1 ORDER BY S.StudentName, "
                              "S.ComputerName";
    int step = 1;
    // A program whose players' lesson 1 average is 40 + step, each under a password of its own.
    auto program = [&](const QString& from, const QString& computer, const QStringList& players, const QString& key) {
        FakeClient& f = addFake(from);
        f.onRequest = [&step, computer, players, key](FakeClient& c, const QString& command) {
            QString text;
            for (const QString& p : players) text += block(p, p.toLower() + key, {QString("lesson1=L1S%1M1Q1").arg(40 + step)});
            FakeClient::answering(computer, "Tonvale 1.2", stored(text))(c, command);
        };
        return &f;
    };
    program("127.0.0.2", "PC-1", {"Cy"}, "1");
    FakeClient* a = program("127.0.0.8", "PC-DUO", {"Ann", "Bo"}, "1");
    auto refresh = [&](int silent) {
        QSignalSpy finished(&poll, &ClassPoll::finished);
        EXPECT_TRUE(poll.start(db.path));
        if (silent > 0) {
            EXPECT_TRUE(silentOnesTimeOut(server, silent));
        }
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        ++step;
        return pollStatusText(describePoll(poll.report()));
    };
    EXPECT_EQ(refresh(0), "Refresh: 2 of 2 programs answered; 3 players imported.");
    const QStringList firstAnn = {"Ann|PC-DUO|ann1|41"};
    auto ann = [&] { return rows(db.path, lessonOne).filter("Ann|"); };
    ASSERT_EQ(ann(), firstAnn);

    // Frozen; the second child starts the second Tonvale.
    a->sleep();
    program("127.0.0.8", "PC-DUO", {"Ann"}, "2");
    EXPECT_EQ(refresh(1),
              "Refresh: 2 of 3 programs answered; 1 player imported; no profile from PC-DUO; Ann of PC-DUO not "
              "imported: another student program on that computer held that player and stopped answering while the "
              "computer was up; a new computer name cannot part programs of one computer: if two children there share "
              "a name, give each a player name of its own.");
    EXPECT_EQ(ann(), firstAnn);
    EXPECT_FALSE(a->closed());
    EXPECT_EQ(server.clientCount(), 3);

    // It answers again: Bo, whom only it holds, goes in; Ann stays out.
    a->wake();
    const QString oneComputer = "two student programs of one computer call themselves PC-DUO and both hold Ann: a new "
                                "computer name cannot part them; give each child there a player name of its own";
    EXPECT_EQ(refresh(0), "Refresh: 3 of 3 programs answered; 2 players imported; " + oneComputer + ".");
    EXPECT_EQ(rows(db.path, lessonOne), QStringList({"Ann|PC-DUO|ann1|41", "Bo|PC-DUO|bo1|43", "Cy|PC-1|cy1|43"}));

    // Closed, it leaves nothing of its to the other.
    const int before = server.clientCount();
    a->socket.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == before - 1; }));
    EXPECT_EQ(refresh(0), "Refresh: 2 of 2 programs answered; 1 player imported; " + oneComputer + ".");
    EXPECT_EQ(rows(db.path, lessonOne), QStringList({"Ann|PC-DUO|ann1|41", "Bo|PC-DUO|bo1|43", "Cy|PC-1|cy1|44"}));
}
