// The TCP client on the system's sockets, against the toolkit's own listening socket.
#include "waituntil.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/net/streamsocket.h"

using platform::StreamSocket;
using State = StreamSocket::State;

namespace {

// Counts this process's open descriptors by listing /proc/self/fd, so the tests that use it need
// Linux's /proc.
int openFiles() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }
// Each entry under /proc/self/task is one thread of this process.
int threads() { return int(QDir("/proc/self/task").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// Listens on a port the system picks, then closes the probe on return, so right afterwards nothing
// listens there and a connection to it is refused.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A peer that takes one connection.
struct Peer {
    // Port 0 lets the system choose a free port; listening stays false where the address does not
    // exist, such as a missing IPv6 loopback.
    explicit Peer(const QHostAddress& address = QHostAddress::LocalHost) { listening = server.listen(address, 0); }
    bool accept() {
        // Fails when no connection arrives within waitUntil's limit; the accepted socket is owned
        // by the unique_ptr from then on.
        if (!waitUntil([&] { return server.hasPendingConnections(); })) return false;
        socket.reset(server.nextPendingConnection());
        return true;
    }
    QTcpServer server;
    std::unique_ptr<QTcpSocket> socket;
    bool listening = false;
};

// A name lookup that waits until the test lets it go.
struct HeldLookup {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        wake.notify_all();
    }
    StreamSocket::Resolver resolver(quint16 answerPort) {
        return [this, answerPort](const std::string&, quint16, std::string*) {
            std::unique_lock<std::mutex> lock(mutex);
            // Blocks the lookup worker, never the event loop, until release() is called.
            wake.wait(lock, [this] { return released; });
            return StreamSocket::systemResolve("127.0.0.1", answerPort, nullptr);
        };
    }
};

// Waits about ms milliseconds through waitUntil, with a second of margin on its limit so the
// predicate, not the limit, ends the wait.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, ms + 1000);
}

} // namespace

TEST(StreamSocket, ConnectsByAddressAndByNameBothWays) {
    // Only the name needs a lookup; both address forms go straight to Connecting.
    const struct { const char* host; QHostAddress listen; bool lookup; } cases[] = {
        {"127.0.0.1", QHostAddress::LocalHost, false},
        {"::1", QHostAddress::LocalHostIPv6, false},
        {"localhost", QHostAddress::LocalHost, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        Peer peer(c.listen);
        if (!peer.listening) continue;  // no IPv6 loopback here
        StreamSocket client;
        QSignalSpy connected(&client, &StreamSocket::connected);
        client.connectToHost(c.host, peer.server.serverPort());
        // Checked before any waiting, so the state reflects what connectToHost itself did.
        EXPECT_EQ(client.state(), c.lookup ? State::HostLookup : State::Connecting) ;
        ASSERT_TRUE(waitUntil([&] { return client.state() == State::Connected; }));
        EXPECT_EQ(connected.count(), 1);
        ASSERT_TRUE(peer.accept());

        // The peer answers in two writes with a wait between them, so the client must keep bytes
        // from separate reads in one buffer: 3, then 6.
        client.write("hello\r\n");
        ASSERT_TRUE(waitUntil([&] { return peer.socket->bytesAvailable() >= 7; }));
        EXPECT_EQ(peer.socket->readAll(), "hello\r\n");
        peer.socket->write("ans");
        peer.socket->flush();
        ASSERT_TRUE(waitUntil([&] { return client.bytesAvailable() == 3; }));
        peer.socket->write("wer");
        peer.socket->flush();
        ASSERT_TRUE(waitUntil([&] { return client.bytesAvailable() == 6; }));
        EXPECT_EQ(client.readAll(), "answer");
        EXPECT_EQ(client.bytesAvailable(), 0);
    }
}

// A client may connect from an address of the computer's own; one the computer has not ends
// unconnected, with the system's reason.
TEST(StreamSocket, ConnectsFromTheAddressItIsGiven) {
    const struct { const char* from; const char* seen; } cases[] = {
        {"", "127.0.0.1"},
        {"127.0.0.7", "127.0.0.7"},
        {"192.0.2.1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Peer peer(QHostAddress::LocalHost);
        StreamSocket client;
        client.setLocalAddress(c.from);
        client.connectToHost("127.0.0.1", peer.server.serverPort());
        if (!c.seen) {
            ASSERT_TRUE(waitUntil([&] { return client.state() == State::Unconnected; }));
            EXPECT_NE(client.error(), StreamSocket::Error::None);
            EXPECT_FALSE(client.errorString().isEmpty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return client.state() == State::Connected; }));
        ASSERT_TRUE(peer.accept());
        // The peer sees the client's local address as the remote one.
        EXPECT_EQ(peer.socket->peerAddress().toString(), c.seen);
    }
}

TEST(StreamSocket, ARefusedOrUnknownServerEndsUnconnectedWithItsReason) {
    StreamSocket client;
    QSignalSpy errors(&client, &StreamSocket::errorOccurred);
    QSignalSpy connected(&client, &StreamSocket::connected);
    QSignalSpy disconnected(&client, &StreamSocket::disconnected);
    client.connectToHost("127.0.0.1", closedPort());
    ASSERT_TRUE(waitUntil([&] { return client.state() == State::Unconnected; }));
    EXPECT_EQ(client.error(), StreamSocket::Error::ConnectionRefused);
    // The error text is compared exactly, not just the error code.
    EXPECT_EQ(client.errorString(), "Connection refused");
    EXPECT_EQ(errors.count(), 1);

    // A resolver that finds nothing must map to HostNotFound; the state is HostLookup at once even
    // though it answers right away.
    client.setResolver([](const std::string&, quint16, std::string*) { return std::vector<StreamSocket::Address>(); });
    client.connectToHost("no-such-computer", 2001);
    EXPECT_EQ(client.state(), State::HostLookup);
    ASSERT_TRUE(waitUntil([&] { return client.state() == State::Unconnected; }));
    EXPECT_EQ(client.error(), StreamSocket::Error::HostNotFound);
    EXPECT_EQ(client.errorString(), "Host not found");
    EXPECT_EQ(errors.count(), 2);
    // A connection that never came up emits neither connected nor disconnected.
    EXPECT_EQ(connected.count() + disconnected.count(), 0);
    // Writing while unconnected returns -1 and queues nothing.
    EXPECT_EQ(client.write("x"), -1);
}

TEST(StreamSocket, APeerThatClosesIsReadToTheEndThenDisconnected) {
    Peer peer;
    StreamSocket client;
    QByteArray got;
    QStringList events;
    QObject::connect(&client, &StreamSocket::readyRead, [&] { got += client.readAll(); });
    QObject::connect(&client, &StreamSocket::errorOccurred, [&] { events << "error:" + client.errorString(); });
    QObject::connect(&client, &StreamSocket::disconnected, [&] { events << "disconnected"; });
    client.connectToHost("127.0.0.1", peer.server.serverPort());
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(waitUntil([&] { return client.state() == State::Connected; }));
    peer.socket->write("last words\r\n");
    peer.socket->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return client.state() == State::Unconnected; }));
    EXPECT_EQ(got, "last words\r\n");
    // The data read before the close is delivered first, then the error, then disconnected, in
    // that order.
    EXPECT_EQ(events, QStringList({"error:The remote host closed the connection", "disconnected"}));
    EXPECT_EQ(client.error(), StreamSocket::Error::RemoteHostClosed);
}

TEST(StreamSocket, ALargeWriteIsQueuedNotWaitedForAndArrivesWhole) {
    Peer peer;
    StreamSocket client;
    client.connectToHost("127.0.0.1", peer.server.serverPort());
    ASSERT_TRUE(waitUntil([&] { return client.state() == State::Connected; }));
    ASSERT_TRUE(peer.accept());
    QByteArray data(24 * 1024 * 1024, '\0');
    // A pattern that changes with the index, so a lost, repeated or reordered block would make the
    // comparison fail.
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char(i * 7 / 5);
    // The peer reads nothing yet: a write that waited for it would never come back.
    EXPECT_EQ(client.write(data), data.size());
    // The peer is not reading yet, so the system takes only part of 24 MiB and the rest must stay
    // queued.
    client.flush();
    EXPECT_GT(client.bytesToWrite(), 0);
    // Closing keeps what is queued and sends it first.
    client.disconnectFromHost();
    EXPECT_EQ(client.state(), State::Closing);
    QSignalSpy disconnected(&client, &StreamSocket::disconnected);
    QByteArray received;
    // Reads the peer on every poll so its receive buffer drains and the client's queue can keep
    // flowing.
    ASSERT_TRUE(waitUntil([&] {
        received += peer.socket->readAll();
        return received.size() >= data.size() && client.state() == State::Unconnected;
    }, 20000));
    EXPECT_TRUE(received == data);
    EXPECT_EQ(client.bytesToWrite(), 0);
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return peer.socket->state() == QAbstractSocket::UnconnectedState || peer.socket->atEnd(); }));
}

TEST(StreamSocket, ALookupAbortedOrOutlivedIsHarmless) {
    Peer peer;
    // Counted after the Peer exists, so only threads the lookups start are compared.
    const int threadsBefore = threads();
    HeldLookup held;
    {
        // Aborted: its late answer changes nothing.
        StreamSocket client;
        client.setResolver(held.resolver(peer.server.serverPort()));
        QSignalSpy connected(&client, &StreamSocket::connected);
        QSignalSpy errors(&client, &StreamSocket::errorOccurred);
        // The port is ignored by the held resolver, which answers with the peer's port.
        client.connectToHost("teacher", 2001);
        EXPECT_EQ(client.state(), State::HostLookup);
        client.abort();
        EXPECT_EQ(client.state(), State::Unconnected);

        // A new connection while the old lookup still runs is the one that counts.
        HeldLookup second;
        // The second lookup answers with a refused port, so its result cannot be mistaken for the
        // first's, which would reach the peer.
        client.setResolver(second.resolver(closedPort()));
        client.connectToHost("other", 2001);
        // The aborted lookup now finishes; its answer must neither connect to the peer nor end the
        // new lookup.
        held.release();
        pump(100);
        EXPECT_EQ(client.state(), State::HostLookup);
        EXPECT_EQ(connected.count() + errors.count(), 0);
        EXPECT_FALSE(peer.server.hasPendingConnections());
        second.release();
        ASSERT_TRUE(waitUntil([&] { return client.state() == State::Unconnected; }));
        // Refused shows the answer came from the second lookup, not the first.
        EXPECT_EQ(client.error(), StreamSocket::Error::ConnectionRefused);
    }
    // Gone before its lookup ends.
    HeldLookup third;
    auto client = std::make_unique<StreamSocket>();
    client->setResolver(third.resolver(peer.server.serverPort()));
    client->connectToHost("teacher", 2001);
    // The client is destroyed while its worker is still blocked in the resolver.
    client.reset();
    third.release();
    pump(100);
    EXPECT_FALSE(peer.server.hasPendingConnections());
    // No lookup thread stays behind.
    EXPECT_TRUE(waitUntil([&] { return threads() <= threadsBefore; }));
}

TEST(StreamSocket, NoSocketIsLeftOpen) {
    Peer peer;
    // Lets the peer's setup settle before the baseline count is taken.
    pump(10);
    const int before = openFiles();
    const quint16 refused = closedPort();
    for (int i = 0; i < 20; ++i) {
        StreamSocket client;
        client.connectToHost("127.0.0.1", refused);
        ASSERT_TRUE(waitUntil([&] { return client.state() == State::Unconnected; }));
        client.connectToHost("127.0.0.1", peer.server.serverPort());
        ASSERT_TRUE(waitUntil([&] { return client.state() == State::Connected; }));
        ASSERT_TRUE(peer.accept());
        // Odd rounds close by abort(), even rounds by the destructor alone, so both paths must
        // give back their descriptor.
        if (i % 2) client.abort();
        // Closes the accepted end too, so the peer's side is counted as well.
        peer.socket.reset();
        pump(1);
    }
    peer.socket.reset();
    pump(10);
    EXPECT_EQ(openFiles(), before);
}

TEST(LocalServer, ListensForThisUserOnlyAndTidiesUp) {
    // The process id in the name keeps concurrent test runs from sharing one socket file.
    const QString name = "streamsocket-test-" + QString::number(QCoreApplication::applicationPid());
    const QString path = platform::LocalServer::socketPath(name);
    EXPECT_EQ(path, QDir::cleanPath(QDir::tempPath()) + "/" + name);
    platform::LocalServer server;
    ASSERT_TRUE(server.listen(name));
    // Neither group nor others may read or write the socket file.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    platform::LocalServer second;
    // A second listen() on a name that is already live must fail rather than take it over.
    EXPECT_FALSE(second.listen(name));  // the name is taken

    StreamSocket client;
    client.connectToLocalServer(name);
    // A local connection completes inside the call, with no waiting.
    EXPECT_EQ(client.state(), State::Connected);
    client.write("ping");
    client.flush();
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    StreamSocket* accepted = server.nextPendingConnection();
    ASSERT_TRUE(waitUntil([&] { return accepted->bytesAvailable() == 4; }));
    // peek() leaves the bytes in place, so read(2) still returns the same two.
    EXPECT_EQ(accepted->peek(2), "pi");
    EXPECT_EQ(accepted->read(2), "pi");
    EXPECT_EQ(accepted->readAll(), "ng");

    server.close();
    // close() removes the socket file, so a connection right after it fails at once.
    EXPECT_FALSE(QFileInfo::exists(path));
    client.connectToLocalServer(name);
    EXPECT_EQ(client.state(), State::Unconnected);
}
