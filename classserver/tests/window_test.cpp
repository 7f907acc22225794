// The class server's window: its menus and toolbar, start-up, Refresh and shut-down.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <utility>

#include "classserver/classserver.h"
#include "classserver/frmhallbrin.h"
#include "common/about/frmabout.h"
#include <QLabel>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QPushButton>
#include "common/storedtext/storedtext.h"
#include "fakeclient.h"
#include "platform/dialogs.h"
#include "platform/vexel/vexel.h"
#include "student/shell/classlink/classlinkclient.h"
#include "testoutput.h"
#include "testsupport.h"
#include "windowfixture.h"

using namespace classserver;
using namespace testsupport;

namespace {

// Counts the rebuilds of the roster tree and list.
class CountingHallbrin : public frmHallbrin {
public:
    using frmHallbrin::frmHallbrin;
    int treeBuilds = 0;
    int listBuilds = 0;

protected:
    void UpdateTreeView() override { ++treeBuilds; }
    void UpdateListView() override { ++listBuilds; }
};

QStringList shownCaptions(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// A student program as computers made from one disk image run it, on a FakeClient: it gives its
// computer name and holds its players, each under a password of the program's own and with a
// lesson 2 result that moves on with every Refresh (`step`), so that any import shows. Each
// computer connects from an address of its own, 127.0.0.1<password>, as on a network.
struct Twin {
    Twin(const QStringList& players, const QString& password)
        : players(players), password(password), address("127.0.0.1" + password) {}
    QStringList players;
    QString password;
    QString address;
    QString computer = "PC-TWIN";
    std::unique_ptr<FakeClient> client;

    void join(frmHallbrin& w, const int& step) {
        const int before = w.server().clientCount();
        client = std::make_unique<FakeClient>(w.listeningPort(), QHostAddress(address));
        client->onRequest = [this, &step](FakeClient& f, const QString& command) {
            QString profile;
            for (const QString& p : players)
                profile += block(p, p.toLower() + password,
                                 {QString("lesson2=L%1S%2M1Q%3").arg(1 + step % 5).arg(40 + step).arg(step + 1)});
            FakeClient::answering(computer, "Tonvale 1.2",
                                  platform::Vexel::EncodeText(profile, platform::kStoredTextKey))(f, command);
        };
        ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == before + 1; }));
    }
    // Its Tonvale is closed.
    void leave(frmHallbrin& w) {
        const int before = w.server().clientCount();
        client.reset();
        ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == before - 1; }));
    }
};

// Everything stored of a player of a computer, lesson by lesson.
QStringList playerRows(const QString& db, const QString& name, const QString& computer) {
    return rows(db, "SELECT S.StudentName, S.ComputerName, S.ClassID, S.Password, L.LessonNumber, L.LessonName, "
                    "L.Difficulty, L.TotExercises, L.LLevel, L.Average, L.HighestLevel, L.Attempts FROM Student S JOIN "
                    "Lesson L ON L.StudentID = S.StudentID WHERE S.StudentName = ? AND S.ComputerName = ? ORDER BY "
                    "S.StudentID, L.LessonNumber",
                {name, computer});
}

// The lesson 2 average and the password a player was last imported with ("" when never).
QString lastImport(const QString& db, const QString& name, const QString& computer) {
    return rows(db, "SELECT L.Average, S.Password FROM Student S JOIN Lesson L ON L.StudentID = S.StudentID WHERE "
                    "S.StudentName = ? AND S.ComputerName = ? AND L.LessonNumber = 2",
                {name, computer})
        .value(0);
}

// Runs a Refresh to its end: the deadlines of the `silent` programs fall once every other answer
// has come; with `esc`, Esc stops it once only they are still asked.
void refreshToEnd(frmHallbrin& w, int silent = 0, bool esc = false) {
    QSignalSpy done(&w, &frmHallbrin::pollFinished);
    w.mnuRefresh->trigger();
    if (esc) {
        ASSERT_TRUE(waitUntil([&] { return requestsWaiting(w.server()) == silent && w.poll().report().answered > 0; }));
        QTest::keyClick(&w, Qt::Key_Escape);
    } else if (silent > 0) {
        ASSERT_TRUE(silentOnesTimeOut(w.server(), silent));
    }
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
}

// The status bar's sentence about two programs of PC-TWIN that both hold these players.
QString bothHold(const QString& players) {
    return "two student programs call themselves PC-TWIN and both hold " + players +
           ": give both computers new names of their own";
}

// What the tooltip says of players left out, one sentence of the status bar's a line.
QString leftOutTip(const QStringList& sentences) {
    return "Not imported from any of the programs that have held them, whose results would mix in one record:\n" +
           sentences.join('\n') +
           "\nRecords stored under such a name before Hallbrin saw two programs give it may hold either child's work.";
}

class HallbrinWindow : public ::testing::Test {
protected:
    void SetUp() override {
        putTemplate(share.path());
    }
    // On the fixture's data folder, or another.
    std::unique_ptr<frmHallbrin> makeWindow(std::optional<quint16> port = quint16(0), const QString& folder = {}) {
        auto w = std::make_unique<frmHallbrin>(scratchOptions(folder.isEmpty() ? data.path() : folder, share.path(), port));
        w->server().setRequestTimeoutMs(kNoDeadlineMs);
        w->server().setShutdownTimeoutMs(2000);
        w->server().setHostNameLookup({});  // programs known by their addresses
        return w;
    }
    // A window on a data folder of its own, loaded, wide enough for every status text.
    std::unique_ptr<frmHallbrin> loadedWindow(const QString& folder) {
        auto w = makeWindow(quint16(0), folder);
        w->Form_Load();
        w->resize(1800, 300);
        return w;
    }
    // A real student program, connecting from `from` when given (a computer of its own).
    std::unique_ptr<classlink::ClassLinkClient> student(const QString& computer, const QString& profile, quint16 port,
                                                        const QString& from = QString()) {
        auto c = std::make_unique<classlink::ClassLinkClient>();
        c->tcpClient()->setLocalAddress(from);
        folders.push_back(std::make_unique<QTemporaryDir>());
        c->setDataFolder(folders.back()->path());
        c->setComputerNameSource([computer] { return computer; });
        common::SaveStoredText(folders.back()->path() + "/Tonvale.txt", profile);
        classlink::writeClientConfig(folders.back()->path() + "/Client.cfg", "127.0.0.1", QString::number(port));
        c->ConnectToServer();
        return c;
    }

    // The student program of lab computer i, MUSIC-LAB-0i, holding one player, Si.
    static std::unique_ptr<FakeClient> labProgram(quint16 port, int i) {
        auto c = std::make_unique<FakeClient>(port);
        c->onRequest = FakeClient::answering(QString("MUSIC-LAB-%1").arg(i, 2, 10, QChar('0')), "Tonvale 1.2",
                                             platform::Vexel::EncodeText(block(QString("S%1").arg(i), "pw"),
                                                                         platform::kStoredTextKey));
        return c;
    }
    // Lab computers 1 to n, each connected before the next; empty when one did not connect.
    static std::vector<std::unique_ptr<FakeClient>> labRoom(frmHallbrin& w, int n) {
        std::vector<std::unique_ptr<FakeClient>> room;
        for (int i = 1; i <= n; ++i) {
            room.push_back(labProgram(w.listeningPort(), i));
            if (!waitUntil([&] { return w.server().clientCount() == i; })) return {};
        }
        return room;
    }

    QTemporaryDir data;
    QTemporaryDir share;
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard{&dialogs};
};

} // namespace

TEST_F(HallbrinWindow, MenusAndToolbarAreLaidOutAsTheInstructorSeesThem) {
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), "Hallbrin 2.1");
    EXPECT_EQ(shownCaptions(w->menuBar()->actions()),
              QStringList({"&File", "&Edit", "&View", "&Configure", "&Help"}));
    EXPECT_EQ(shownCaptions(w->mnuFile->actions()),
              QStringList({"&New", "&Open...", "&Save...", "Save &As...", "-", "&Exit"}));
    EXPECT_EQ(shownCaptions(w->mnuEdit->actions()), QStringList({"&Edit..."}));
    EXPECT_EQ(shownCaptions(w->mnuView->actions()), QStringList({"&Connections...", "Re&port...", "-", "&Refresh!"}));
    EXPECT_EQ(shownCaptions(w->mnuConfig->actions()), QStringList({"&Network...", "Customize &Report..."}));
    EXPECT_EQ(shownCaptions(w->mnuHelp->actions()), QStringList({"&Help Contents...", "-", "&About..."}));
    EXPECT_EQ(shownCaptions(w->mnuPopup->actions()), QStringList({"&Edit...", "Re&port..."}));
    EXPECT_EQ(w->mnuPopup->title(), "Popup");
    EXPECT_FALSE(w->menuBar()->actions().contains(w->mnuPopup->menuAction()));
    ASSERT_EQ(w->toolbarButtons.size(), 5);
    QStringList keys;
    for (QAction* b : w->toolbarButtons) keys << b->data().toString();
    EXPECT_EQ(keys, QStringList({"New", "Open", "Save", "", "Report"}));
    EXPECT_EQ(w->tvwLesson->objectName(), "tvwLesson");
    EXPECT_EQ(w->lvwLesson->objectName(), "lvwLesson");
    w->show();
    EXPECT_TRUE(w->grab().save(testOutputPath("hallbrin_window.png")));
}

TEST_F(HallbrinWindow, LoadMakesTheWorkingCopyAndListens) {
    const QString old = data.path() + "/default.mdb";
    ASSERT_TRUE(makeWorkingCopy(share.path() + "/templates/default.mdb", old));
    {
        DbConnection c(old);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec("INSERT INTO Student (StudentName, ComputerName, ClassID) VALUES ('Ann', 'LAB1', 11)"));
    }
    auto w = makeWindow();
    w->Form_Load();
    EXPECT_EQ(w->DatabasePath, data.path() + "/default.mdb");
    EXPECT_EQ(count(w->DatabasePath, "Class"), 78);
    EXPECT_EQ(count(w->DatabasePath, "Student"), 0);
    // The last session's work is kept beside it, and the teacher is told where.
    const QStringList kept = keptCopies(data.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(rows(kept[0], "SELECT StudentName FROM Student"), QStringList({"Ann"}));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains(kept[0])) << dialogs.shown[0].text.toStdString();
    EXPECT_NE(w->listeningPort(), 0);
    // No class or student is selected yet: no report can be asked for.
    EXPECT_FALSE(w->mnuViewReport->isEnabled());
    EXPECT_FALSE(w->mnuConfigReport->isEnabled());
    EXPECT_FALSE(w->mnuPopupReport->isEnabled());
    EXPECT_FALSE(w->toolbarButtons.at(4)->isEnabled());
    EXPECT_FALSE(w->mnuEditEdit->isEnabled());
}

// A session's work that was never saved outlasts the start after a crash and the start after
// that: the untouched working copy of the second session is not kept.
TEST_F(HallbrinWindow, UnsavedWorkOutlastsTwoRestarts) {
    const struct { const char* what; std::function<void(frmHallbrin&)> work; QStringList students; const char* classId14; } cases[] = {
        {"a poll", [this](frmHallbrin& w) {
             auto lab = student("LAB1", block("Ann", "a", {"lesson3=L3S80M5Q2"}), w.listeningPort());
             ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == 1; }));
             QSignalSpy done(&w, &frmHallbrin::pollFinished);
             w.mnuRefresh_Click();
             ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
         }, {"Ann|LAB1|11"}, "Class 3"},
        {"a class edited", [](frmHallbrin& w) {
             ASSERT_TRUE(execSql(w.DatabasePath, "UPDATE Class SET ClassName = 'Strings' WHERE ClassID = 14"));
         }, {}, "Strings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(data.path() + "/default.mdb");
        for (const QString& old : keptCopies(data.path())) QFile::remove(old);
        dialogs.shown.clear();
        {
            // The session works, and is killed: its shut-down never runs.
            auto w = makeWindow();
            w->Form_Load();
            c.work(*w);
        }
        QString backup;
        {
            // The next start keeps the work aside and says where; then File > Exit.
            auto w = makeWindow();
            w->Form_Load();
            EXPECT_EQ(count(w->DatabasePath, "Student"), 0);
            ASSERT_EQ(keptCopies(data.path()).size(), 1);
            backup = keptCopies(data.path())[0];
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.shown[0].text.contains(backup)) << dialogs.shown[0].text.toStdString();
            w->show();
            w->mnuFileExit->trigger();
            ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
            EXPECT_EQ(dialogs.shown.size(), 1);
        }
        {
            // And the start after that still has it, and keeps nothing more.
            auto w = makeWindow();
            w->Form_Load();
            EXPECT_EQ(dialogs.shown.size(), 1);
        }
        EXPECT_EQ(keptCopies(data.path()), QStringList({backup}));
        EXPECT_EQ(rows(backup, "SELECT StudentName, ComputerName, ClassID FROM Student"), c.students);
        EXPECT_EQ(scalar(backup, "SELECT ClassName FROM Class WHERE ClassID = 14").toString().toStdString(), c.classId14);
    }
}

// The day that used to lose work: a crash, a restart, File > New with students connected (its
// own poll leaves nothing to ask about), Exit, a restart; then the teacher opens the kept file
// of the crash, saves it under a name of its own, works in that, and starts again. Nothing of
// it is lost: every piece of work is in a file, and no kept one was changed or replaced.
TEST_F(HallbrinWindow, WorkThatWasNeverSavedIsNeverReplaced) {
    const QString names = "SELECT StudentName FROM Student ORDER BY StudentName";
    {
        // A session imports Ann and is killed.
        auto w = makeWindow();
        w->Form_Load();
        auto ann = student("LAB1", block("Ann", "a"), w->listeningPort());
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
        QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
        w->mnuRefresh_Click();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    }
    QString crashed;
    {
        // The restart keeps Ann's work and names the file. New, with Bea connected, asks nothing
        // and polls her in; Exit asks nothing either.
        auto w = makeWindow();
        w->Form_Load();
        w->show();
        ASSERT_EQ(keptCopies(data.path()).size(), 1);
        crashed = keptCopies(data.path())[0];
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].text.contains(crashed)) << dialogs.shown[0].text.toStdString();
        // ... and where File > Open lists it: not among the class databases it shows first.
        EXPECT_TRUE(dialogs.shown[0].text.contains("\"Kept work (*.mdb.bak)\"")) << dialogs.shown[0].text.toStdString();
        auto bea = student("LAB2", block("Bea", "b"), w->listeningPort());
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
        QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
        w->mnuFileNew->trigger();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
        EXPECT_EQ(rows(w->DatabasePath, names), QStringList({"Bea"}));
        w->mnuFileExit->trigger();
        ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
        EXPECT_EQ(dialogs.shown.size(), 1);
    }
    QString newPoll;
    const QString recovered = data.path() + "/Recovered.mdb";
    {
        // The next start keeps Bea's poll in a file of its own. The teacher opens the crash's
        // file: it opens as it was kept, Cy is not asked. Saved under a name of its own, a
        // Refresh brings Cy into that, and a class gets its name.
        dialogs.shown.clear();
        auto w = makeWindow();
        w->Form_Load();
        w->show();
        QStringList kept = keptCopies(data.path());
        ASSERT_EQ(kept.size(), 2);
        kept.removeAll(crashed);
        ASSERT_EQ(kept.size(), 1);
        newPoll = kept[0];
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].text.contains(newPoll)) << dialogs.shown[0].text.toStdString();
        auto cy = student("LAB3", block("Cy", "c"), w->listeningPort());
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
        QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
        dialogs.files = {crashed};
        w->mnuFileOpen->trigger();
        EXPECT_EQ(w->DatabasePath, crashed);
        EXPECT_FALSE(w->isPolling());
        EXPECT_EQ(rows(crashed, names), QStringList({"Ann"}));
        dialogs.files = {recovered};
        w->mnuFileSaveAs->trigger();
        w->mnuRefresh->trigger();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
        EXPECT_EQ(w->DatabasePath, recovered);
        ASSERT_TRUE(execSql(w->DatabasePath, "UPDATE Class SET ClassName = 'Strings' WHERE ClassID = 14"));
        w->mnuFileExit->trigger();
        ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    }
    {
        auto w = makeWindow();
        w->Form_Load();
    }
    EXPECT_EQ(rows(crashed, names), QStringList({"Ann"}));
    EXPECT_EQ(rows(recovered, names), QStringList({"Ann", "Cy"}));
    EXPECT_EQ(scalar(recovered, "SELECT ClassName FROM Class WHERE ClassID = 14").toString().toStdString(), "Strings");
    EXPECT_EQ(rows(newPoll, names), QStringList({"Bea"}));
    EXPECT_EQ(keptCopies(data.path()).size(), 2);
}

// Student programs connect once at their start and never again: the server listens before it
// says anything at start-up, and takes connections while its notice is open.
TEST_F(HallbrinWindow, StudentsConnectWhileTheStartUpNoticeIsOpen) {
    const QString old = data.path() + "/default.mdb";
    ASSERT_TRUE(makeWorkingCopy(share.path() + "/templates/default.mdb", old));
    ASSERT_TRUE(execSql(old, "INSERT INTO Student (StudentName, ComputerName, ClassID) VALUES ('Ann', 'LAB1', 11)"));
    struct NoticeDialogs : platform::ScriptedDialogs {
        std::function<void()> whileShown;
        int messageBox(const QString& text, int style, const QString& title, QWidget* owner) override {
            if (whileShown) whileShown();
            return ScriptedDialogs::messageBox(text, style, title, owner);
        }
    } notice;
    platform::DialogsOverride guard(&notice);
    auto w = makeWindow();
    int connectedDuringNotice = 0;
    notice.whileShown = [&] {
        if (w->listeningPort() == 0) return;
        FakeClient early(w->listeningPort());
        if (early.waitConnected() && waitUntil([&] { return w->server().clientCount() == 1; })) ++connectedDuringNotice;
    };
    w->Form_Load();
    ASSERT_EQ(notice.shown.size(), 1);
    EXPECT_EQ(notice.shown[0].title, "Class Database");
    EXPECT_EQ(connectedDuringNotice, 1);
}

TEST_F(HallbrinWindow, PortComesFromServerCfg) {
    QTcpServer probe;  // a port that is free right now
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QFile cfg(data.path() + "/Server.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("\"port=" + QByteArray::number(port) + "\r\n\"\r\n");
    cfg.close();
    auto w = makeWindow(std::nullopt);
    w->Form_Load();
    EXPECT_EQ(w->listeningPort(), port);
}

TEST_F(HallbrinWindow, StartUpSaysWhatWentWrong) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    auto w = makeWindow(taken.serverPort());
    w->Form_Load();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Port in use. Please choose another.");
    EXPECT_EQ(dialogs.shown[0].title, "Connection Error");
    EXPECT_EQ(dialogs.shown[0].style, platform::OkOnly | platform::Exclamation);
    EXPECT_EQ(w->listeningPort(), 0);

    dialogs.shown.clear();
    QFile::remove(share.path() + "/templates/default.mdb");
    QTemporaryDir otherData;
    HallbrinOptions o;
    o.dataFolder = otherData.path();
    o.shareFolder = share.path();
    o.port = 0;
    o.address = QHostAddress("192.0.2.1");  // not an address of this machine
    frmHallbrin other(o);
    EXPECT_TRUE(other.Form_Load());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].text.contains("missing")) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(dialogs.shown[1].text, "Unable to listen on port 0");
    EXPECT_EQ(dialogs.shown[1].title, "Connection Error");
}

// A teacher who starts the server twice: the second start finds the folder in use, says so and
// ends, and the first goes on with its class database as it was.
TEST_F(HallbrinWindow, ASecondStartOnAFolderInUseChangesNothingThere) {
    auto w = makeWindow();
    ASSERT_TRUE(w->Form_Load());
    auto a = student("LAB1", block("Ann", "a", {"lesson3=L3S80M5Q2"}), w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh_Click();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    ASSERT_EQ(count(w->DatabasePath, "Student"), 1);
    const auto folder = [&] {
        QStringList out;
        for (const QFileInfo& f : QDir(data.path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            out << f.fileName() + " " + QString::number(f.size()) + " " + f.lastModified().toString(Qt::ISODateWithMs);
        return out;
    };
    const QStringList before = folder();
    const QByteArray working = [&] {
        QFile f(w->workingCopyPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    dialogs.shown.clear();

    auto second = makeWindow();
    EXPECT_FALSE(second->Form_Load());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Hallbrin is already running on the data folder\n" + data.path() + "\n"))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(dialogs.shown[0].title, "Already Running");
    EXPECT_EQ(second->listeningPort(), 0);
    second.reset();
    EXPECT_EQ(folder(), before);
    EXPECT_TRUE(keptCopies(data.path()).isEmpty());

    // The first one's work is all there: Save As keeps the imported student.
    QFile f(w->workingCopyPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), working);
    QTemporaryDir saved;
    dialogs.files = {saved.path() + "/Monday.mdb"};
    ASSERT_TRUE(w->mnuFileSaveAs_Click());
    EXPECT_EQ(rows(saved.path() + "/Monday.mdb", "SELECT StudentName, ComputerName FROM Student"), QStringList({"Ann|LAB1"}));
}

TEST_F(HallbrinWindow, RefreshImportsAndLocksTheDocumentCommandsWhileItRuns) {
    auto w = makeWindow();
    w->Form_Load();
    auto a = student("LAB1", block("Ann", "a", {"lesson3=L3S80M5Q2"}), w->listeningPort());
    auto b = student("LAB2", block("Bob", "b"), w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 2; }));
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh->trigger();
    for (QAction* locked : {w->mnuFileNew, w->mnuFileOpen, w->mnuFileSave, w->mnuFileSaveAs, w->toolbarButtons.at(0),
                            w->toolbarButtons.at(1)})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    // Refresh! stops it, and Exit stops it before it goes on.
    EXPECT_TRUE(w->mnuRefresh->isEnabled());
    EXPECT_TRUE(w->mnuFileExit->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(w->mnuRefresh->isEnabled());
    EXPECT_TRUE(w->mnuFileExit->isEnabled());
    EXPECT_TRUE(w->DataChanged);
    EXPECT_EQ(rows(w->DatabasePath, "SELECT StudentName, ComputerName FROM Student ORDER BY StudentName"),
              QStringList({"Ann|LAB1", "Bob|LAB2"}));
}

TEST_F(HallbrinWindow, ClosingAsksToSaveThenSendsEveryClientAway) {
    auto w = makeWindow();
    w->Form_Load();
    w->show();
    auto a = student("LAB1", block("Ann", "a"), w->listeningPort());
    auto b = student("LAB2", block("Bob", "b"), w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 2; }));
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh_Click();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));

    dialogs.answers = {platform::AnsCancel};
    w->close();
    pump(100);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Do you want to Save default.mdb");
    EXPECT_EQ(dialogs.shown[0].title, "Save File");
    EXPECT_EQ(dialogs.shown[0].style, platform::YesNoCancel);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(a->isConnected());
    EXPECT_TRUE(b->isConnected());

    // Exit asks once, as the close does; No leaves.
    dialogs.answers = {platform::AnsNo};
    w->mnuFileExit->trigger();
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, "Do you want to Save default.mdb");
    EXPECT_EQ(dialogs.shown[1].style, platform::YesNoCancel);
    EXPECT_FALSE(a->isConnected());
    EXPECT_FALSE(b->isConnected());
    EXPECT_EQ(a->ServerReply(), "@@CLOSE_SERVER:<");
    EXPECT_EQ(w->server().clientCount(), 0);
}

TEST_F(HallbrinWindow, ClosingWithoutResultsAsksNothing) {
    auto w = makeWindow();
    w->Form_Load();
    w->show();
    w->close();
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Only a Refresh that changed the class database makes it unsaved: Exit after one that imported
// nothing, or wrote every result as it was stored, asks nothing.
TEST_F(HallbrinWindow, ExitAsksToSaveOnlyAfterARefreshThatChangedTheClassDatabase) {
    const QString ann = block("Ann", "a", {"lesson3=L3S80M5Q2"});
    const struct {
        const char* what;
        QString profile;       // of the one program connected; none: no program
        bool newFirst;         // File > New (which asks the programs too) before the Refresh
        QString later;         // its profile at the Refresh, when it has moved on
        bool asks;
    } cases[] = {
        {"no program connected", QString(), false, QString(), false},
        {"a program without players", "", false, QString(), false},
        {"every result as it was stored", ann, true, QString(), false},
        {"a new player", ann, false, QString(), true},
        {"a result moved on", ann, true, block("Ann", "a", {"lesson3=L4S80M5Q2"}), true},
        {"a new password", ann, true, block("Ann", "b", {"lesson3=L3S80M5Q2"}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        dialogs.shown.clear();
        dialogs.answers = {platform::AnsNo};
        auto w = makeWindow(quint16(0), folder.path());
        w->Form_Load();
        w->show();
        std::unique_ptr<classlink::ClassLinkClient> program;
        if (!c.profile.isNull()) {
            program = student("LAB1", c.profile, w->listeningPort());
            ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
        }
        QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
        if (c.newFirst) {
            w->mnuFileNew->trigger();
            ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
            ASSERT_EQ(count(w->DatabasePath, "Student"), 1);
        }
        if (!c.later.isNull()) common::SaveStoredText(folders.back()->path() + "/Tonvale.txt", c.later);
        w->mnuRefresh->trigger();
        ASSERT_TRUE(waitUntil([&] { return done.count() == (c.newFirst ? 2 : 1); }));
        ASSERT_TRUE(dialogs.shown.isEmpty());
        w->mnuFileExit->trigger();
        ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
        QStringList asked;
        for (const auto& box : dialogs.shown) asked << box.text;
        EXPECT_EQ(asked, c.asks ? QStringList({"Do you want to Save default.mdb"}) : QStringList());
    }
}

// A close or Exit during a poll stops it as Esc does: what has come is imported, even when the
// close is then cancelled, and the status bar says how it ended. The save question is asked
// once.
TEST_F(HallbrinWindow, ACloseThatCutsAPollShortKeepsWhatCame) {
    const struct {
        const char* what;
        std::function<void(frmHallbrin&)> leave;
    } ways[] = {
        {"the window's close", [](frmHallbrin& w) { w.close(); }},
        {"File > Exit", [](frmHallbrin& w) { w.mnuFileExit->trigger(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        QTemporaryDir data;
        dialogs.shown.clear();
        CountingHallbrin w(scratchOptions(data.path(), share.path()));
        w.server().setRequestTimeoutMs(60000);
        w.server().setHostNameLookup({});
        w.Form_Load();
        w.show();
        auto a = student("LAB1", block("Ann", "a"), w.listeningPort());
        ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == 1; }));
        FakeClient silent(w.listeningPort());  // keeps the poll waiting on its answer
        ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == 2; }));
        auto c = student("LAB3", block("Cy", "c"), w.listeningPort());
        ASSERT_TRUE(waitUntil([&] { return w.server().clientCount() == 3; }));
        w.mnuRefresh_Click();
        ASSERT_TRUE(waitUntil([&] { return silent.requests.size() == 1; }));
        // Ann and Cy have answered and wait to be imported: the silent program, which never named
        // its computer, may yet name theirs.
        ASSERT_TRUE(waitUntil([&] { return w.statusText() == "Refreshing: 2 of 3 answered"; }));
        pump(50);  // a chance for a profile to come in too early
        EXPECT_EQ(count(w.DatabasePath, "Student"), 0);
        const int trees = w.treeBuilds, lists = w.listBuilds;

        dialogs.answers = {platform::AnsCancel, platform::AnsNo};
        way.leave(w);
        ASSERT_TRUE(waitUntil([&] { return !dialogs.shown.isEmpty(); }));
        pump(50);  // a chance for a second question
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, "Do you want to Save default.mdb");
        EXPECT_EQ(dialogs.shown[0].style, platform::YesNoCancel);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.poll().isRunning());
        EXPECT_TRUE(w.mnuRefresh->isEnabled());
        EXPECT_TRUE(w.mnuFileSaveAs->isEnabled());
        EXPECT_EQ(rows(w.DatabasePath, "SELECT StudentName FROM Student ORDER BY StudentID"), QStringList({"Ann", "Cy"}));
        EXPECT_EQ(w.treeBuilds, trees + 1);
        EXPECT_EQ(w.listBuilds, lists + 1);
        EXPECT_EQ(w.statusText(),
                  "Refresh stopped on closing: 2 of 3 programs answered; 2 players imported; no profile from 127.0.0.1.");
        EXPECT_TRUE(a->isConnected());
    }
}

// Exit with a laptop asleep: the status bar says what shut-down waits for, and it waits one
// deadline at most.
TEST_F(HallbrinWindow, ExitSaysWhatItWaitsForAndWaitsOneDeadlineAtMost) {
    auto w = makeWindow();
    w->Form_Load();
    w->show();
    FakeClient asleep(w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
    w->mnuFileExit->trigger();
    EXPECT_EQ(w->statusText(), QString::fromUtf8("Closing: waiting for 1 student program\u2026"));
    EXPECT_TRUE(w->lblRefresh->isVisible());
    EXPECT_LE(w->server().shutdownTimeoutMs(), w->server().requestTimeoutMs());
    EXPECT_TRUE(waitUntil([&] { return asleep.requests.contains("@@CLOSE_SERVER:<"); }));
    ASSERT_TRUE(waitUntil([&] { return !w->isVisible(); }));
}

// The last Refresh's result stays in the status bar (a menu's status tips do not wipe it),
// fits the bar, and names every silent program in its tooltip.
TEST_F(HallbrinWindow, TheLastRefreshStaysFitsTheBarAndListsEveryName) {
    auto w = makeWindow();
    w->Form_Load();
    // Room for two names or so, not for six.
    const QString twoNames = "Refresh: 0 of 6 programs answered; 0 players imported; no profile from MUSIC-LAB-01, "
                             "MUSIC-LAB-02 and 4 more.";
    w->resize(w->lblRefresh->fontMetrics().horizontalAdvance(twoNames) + 60, 300);
    w->show();
    const auto room = labRoom(*w, 6);
    ASSERT_EQ(room.size(), 6u);
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    for (auto& c : room) c->onRequest = nullptr;  // the whole room falls asleep
    w->mnuRefresh->trigger();
    ASSERT_TRUE(silentOnesTimeOut(w->server(), 6));
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(w->statusText(), "Refresh: 0 of 6 programs answered; 0 players imported; no profile from MUSIC-LAB-01, "
                               "MUSIC-LAB-02, MUSIC-LAB-03, MUSIC-LAB-04, MUSIC-LAB-05, MUSIC-LAB-06.");
    const QString shown = w->lblRefresh->text();
    EXPECT_TRUE(shown.startsWith("Refresh: 0 of 6 programs answered; 0 players imported; no profile from "))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression("MUSIC-LAB-01.* and [1-5] more\\.$"))) << shown.toStdString();
    EXPECT_LE(w->lblRefresh->fontMetrics().horizontalAdvance(shown), w->lblRefresh->contentsRect().width());
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(w->lblRefresh->toolTip().contains(QString("MUSIC-LAB-%1: no answer in time").arg(i, 2, 10, QChar('0'))));

    // A menu's status tip and any passing message leave it where it is.
    QStatusTipEvent tip{QString()};
    QApplication::sendEvent(w.get(), &tip);
    w->statusBar()->showMessage("a passing message");
    EXPECT_TRUE(w->lblRefresh->isVisible());
    EXPECT_EQ(w->lblRefresh->text(), shown);

    // Wide enough, every name shows.
    w->resize(1600, 300);
    ASSERT_TRUE(waitUntil([&] { return w->lblRefresh->text() == w->statusText(); }));
}

// A program that was there at the last Refresh and has gone since is named, by the name it
// gave, where no count would show it ("4 of 4 programs answered" reads as every computer
// collected); once told, it is not told again. A program that starts again on its computer and
// answers has not gone; a silent one is still there, named among those that gave no profile.
TEST_F(HallbrinWindow, AProgramGoneSinceTheLastRefreshIsNamed) {
    auto w = makeWindow();
    w->Form_Load();
    w->resize(1600, 300);
    w->show();
    auto room = labRoom(*w, 5);
    ASSERT_EQ(room.size(), 5u);
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    auto refresh = [&](int silent = 0) {
        const int before = done.count();
        w->mnuRefresh->trigger();
        if (silent > 0) {
            EXPECT_TRUE(silentOnesTimeOut(w->server(), silent));
        }
        EXPECT_TRUE(waitUntil([&] { return done.count() == before + 1; }));
    };
    auto leave = [&](int i) {
        const int before = w->server().clientCount();
        room[i - 1]->socket.disconnectFromHost();
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == before - 1; }));
    };
    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 5 of 5 programs answered; 5 players imported.");

    // MUSIC-LAB-03 is closed; MUSIC-LAB-05 freezes.
    leave(3);
    room[4]->onRequest = nullptr;
    refresh(1);
    EXPECT_EQ(w->statusText(), "Refresh: 3 of 4 programs answered; 3 players imported; no profile from MUSIC-LAB-05; "
                               "MUSIC-LAB-03 left since the last Refresh.");
    EXPECT_EQ(w->lblRefresh->text(), w->statusText());
    EXPECT_EQ(w->lblRefresh->toolTip(), "No profile came from:\nMUSIC-LAB-05: no answer in time\n"
                                        "Left since the last Refresh, no longer connected:\nMUSIC-LAB-03");

    // MUSIC-LAB-03 starts again; the frozen MUSIC-LAB-05, known by the name it gave before, goes.
    room[2] = labProgram(w->listeningPort(), 3);
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 5; }));
    leave(5);
    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 4 of 4 programs answered; 4 players imported; MUSIC-LAB-05 left since the "
                               "last Refresh.");
    EXPECT_EQ(w->lblRefresh->toolTip(), "Left since the last Refresh, no longer connected:\nMUSIC-LAB-05");

    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 4 of 4 programs answered; 4 players imported.");
    EXPECT_TRUE(w->lblRefresh->toolTip().isEmpty());

    // Too narrow for every name: the departures are counted, never dropped.
    for (int i : {1, 2, 4}) leave(i);
    w->resize(w->lblRefresh->fontMetrics().horizontalAdvance("Refresh: 1 of 1 program answered; 1 player imported; "
                                                             "MUSIC-LAB-01 and 2 more left since the last Refresh.") + 40,
              300);
    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 1 of 1 program answered; 1 player imported; MUSIC-LAB-01, MUSIC-LAB-02, "
                               "MUSIC-LAB-04 left since the last Refresh.");
    const QString shown = w->lblRefresh->text();
    EXPECT_TRUE(shown.endsWith(" left since the last Refresh.")) << shown.toStdString();
    EXPECT_LE(w->lblRefresh->fontMetrics().horizontalAdvance(shown), w->lblRefresh->contentsRect().width());
}

// A program that leaves during a Refresh is named by that Refresh, as gone before its profile
// came; the next Refresh, which no longer finds it, does not name it again as gone since.
TEST_F(HallbrinWindow, AProgramThatLeftDuringARefreshIsNotNamedAgainByTheNext) {
    auto w = makeWindow();
    w->Form_Load();
    w->resize(1600, 300);
    w->show();
    auto room = labRoom(*w, 3);
    ASSERT_EQ(room.size(), 3u);
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    auto refresh = [&] {
        const int before = done.count();
        w->mnuRefresh->trigger();
        ASSERT_TRUE(waitUntil([&] { return done.count() == before + 1; }));
    };
    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 3 of 3 programs answered; 3 players imported.");

    // MUSIC-LAB-02 is closed while it is asked for its profile.
    room[1]->onRequest = [answer = room[1]->onRequest](FakeClient& f, const QString& command) {
        if (command == "@@GET_DATA") f.socket.disconnectFromHost();
        else answer(f, command);
    };
    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 2 of 3 programs answered; 2 players imported; no profile from MUSIC-LAB-02.");
    EXPECT_EQ(w->lblRefresh->toolTip(), "No profile came from:\nMUSIC-LAB-02: left before its profile came");
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 2; }));

    refresh();
    EXPECT_EQ(w->statusText(), "Refresh: 2 of 2 programs answered; 2 players imported.");
    EXPECT_TRUE(w->lblRefresh->toolTip().isEmpty()) << w->lblRefresh->toolTip().toStdString();
}

// Two lab computers made from one disk image give one computer name and hold the same players:
// those players are imported from neither program, the status bar says which, by computer and
// player, shortened to fit as its other lists are, and the tooltip lists every one.
TEST_F(HallbrinWindow, PlayersOfTwoProgramsOfOneComputerNameAreNamedAndNotImported) {
    auto w = makeWindow();
    w->Form_Load();
    w->show();
    QString image;
    for (const char* p : {"Ann", "Ben", "Cy", "Dan", "Eve", "Fay"}) image += block(p, "pw", {"lesson2=L3S70M2Q1"});
    std::vector<std::unique_ptr<classlink::ClassLinkClient>> room;
    const struct { const char* computer; QString profile; const char* from; } computers[] = {
        {"PC-TWIN", image + block("Gus", "g"), "127.0.0.21"},
        {"LAB1", block("Zed", "z"), "127.0.0.22"},
        {"PC-TWIN", image, "127.0.0.23"},
    };
    for (const auto& c : computers) {
        room.push_back(student(c.computer, c.profile, w->listeningPort(), c.from));
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == int(room.size()); }));
    }
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(w->statusText(), "Refresh: 3 of 3 programs answered; 2 players imported; two student programs call "
                               "themselves PC-TWIN and both hold Ann, Ben, Cy, Dan, Eve, Fay: give both computers new "
                               "names of their own.");
    w->resize(w->lblRefresh->fontMetrics().horizontalAdvance(w->statusText()) + 400, 300);
    ASSERT_TRUE(waitUntil([&] { return w->lblRefresh->text() == w->statusText(); }));
    EXPECT_EQ(w->lblRefresh->toolTip(), leftOutTip({bothHold("Ann, Ben, Cy, Dan, Eve, Fay")}));
    EXPECT_EQ(rows(w->DatabasePath, "SELECT StudentName, ComputerName FROM Student ORDER BY StudentID"),
              QStringList({"Gus|PC-TWIN", "Zed|LAB1"}));

    // Too narrow for every player: the first ones, and how many more.
    w->resize(w->lblRefresh->fontMetrics().horizontalAdvance("Refresh: 3 of 3 programs answered; 2 players imported; two "
                                                             "student programs call themselves PC-TWIN and both hold "
                                                             "Ann, Ben and 4 more: give both computers new names of "
                                                             "their own.") +
                  40,
              300);
    ASSERT_TRUE(waitUntil([&] { return w->lblRefresh->text() != w->statusText(); }));
    const QString shown = w->lblRefresh->text();
    EXPECT_TRUE(shown.contains(QRegularExpression("both hold Ann(, [A-F][a-z]+)* and [1-4] more: give both computers new "
                                                  "names of their own\\.$")))
        << shown.toStdString();
    EXPECT_LE(w->lblRefresh->fontMetrics().horizontalAdvance(shown), w->lblRefresh->contentsRect().width());
}

// Two programs that give one computer name both hold Ann and Bo. Once Hallbrin has seen both
// answer, Ann and Bo of that name are never imported again while it runs, whichever program
// answers later and whatever became of the other: asleep, cut short by Esc, or gone. Their
// stored rows stay exactly as they were, and every Refresh that leaves them out says so. Each
// program's player of its own imports as before, also once a program comes back from its
// computer's address. Once the computers have names of their own their players import under
// those, and neither is told as gone.
TEST_F(HallbrinWindow, APlayerTwoProgramsOfOneNameHoldIsNeverMixedWhileHallbrinRuns) {
    auto w = makeWindow();
    w->Form_Load();
    w->resize(1800, 300);
    w->show();
    w->activateWindow();
    int step = 0;
    Twin a{{"Ann", "Bo", "Cy"}, "1"}, b{{"Ann", "Bo", "Di"}, "2"};
    const QString db = w->DatabasePath;
    auto twins = [&] { return playerRows(db, "Ann", "PC-TWIN") + playerRows(db, "Bo", "PC-TWIN"); };
    auto refresh = [&](int silent, bool esc) {
        ++step;
        refreshToEnd(*w, silent, esc);
    };
    const QString annBo = bothHold("Ann, Bo");

    // Before the second program is there, the first one's Ann and Bo are imported as anyone's.
    a.join(*w, step);
    refresh(0, false);
    EXPECT_EQ(w->statusText(), "Refresh: 1 of 1 program answered; 3 players imported.");
    const QStringList stored = twins();
    ASSERT_EQ(stored.size(), 14);
    EXPECT_EQ(lastImport(db, "Ann", "PC-TWIN"), "41|ann1");

    const struct {
        const char* what;
        std::function<void()> before;
        int silent;
        bool esc;
        QString status, tooltip;
        QString cy, di;   // lastImport of the players of their own
    } steps[] = {
        {"both answer", [&] { b.join(*w, step); }, 0, false,
         "Refresh: 2 of 2 programs answered; 2 players imported; " + annBo + ".", leftOutTip({annBo}), "42|cy1",
         "42|di2"},
        {"the first asleep", [&] { a.client->sleep(); }, 1, false,
         "Refresh: 1 of 2 programs answered; 1 player imported; no profile from PC-TWIN; " + annBo + ".",
         "No profile came from:\nPC-TWIN: no answer in time\n" + leftOutTip({annBo}), "42|cy1", "43|di2"},
        {"the other asleep", [&] {
             a.client->wake();
             b.client->sleep();
         }, 1, false,
         "Refresh: 1 of 2 programs answered; 1 player imported; no profile from PC-TWIN; " + annBo + ".",
         "No profile came from:\nPC-TWIN: no answer in time\n" + leftOutTip({annBo}), "44|cy1", "43|di2"},
        {"the first gone", [&] {
             b.client->wake();
             a.leave(*w);
         }, 0, false,
         "Refresh: 1 of 1 program answered; 1 player imported; PC-TWIN left since the last Refresh; " + annBo + ".",
         "Left since the last Refresh, no longer connected:\nPC-TWIN\n" + leftOutTip({annBo}), "44|cy1", "45|di2"},
        // A program that comes back under the name from the first one's address is the first one
        // started again: Cy, whom only that computer held, goes in; Ann and Bo stay out.
        {"Esc while the other is asked, the first one back at its address", [&] {
             a.join(*w, step);
             b.client->sleep();
         }, 1, true,
         "Refresh stopped: 1 of 2 programs answered; 1 player imported; no profile from PC-TWIN; " + annBo + ".",
         "No profile came from:\nPC-TWIN: still being asked when the Refresh was stopped\n" + leftOutTip({annBo}),
         "46|cy1", "45|di2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        refresh(s.silent, s.esc);
        EXPECT_EQ(twins(), stored);
        EXPECT_EQ(w->statusText(), s.status);
        EXPECT_EQ(w->lblRefresh->toolTip(), s.tooltip);
        EXPECT_EQ(lastImport(db, "Cy", "PC-TWIN"), s.cy);
        EXPECT_EQ(lastImport(db, "Di", "PC-TWIN"), s.di);
    }

    // Named apart, their players import under their new names as anyone's, and neither has left.
    b.client->wake();
    a.computer = "PC-1";
    b.computer = "PC-2";
    refresh(0, false);
    EXPECT_EQ(w->statusText(), "Refresh: 2 of 2 programs answered; 6 players imported.");
    EXPECT_TRUE(w->lblRefresh->toolTip().isEmpty()) << w->lblRefresh->toolTip().toStdString();
    EXPECT_EQ(twins(), stored);
    for (const QString p : {"Ann", "Bo"}) {
        EXPECT_EQ(lastImport(db, p, "PC-1"), "47|" + p.toLower() + "1");
        EXPECT_EQ(lastImport(db, p, "PC-2"), "47|" + p.toLower() + "2");
    }
}

// Two programs share a computer name as soon as both have given it while both are connected,
// whether or not they answered one Refresh together: the second one's first answer, while the
// first sleeps, is enough. A player the other one held is then imported from neither, whichever
// of them answered first, and the records stay whole as the one that answered first left them.
// While the one asleep has not answered since the other was first asked, Hallbrin cannot tell
// a second computer from the first one back under a new address, and says so; once both have
// answered, it says to rename both.
TEST_F(HallbrinWindow, ATwinAsleepWhenTheOtherFirstAnswersLeavesItsRecordsAsTheyWere) {
    const QString annBo = bothHold("Ann, Bo");
    const QString tooltip = "No profile came from:\nPC-TWIN: no answer in time\n" + leftOutTip({annBo});
    const QString cannotTell =
        "Ann, Bo of PC-TWIN not imported: an earlier program of that name, from another address, held them and has not "
        "answered since; if PC-TWIN came back under a new address, save the class database with File > Save As..., "
        "start Hallbrin again and open it with File > Open... to import them; if two computers share the name, give "
        "both new names of their own";
    // The first program holds Ann and Bo, the second Ann, Bo and Cy, under passwords of their own.
    struct Step {
        std::function<void(Twin& first, Twin& second)> before;
        int silent = 0;
        QString status, tooltip;
    };
    auto asleep = [](Twin& sleeping, Twin& waking) {
        if (waking.client) waking.client->wake();
        sleeping.client->sleep();
    };
    const struct {
        const char* what;
        bool secondLater;          // the second connects only after the first Refresh
        Step first;                // the Refresh that stores Ann and Bo
        std::vector<Step> later;   // each leaves them as they were
    } cases[] = {
        {"the first answers alone, then sleeps while the second answers for the first time", true,
         {[](Twin&, Twin&) {}, 0, "Refresh: 1 of 1 program answered; 2 players imported.", ""},
         {{[&](Twin& a, Twin& b) { asleep(a, b); }, 1,
           "Refresh: 1 of 2 programs answered; 1 player imported; no profile from PC-TWIN; " + cannotTell + ".",
           "No profile came from:\nPC-TWIN: no answer in time\n" + leftOutTip({cannotTell})},
          {[&](Twin& a, Twin& b) { asleep(b, a); }, 1,
           "Refresh: 1 of 2 programs answered; 0 players imported; no profile from PC-TWIN; " + annBo + ".", tooltip}}},
        {"the second answers first, the first asleep from its start, and the first answers later", false,
         {[&](Twin& a, Twin& b) { asleep(a, b); }, 1,
          "Refresh: 1 of 2 programs answered; 3 players imported; no profile from 127.0.0.11.",
          "No profile came from:\n127.0.0.11: no answer in time"},
         {{[&](Twin& a, Twin& b) { asleep(b, a); }, 1,
           "Refresh: 1 of 2 programs answered; 0 players imported; no profile from PC-TWIN; " + annBo + ".", tooltip}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        auto w = loadedWindow(folder.path());
        const QString db = w->DatabasePath;
        int step = 0;
        Twin a{{"Ann", "Bo"}, "1"}, b{{"Ann", "Bo", "Cy"}, "2"};
        auto twins = [&] { return playerRows(db, "Ann", "PC-TWIN") + playerRows(db, "Bo", "PC-TWIN"); };
        auto refresh = [&](const Step& s) {
            ++step;
            s.before(a, b);
            refreshToEnd(*w, s.silent);
            EXPECT_EQ(w->statusText(), s.status);
            EXPECT_EQ(w->lblRefresh->toolTip(), s.tooltip);
        };
        a.join(*w, step);
        if (!c.secondLater) b.join(*w, step);
        refresh(c.first);
        const QStringList stored = twins();
        ASSERT_EQ(stored.size(), 14);
        if (c.secondLater) b.join(*w, step);
        for (const Step& s : c.later) {
            refresh(s);
            EXPECT_EQ(twins(), stored);
        }
    }
}

// Once two programs have shared a computer name, a player one of them held is not imported from
// the other, though the other held no such player when both answered: the record is the first
// one's, and the status bar says it would mix, whether the first one sleeps or has closed.
TEST_F(HallbrinWindow, APlayerAddedOnTheOtherTwinIsNotWrittenOverTheFirstOnes) {
    const QString annAl = bothHold("Ann, Al");
    const struct {
        const char* what;
        bool closed;   // else asleep
        QString status, tooltip;
    } cases[] = {
        {"the first asleep", false,
         "Refresh: 1 of 2 programs answered; 0 players imported; no profile from PC-TWIN; " + annAl + ".",
         "No profile came from:\nPC-TWIN: no answer in time\n" + leftOutTip({annAl})},
        {"the first closed", true,
         "Refresh: 1 of 1 program answered; 0 players imported; PC-TWIN left since the last Refresh; " + annAl + ".",
         "Left since the last Refresh, no longer connected:\nPC-TWIN\n" + leftOutTip({annAl})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        auto w = loadedWindow(folder.path());
        const QString db = w->DatabasePath;
        int step = 1;
        Twin a{{"Ann", "Al"}, "1"}, b{{"Ann"}, "2"};
        a.join(*w, step);
        b.join(*w, step);
        refreshToEnd(*w);
        EXPECT_EQ(w->statusText(), "Refresh: 2 of 2 programs answered; 1 player imported; two student programs call "
                                   "themselves PC-TWIN and both hold Ann: give both computers new names of their own.");
        const QStringList al = playerRows(db, "Al", "PC-TWIN");
        ASSERT_EQ(al.size(), 7);
        EXPECT_EQ(lastImport(db, "Al", "PC-TWIN"), "41|al1");

        // A child on the second computer adds an Al of her own.
        ++step;
        if (c.closed) a.leave(*w);
        else a.client->sleep();
        b.players = QStringList{"Ann", "Al"};
        refreshToEnd(*w, c.closed ? 0 : 1);
        EXPECT_EQ(playerRows(db, "Al", "PC-TWIN"), al);
        EXPECT_EQ(playerRows(db, "Ann", "PC-TWIN"), QStringList());
        EXPECT_EQ(w->statusText(), c.status);
        EXPECT_EQ(w->lblRefresh->toolTip(), c.tooltip);
    }
}

// The status bar tells a program gone since the last Refresh by its connection: two programs of
// one computer name given names of their own are still there, and so is a computer whose Tonvale
// was closed and opened again under its name (and one started again after its network dropped:
// network_test.cpp). One that has closed is told, by its name.
TEST_F(HallbrinWindow, AProgramIsToldGoneByItsConnectionNotByItsName) {
    auto w = makeWindow();
    w->Form_Load();
    w->resize(1600, 300);
    w->show();
    w->activateWindow();
    int step = 1;
    Twin a{{"Ann"}, "1"}, b{{"Bo"}, "2"};
    a.join(*w, step);
    b.join(*w, step);
    const struct {
        const char* what;
        std::function<void()> before;
        QString status, tooltip;
    } steps[] = {
        {"two programs of one name", [] {}, "Refresh: 2 of 2 programs answered; 2 players imported.", ""},
        {"given names of their own", [&] {
             a.computer = "PC-1";
             b.computer = "PC-2";
         }, "Refresh: 2 of 2 programs answered; 2 players imported.", ""},
        {"PC-2's Tonvale closed and opened again", [&] {
             b.leave(*w);
             b.join(*w, step);
         }, "Refresh: 2 of 2 programs answered; 2 players imported.", ""},
        {"PC-2's Tonvale closed", [&] { b.leave(*w); },
         "Refresh: 1 of 1 program answered; 1 player imported; PC-2 left since the last Refresh.",
         "Left since the last Refresh, no longer connected:\nPC-2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        refreshToEnd(*w);
        EXPECT_EQ(w->statusText(), s.status);
        EXPECT_EQ(w->lblRefresh->toolTip(), s.tooltip);
    }
}

// At the width Hallbrin opens with, the sentence about two programs of one computer name shows
// the computer and the players whole, and what to do, after a Refresh and after File > New and
// File > Open, whose openings are longer. A list is shortened only where that makes it shorter:
// "Ann and 1 more" is longer than "Ann, Bo".
TEST_F(HallbrinWindow, TheSentenceAboutTwoProgramsOfOneNameStandsWholeAtTheOpeningWidth) {
    QTemporaryDir saved;
    const QString monday = saved.path() + "/Monday.mdb";
    ASSERT_TRUE(makeWorkingCopy(templatePath(), monday));
    auto w = makeWindow();
    w->Form_Load();
    // The width it opens with on a classroom screen; the test screen is narrower, and showing
    // the window there fits it in.
    const int opening = w->width();
    ASSERT_EQ(opening, 900);
    w->show();
    w->resize(opening, w->height());
    ASSERT_TRUE(waitUntil([&] { return w->width() == opening; }));
    std::vector<std::unique_ptr<FakeClient>> room;
    for (int i = 0; i < 2; ++i) {
        room.push_back(std::make_unique<FakeClient>(w->listeningPort(), QHostAddress(QString("127.0.0.%1").arg(21 + i))));
        room.back()->onRequest = FakeClient::answering(
            "PC-TWIN", "Tonvale 1.2",
            platform::Vexel::EncodeText(block("Ann", "a") + block("Bo", "b"), platform::kStoredTextKey));
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == i + 1; }));
    }
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    const struct {
        const char* what;
        std::function<void()> run;
        QString opening;
    } occasions[] = {
        {"Refresh", [&] { w->mnuRefresh->trigger(); }, "Refresh: "},
        {"File > New", [&] { w->mnuFileNew->trigger(); }, "New class database; "},
        {"File > Open", [&] {
             dialogs.files = {monday};
             w->mnuFileOpen->trigger();
         }, "Opened Monday.mdb; "},
    };
    for (const auto& o : occasions) {
        SCOPED_TRACE(o.what);
        w->DataChanged = false;  // nothing to ask about before New and Open
        const int before = done.count();
        o.run();
        ASSERT_TRUE(waitUntil([&] { return done.count() == before + 1; }));
        EXPECT_TRUE(w->statusText().startsWith(o.opening)) << w->statusText().toStdString();
        EXPECT_TRUE(w->statusText().endsWith("; " + bothHold("Ann, Bo") + "."))
            << w->statusText().toStdString();
        const QString shown = w->lblRefresh->text();
        EXPECT_TRUE(shown.startsWith(o.opening)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QRegularExpression("\\bPC-TWIN\\b.*\\bAnn, Bo: (give both computers new names of their "
                                                      "own|rename both computers)\\.$")))
            << shown.toStdString();
        EXPECT_LE(w->lblRefresh->fontMetrics().horizontalAdvance(shown), w->lblRefresh->contentsRect().width());
        EXPECT_TRUE(w->statusBar()->grab().save(
            testOutputPath(QString("hallbrin_twins_900_%1.png").arg(QString(o.what).remove(QRegularExpression("\\W"))))));
    }
}

// A frozen computer (a laptop gone to sleep) is named when it does not answer. The teacher need
// not wait for it: Esc or a second Refresh! stops the waiting, and what has come is imported.
TEST_F(HallbrinWindow, RefreshCountsAsItGoesNamesTheSilentAndStopsOnRequest) {
    auto w = makeWindow();
    w->Form_Load();
    w->show();
    w->activateWindow();
    std::vector<std::unique_ptr<FakeClient>> room;
    for (int i = 1; i <= 3; ++i) {
        room.push_back(std::make_unique<FakeClient>(w->listeningPort()));
        room.back()->onRequest = FakeClient::answering(QString("PC-%1").arg(i), "Tonvale 1.2",
                                                       platform::Vexel::EncodeText(block(QString("S%1").arg(i), "pw"),
                                                                                   platform::kStoredTextKey));
        ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == i; }));
    }
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(w->statusText(), "Refresh: 3 of 3 programs answered; 3 players imported.");

    room[1]->onRequest = nullptr;  // PC-2 freezes
    w->mnuRefresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return w->statusText() == "Refreshing: 2 of 3 answered"; }));
    ASSERT_TRUE(silentOnesTimeOut(w->server(), 1));
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(w->statusText(),
              "Refresh: 2 of 3 programs answered; 2 players imported; no profile from PC-2.");

    const struct { const char* how; std::function<void()> stop; } stops[] = {
        {"Esc", [&] { QTest::keyClick(w.get(), Qt::Key_Escape); }},
        {"a second Refresh!", [&] { w->mnuRefresh->trigger(); }},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.how);
        ASSERT_TRUE(execSql(w->DatabasePath, "DELETE FROM Lesson"));
        ASSERT_TRUE(execSql(w->DatabasePath, "DELETE FROM Student"));
        w->DataChanged = false;
        const int before = done.count();
        w->mnuRefresh->trigger();
        ASSERT_TRUE(waitUntil([&] { return w->statusText() == "Refreshing: 2 of 3 answered"; }));
        // PC-1 and PC-3 have answered, and wait to be imported: PC-2 may have been renamed to
        // either name since, and PC-3 comes after it.
        pump(50);  // a chance for them to come in too early
        EXPECT_EQ(count(w->DatabasePath, "Student"), 0);
        s.stop();
        ASSERT_TRUE(waitUntil([&] { return done.count() == before + 1; }));
        EXPECT_FALSE(w->poll().isRunning());
        EXPECT_EQ(w->statusText(),
                  "Refresh stopped: 2 of 3 programs answered; 2 players imported; no profile from PC-2.");
        EXPECT_EQ(rows(w->DatabasePath, "SELECT StudentName FROM Student ORDER BY StudentID"), QStringList({"S1", "S3"}));
        EXPECT_TRUE(w->DataChanged);
        EXPECT_FALSE(w->server().busy());
        EXPECT_TRUE(w->mnuFileNew->isEnabled());
    }
}

TEST_F(HallbrinWindow, RefreshSaysWhatItImportedAndShowsWhatFailed) {
    auto w = makeWindow();
    w->Form_Load();
    QString many;
    for (int i = 0; i < 1002; ++i) many += block(QString("P%1").arg(i), "pw");
    auto big = student("LAB9", many, w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 1; }));
    FakeClient junk(w->listeningPort());
    junk.onRequest = FakeClient::answering("JUNK", "Tonvale 1.2", "not a stored profile");
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 2; }));
    // Two programs of one computer that never answer are named once.
    FakeClient silent(w->listeningPort()), asleep(w->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return w->server().clientCount() == 4; }));
    QSignalSpy done(w.get(), &frmHallbrin::pollFinished);
    w->mnuRefresh->trigger();
    ASSERT_TRUE(silentOnesTimeOut(w->server(), 2));
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    const QLocale l;
    EXPECT_EQ(w->statusText(),
              QString("Refresh: 2 of 4 programs answered; %1 players imported; 2 players skipped; no profile from "
                      "127.0.0.1 (2). LAB9 sent more than %1 players: 2 not read. Nothing of JUNK was imported.")
                  .arg(l.toString(1000)));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Refresh");
    EXPECT_TRUE(dialogs.shown[0].text.contains("JUNK: its profile could not be read")) << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(count(w->DatabasePath, "Student"), 1000);
}

TEST_F(HallbrinWindow, AboutBoxNamesTheServer) {
    auto w = makeWindow();
    QString title, version, description;
    dialogs.modalHandlers["frmAbout"] = [&](QDialog& d) {
        auto& about = static_cast<common::FrmAbout&>(d);
        title = about.windowTitle();
        version = about.lblVersion->text();
        description = about.lblDescription->text();
        EXPECT_EQ(about.lblTitle->text(), "Hallbrin");
        EXPECT_FALSE(about.picIcon->pixmap().isNull());
        about.cmdOK->click();
        return about.result();
    };
    w->mnuHelpAbout->trigger();
    EXPECT_EQ(title, "About Hallbrin");
    EXPECT_EQ(version, "Version 2.3.0");
    EXPECT_TRUE(description.startsWith("Hallbrin Version 2.3")) << description.toStdString();
}
