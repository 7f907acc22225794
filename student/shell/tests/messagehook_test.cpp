// The main window's message hook: which messages act, the local socket it listens on, a
// name already held by another program, and messages too long for the buffer.
#include "student/shell/messagehook.h"

#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {
namespace {

// One call to interpretCopyData: a label for failure output, the message kind, its payload and the
// command it must yield.
struct CopyDataCase {
    const char* what;
    quint32 kind;
    QByteArray data;
    HookCommand expected;
};

// Appends fill bytes up to size; padded("closemidi", 255) is the nine letters followed by 246
// NULs. size must not be less than text.size().
QByteArray padded(const QByteArray& text, int size, char fill = '\0') {
    QByteArray out = text;
    out.append(QByteArray(size - text.size(), fill));
    return out;
}

TEST(MessageHook, WhatEachMessageAsksFor) {
    const CopyDataCase cases[] = {
        {"open", 3, "openmidi", HookCommand::OpenMidi},
        {"close", 3, "closemidi", HookCommand::CloseMidi},
        {"ended by NUL", 3, QByteArray("closemidi\0", 10), HookCommand::CloseMidi},
        {"text after the NUL", 3, QByteArray("openmidi\0closemidi", 18), HookCommand::OpenMidi},
        {"other letter case", 3, "OpenMIDI", HookCommand::None},
        {"other kind", 2, "closemidi", HookCommand::None},
        {"kind 0", 0, "openmidi", HookCommand::None},
        {"longer word", 3, "closemidis", HookCommand::None},
        {"blank before", 3, " openmidi", HookCommand::None},
        {"empty", 3, "", HookCommand::None},
        {"fills the buffer", 3, padded("closemidi", 255), HookCommand::CloseMidi},
        {"one byte over the buffer", 3, padded("closemidi", 256), HookCommand::None},
        {"far over the buffer", 3, padded("openmidi", 100000), HookCommand::None},
        {"no NUL in the buffer", 3, padded("openmidi", 255, 'x'), HookCommand::None},
    };
    // The table shows the rules. Only kind 3 acts, and only an exact lowercase word counts. Bytes
    // after the first NUL are ignored. A payload of 256 bytes or more is refused, and so are 255
    // bytes with no NUL.
    for (const CopyDataCase& c : cases) EXPECT_EQ(interpretCopyData(c.kind, c.data), c.expected) << c.what;
}

TEST(MessageHook, NameFollowsProgramAndDataFolder) {
    QTemporaryDir a, b;
    // The name lowercases the program name and normalizes the folder path, so "Tonvale" and
    // "tonvale", and a trailing "/./", give the same name. A different folder or program gives a
    // different one.
    const QString nameA = hookServerName("Tonvale", a.path());
    EXPECT_TRUE(nameA.startsWith("tonvale-"));
    EXPECT_EQ(nameA, hookServerName("tonvale", a.path() + "/./"));
    EXPECT_NE(nameA, hookServerName("tonvale", b.path()));
    EXPECT_NE(nameA, hookServerName("hallbrin", a.path()));
}

class HookTest : public ::testing::Test {
protected:
    // Sixteen characters of a fresh UUID keep each test's socket name apart from other tests and
    // runs.
    QString name_ = "tonvale-test-" + QUuid::createUuid().toString(QUuid::Id128).left(16);
    std::vector<HookCommand> received_;
    // received_ is declared before hook_, so it is built first and destroyed last, and it outlives
    // the callback that fills it.
    MessageHook hook_{[this](HookCommand c) { received_.push_back(c); }};

    // Pumps events until `count` commands arrived; a minute only bounds a hang.
    void waitFor(size_t count) {
        QElapsedTimer t;
        t.start();
        while (received_.size() < count && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Pumps events for 150 ms so that any messages still in flight are delivered before a test
    // checks that none came.
    void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(HookTest, CommandsArriveThroughTheSocket) {
    ASSERT_TRUE(hook_.HookMainWindow(name_));
    EXPECT_TRUE(hook_.isHooked());
    EXPECT_EQ(hook_.serverName(), name_);
    ASSERT_TRUE(sendCopyData(name_, 3, "closemidi"));
    waitFor(1);
    // Kind 2 is ignored, which is why only two commands are expected after three sends.
    ASSERT_TRUE(sendCopyData(name_, 2, "openmidi"));
    ASSERT_TRUE(sendCopyData(name_, 3, QByteArray("openmidi\0", 9)));
    waitFor(2);
    settle();
    EXPECT_EQ(received_, (std::vector<HookCommand>{HookCommand::CloseMidi, HookCommand::OpenMidi}));
}

TEST_F(HookTest, SeveralMessagesOnOneConnection) {
    ASSERT_TRUE(hook_.HookMainWindow(name_));
    QLocalSocket socket;
    socket.connectToServer(name_);
    ASSERT_TRUE(socket.waitForConnected(kHangBoundMs));
    // Each message is framed with an 8-byte header: the big-endian kind, then the payload length.
    // frame(3, "closemidi") is 00000003 00000009 followed by the nine bytes.
    auto frame = [](quint32 kind, const QByteArray& data) {
        uchar header[8];
        qToBigEndian<quint32>(kind, header);
        qToBigEndian<quint32>(quint32(data.size()), header + 4);
        return QByteArray(reinterpret_cast<const char*>(header), 8) + data;
    };
    // Sent in pieces: the hook waits for whole messages.
    const QByteArray bytes = frame(3, "closemidi") + frame(3, "openmidi");
    // Five bytes end inside the length field, so the hook sees a partial header first.
    socket.write(bytes.left(5));
    socket.flush();
    settle();
    socket.write(bytes.mid(5));
    socket.flush();
    waitFor(2);
    EXPECT_EQ(received_, (std::vector<HookCommand>{HookCommand::CloseMidi, HookCommand::OpenMidi}));
}

TEST_F(HookTest, TooLongIsRefusedAndTheHookGoesOn) {
    ASSERT_TRUE(hook_.HookMainWindow(name_));
    // Both a 256-byte and a 70000-byte payload are dropped without a command. The later short
    // message shows the hook still listens.
    ASSERT_TRUE(sendCopyData(name_, 3, padded("closemidi", 256)));
    ASSERT_TRUE(sendCopyData(name_, 3, padded("closemidi", 70000)));
    settle();
    EXPECT_TRUE(received_.empty());
    ASSERT_TRUE(sendCopyData(name_, 3, "closemidi"));
    waitFor(1);
    EXPECT_EQ(received_, std::vector<HookCommand>{HookCommand::CloseMidi});
}

TEST_F(HookTest, NameHeldByAnotherProgramMeansNoHook) {
    ASSERT_TRUE(hook_.HookMainWindow(name_));
    std::vector<HookCommand> second;
    MessageHook other([&second](HookCommand c) { second.push_back(c); });
    // A second hook cannot take a name that a live server holds.
    EXPECT_FALSE(other.HookMainWindow(name_));
    EXPECT_FALSE(other.isHooked());
    ASSERT_TRUE(sendCopyData(name_, 3, "openmidi"));
    waitFor(1);
    EXPECT_EQ(received_.size(), 1u);
    EXPECT_TRUE(second.empty());
    // Once the first lets go, the name is free.
    hook_.UnhookMainWindow();
    EXPECT_FALSE(hook_.isHooked());
    // After unhooking, nobody listens, so sending fails until the other hook takes the name.
    EXPECT_FALSE(sendCopyData(name_, 3, "openmidi"));
    EXPECT_TRUE(other.HookMainWindow(name_));
}

TEST_F(HookTest, NameLeftBehindByADeadProgramIsTakenOver) {
    // A socket file nobody listens on any more, as a crashed program leaves it.
    const QString path = QDir::tempPath() + "/" + name_;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    // The check is strict so that the zeroed sun_path keeps its terminating NUL after the copy.
    ASSERT_LT(size_t(p.size()), sizeof(addr.sun_path));
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    // bind creates the socket file; closing without listen leaves the file behind with nothing
    // behind it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    // Hooking must succeed over the stale file and then receive messages on the name.
    ASSERT_TRUE(hook_.HookMainWindow(name_));
    ASSERT_TRUE(sendCopyData(name_, 3, "closemidi"));
    waitFor(1);
    EXPECT_EQ(received_, std::vector<HookCommand>{HookCommand::CloseMidi});
}

TEST_F(HookTest, NothingListensWithoutAHook) {
    EXPECT_FALSE(hook_.isHooked());
    // Without HookMainWindow, nothing listens on the name and sending fails.
    EXPECT_FALSE(sendCopyData(name_, 3, "closemidi"));
}

} // namespace
} // namespace shell
