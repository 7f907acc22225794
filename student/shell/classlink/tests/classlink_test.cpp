// The student program's end of the class link, against a plain listening socket.
#include "waituntil.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "common/storedtext/storedtext.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "student/shell/classlink/classlinkclient.h"
#include "student/shell/classlink/frmconfig.h"

using namespace classlink;

namespace {

// A class server stand-in: takes one connection and collects the lines it receives.
class Listener {
public:
    // Listens on a free local port; each new connection replaces peer. Received bytes are cut at
    // CR LF into lines, and a partial line waits in buffer until its end arrives.
    Listener() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] {
                buffer += peer->readAll();
                int end;
                while ((end = buffer.indexOf("\r\n")) >= 0) {
                    lines << QString::fromUtf8(buffer.left(end));
                    buffer.remove(0, end + 2);
                    // onLine runs for each complete line, so a test can reply from inside the read
                    // handler.
                    if (onLine) onLine(lines.back());
                }
            });
        });
    }
    quint16 port() const { return server.serverPort(); }
    bool waitPeer() { return waitUntil([this] { return peer != nullptr; }); }
    void send(const QByteArray& bytes) {
        peer->write(bytes);
        peer->flush();
    }
    // Sends one request line and waits for one more line to come back.
    QString ask(const QByteArray& request) {
        // Lines are counted before sending, so an answer that arrived earlier is not taken for
        // this one; after 30 seconds without a new line the result is <nothing>.
        const int before = lines.size();
        send(request + "\r\n");
        if (!waitUntil([&] { return lines.size() > before; }, 30000)) return "<nothing>";
        return lines.back();
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray buffer;
    QStringList lines;
    std::function<void(const QString&)> onLine;
};

// Takes a port the system just gave out and closes it when probe is destroyed, so a connection
// there is refused unless something else takes it meanwhile.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when probe goes
}

class ClassLinkClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The client reads Client.cfg and Tonvale.txt from the temporary folder and gives LAB7 as
        // its computer name.
        client.setDataFolder(folder.path());
        client.setComputerNameSource([] { return QStringLiteral("LAB7"); });
    }
    void connectTo(Listener& l) {
        // The listener's port goes into the config before connecting; waitPeer makes sure the
        // listener has accepted before the test sends anything.
        writeClientConfig(folder.path() + "/Client.cfg", "127.0.0.1", QString::number(l.port()));
        client.ConnectToServer();
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(l.waitPeer());
    }
    QTemporaryDir folder;
    ClassLinkClient client;
};

} // namespace

TEST(ClassLinkConfig, DefaultsValuesAndPortFallback) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Client.cfg";
    // Without a config file, host and port fall back to HOSTCOMPUTERNAME and 2001, and fromFile is
    // false.
    ServerAddress a = readClientConfig(path);
    EXPECT_EQ(a.host, "HOSTCOMPUTERNAME");
    EXPECT_EQ(a.port, 2001);
    EXPECT_FALSE(a.fromFile);

    // The port text is stored as given, leading space included, and still parses to 2003.
    ASSERT_TRUE(writeClientConfig(path, "teacher-pc", " 2003"));
    QString plain;
    ASSERT_TRUE(common::LoadStoredText(path, plain));
    EXPECT_EQ(plain, "computer=teacher-pc\r\nport= 2003\r\n");
    a = readClientConfig(path);
    EXPECT_EQ(a.host, "teacher-pc");
    EXPECT_EQ(a.port, 2003);
    EXPECT_EQ(a.portText, " 2003");

    // The keys are not looked at.
    ASSERT_TRUE(common::SaveStoredText(path, "server=other\r\nx=2010\r\n"));
    a = readClientConfig(path);
    EXPECT_EQ(a.host, "other");
    EXPECT_EQ(a.port, 2010);

    // Ports outside 1 to 65535, or without digits, fall back to 2001. A decimal is rounded with
    // halves going to the even neighbour (2002.5 gives 2002, 2003.5 gives 2004), and letters after
    // the digits are dropped (80x gives 80).
    const struct { const char* text; int port; } ports[] = {
        {"2001", 2001}, {"65535", 65535}, {"0", 2001}, {"65536", 2001}, {"-80", 2001},
        {"abc", 2001}, {"", 2001}, {"2002.5", 2002}, {"2003.5", 2004}, {"80x", 80},
    };
    for (const auto& t : ports) EXPECT_EQ(portFromText(t.text), t.port) << t.text;
}

TEST_F(ClassLinkClientTest, AnswersEveryRequestOnItsOwnLine) {
    Listener server;
    connectTo(server);
    // Each answer repeats the request's name with :> in place of :<.
    EXPECT_EQ(server.ask("@@PRODUCTNAME:<"), "@@PRODUCTNAME:>Tonvale 1.2");
    EXPECT_EQ(server.ask("@@COMPUTERNAME:<"), "@@COMPUTERNAME:>LAB7");
    EXPECT_EQ(server.ask("@@GET_DATA:<"), "@@GET_DATA:>");  // no profile yet
    // An unknown name gets NOT FOUND after its own prefix. A line with no prefix gets a bare :>NOT
    // FOUND and is kept as ServerReply.
    EXPECT_EQ(server.ask("@@SOMETHING:<arg"), "@@SOMETHING:>NOT FOUND");
    EXPECT_EQ(server.ask("hello"), ":>NOT FOUND");
    EXPECT_EQ(client.ServerReply(), "hello");
    // An empty computer name gives an empty answer rather than NOT FOUND.
    client.setComputerNameSource([] { return QString(); });
    EXPECT_EQ(server.ask("@@COMPUTERNAME:<"), "@@COMPUTERNAME:>");

    // Two requests in one piece get two answers, in order.
    const int before = server.lines.size();
    server.send("@@PRODUCTNAME:<\r\n@@COMPUTERNAME:<\r\n");
    ASSERT_TRUE(waitUntil([&] { return server.lines.size() == before + 2; }));
    EXPECT_EQ(server.lines.mid(before), QStringList({"@@PRODUCTNAME:>Tonvale 1.2", "@@COMPUTERNAME:>"}));
}

TEST_F(ClassLinkClientTest, ARequestSplitAcrossReadsIsAnsweredWhenItsLineEnds) {
    Listener server;
    connectTo(server);
    // The first piece has no line end, so nothing is answered during a 50 ms wait.
    server.send("@@PRODUCT");
    QElapsedTimer pause;
    pause.start();
    waitUntil([&] { return pause.elapsed() > 50; });
    EXPECT_TRUE(server.lines.isEmpty());
    // CR and LF arrive in separate writes; the answer comes once both are in, and the rest of that
    // piece starts the next request.
    server.send("NAME:<\r");
    server.send("\n@@COMPUTER");
    ASSERT_TRUE(waitUntil([&] { return server.lines.size() == 1; }));
    server.send("NAME:<\r\n");
    ASSERT_TRUE(waitUntil([&] { return server.lines.size() == 2; }));
    EXPECT_EQ(server.lines, QStringList({"@@PRODUCTNAME:>Tonvale 1.2", "@@COMPUTERNAME:>LAB7"}));
}

TEST_F(ClassLinkClientTest, SendsTheProfileExactlyAsStored) {
    ASSERT_TRUE(common::SaveStoredText(folder.path() + "/Tonvale.txt", "begin\r\nname=Ann\r\nend\r\n"));
    QFile file(folder.path() + "/Tonvale.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();  // a quote, the stored text, a quote, CR LF
    // mid(1, size - 4) drops one byte before the text, the opening quote, and three after it, the
    // closing quote with CR LF.
    const QString stored = QString::fromLatin1(bytes.mid(1, bytes.size() - 4));
    Listener server;
    connectTo(server);
    EXPECT_EQ(server.ask("@@GET_DATA:<"), "@@GET_DATA:>" + stored);
}

TEST_F(ClassLinkClientTest, ClosingWordsOfTheServer) {
    Listener server;
    connectTo(server);
    // "disconnected" is kept and nothing is answered.
    server.send("@@CLOSE_SOCKET:<disconnected\r\n");
    EXPECT_TRUE(waitUntil([&] { return client.ServerReply() == "disconnected"; }));
    QSignalSpy status(&client, &ClassLinkClient::statusChanged);
    // CLOSE_SERVER ends the connection and statusChanged reports Disconnected; neither closing
    // message gets a reply line.
    server.send("@@CLOSE_SERVER:<\r\n");
    EXPECT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    EXPECT_TRUE(waitUntil([&] { return status.count() > 0; }));
    EXPECT_EQ(status.last().at(1).toString(), "Disconnected");
    EXPECT_EQ(server.lines, QStringList());
}

TEST_F(ClassLinkClientTest, AnOverlongMessageClosesTheConnection) {
    Listener server;
    connectTo(server);
    // kMaxMessageBytes plus 100 bytes with no line end make the client drop the connection, and it
    // answers nothing.
    server.send(QByteArray(kMaxMessageBytes + 100, 'z'));
    EXPECT_TRUE(waitUntil([&] { return !client.isConnected(); }));
    EXPECT_TRUE(server.lines.isEmpty());
}

TEST_F(ClassLinkClientTest, AServerThatAsksButNeverReadsIsLeftBeforeTheAnswersPileUp) {
    // A profile of about 1 MiB as stored.
    QString plain;
    // Blocks are appended until the plain text reaches 768 * 1024 characters.
    for (int i = 0; plain.size() < 768 * 1024; ++i) plain += "begin\r\nname=Player " + QString::number(i) + "\r\nend\r\n";
    ASSERT_TRUE(common::SaveStoredText(folder.path() + "/Tonvale.txt", plain));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    writeClientConfig(folder.path() + "/Client.cfg", "127.0.0.1", QString::number(server.serverPort()));
    client.ConnectToServer();
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->setReadBufferSize(1);  // takes nothing of what the client sends
    QByteArray requests;
    // 80 requests for the whole profile, each answer about 1 MiB as stored.
    for (int i = 0; i < 80; ++i) requests += "@@GET_DATA:<\r\n";
    peer->write(requests);
    peer->flush();
    // Unchecked, the client would hold some 80 MiB of answers.
    ASSERT_TRUE(waitUntil([&] { return !client.isConnected() || client.tcpClient()->bytesToWrite() > 48 * 1024 * 1024; },
                          20000));
    // The client leaves before its unsent bytes pass kMaxUnsentBytes. The 48 MiB bound in the wait
    // only stops the wait if it never leaves, and then these expectations fail.
    EXPECT_FALSE(client.isConnected());
    EXPECT_LE(client.tcpClient()->bytesToWrite(), kMaxUnsentBytes);
    EXPECT_EQ(client.statusText(), "Disconnected");
}

TEST_F(ClassLinkClientTest, ConnectReportsItsStatus) {
    Listener server;
    QSignalSpy status(&client, &ClassLinkClient::statusChanged);
    connectTo(server);
    ASSERT_FALSE(status.isEmpty());
    // The first argument of statusChanged is the connected flag, the second the status text.
    EXPECT_EQ(status.last().at(0).toBool(), true);
    EXPECT_EQ(status.last().at(1).toString(), "Connected");

    // A refused port leaves the client disconnected as soon as ConnectToServer returns, and the
    // status text follows.
    writeClientConfig(folder.path() + "/Client.cfg", "127.0.0.1", QString::number(closedPort()));
    client.ConnectToServer();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(status.last().at(1).toString(), "Disconnected");
    EXPECT_EQ(client.statusText(), "Disconnected");
}

TEST_F(ClassLinkClientTest, SendReceiveWaitsForTheNextMessageButNotForever) {
    Listener server;
    connectTo(server);
    // The server answers the client's CLOSE_SOCKET with the word disconnected, which SendReceive
    // returns as the reply.
    server.onLine = [&](const QString& line) {
        if (line == "@@CLOSE_SOCKET:>") server.send("@@CLOSE_SOCKET:<disconnected\r\n");
    };
    EXPECT_EQ(client.SendReceive("@@CLOSE_SOCKET:>"), "disconnected");

    server.onLine = nullptr;
    // On the virtual clock, the unanswered wait lasts at least kSendReceiveWaitMs of clock time
    // and less than 50 ms beyond it, then returns an empty reply.
    platform::VirtualClock clock;
    platform::ClockOverride guard(&clock);
    const qint64 start = clock.nowMs();
    EXPECT_EQ(client.SendReceive("@@ANYONE:>"), "");
    EXPECT_GE(clock.nowMs() - start, kSendReceiveWaitMs);
    EXPECT_LT(clock.nowMs() - start, kSendReceiveWaitMs + 50);
    // Not connected: nothing is sent and the last reply stays.
    client.closeConnection();
    EXPECT_EQ(client.SendReceive("@@ANYONE:>"), "");
}

TEST_F(ClassLinkClientTest, SettingsDialogShowsTheStoredAddress) {
    {
        // With no config yet, the dialog shows the defaults, the port as text.
        frmConfig dialog(client);
        EXPECT_EQ(dialog.objectName(), "frmConfig");
        EXPECT_EQ(dialog.windowTitle(), "Configure Network");
        EXPECT_EQ(dialog.txtComputer->text(), "HOSTCOMPUTERNAME");
        EXPECT_EQ(dialog.txtPort->text(), "2001");
    }
    writeClientConfig(folder.path() + "/Client.cfg", "teacher", " 2003");
    frmConfig dialog(client);
    EXPECT_EQ(dialog.txtComputer->text(), "teacher");
    EXPECT_EQ(dialog.txtPort->text(), " 2003");
    // Cancel rejects the dialog and keeps the stored address.
    dialog.cmdCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(readClientConfig(folder.path() + "/Client.cfg").host, "teacher");
}

TEST_F(ClassLinkClientTest, SettingsOkLeavesTheOldServerAndJoinsTheNewOne) {
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard(&dialogs);
    Listener oldServer, newServer;
    // The old server answers CLOSE_SOCKET and then hangs up, so the client's leaving completes.
    oldServer.onLine = [&](const QString& line) {
        if (line == "@@CLOSE_SOCKET:>") {
            oldServer.send("@@CLOSE_SOCKET:<disconnected\r\n");
            oldServer.peer->disconnectFromHost();
        }
    };
    connectTo(oldServer);
    // The scripted handler fills in the new server's address and presses OK in place of a user.
    dialogs.modalHandlers["frmConfig"] = [&](QDialog& d) {
        auto& dialog = static_cast<frmConfig&>(d);
        dialog.txtComputer->setText("127.0.0.1");
        dialog.txtPort->setText(QString::number(newServer.port()));
        dialog.cmdOK->click();
        return d.result();
    };
    QSignalSpy status(&client, &ClassLinkClient::statusChanged);
    EXPECT_EQ(showNetworkSettings(client, nullptr), QDialog::Accepted);
    EXPECT_EQ(dialogs.modalsShown, QStringList({"frmConfig"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Before joining the new server, the client sends CLOSE_SOCKET to the old one, and that is the
    // only line the old one gets.
    EXPECT_EQ(oldServer.lines, QStringList({"@@CLOSE_SOCKET:>"}));
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(newServer.waitPeer());
    EXPECT_EQ(status.last().at(1).toString(), "Connected");
    // OK also saves the new address in Client.cfg.
    const ServerAddress saved = readClientConfig(folder.path() + "/Client.cfg");
    EXPECT_EQ(saved.host, "127.0.0.1");
    EXPECT_EQ(saved.port, newServer.port());
}

TEST_F(ClassLinkClientTest, SettingsOkReportsAFailedConnectionAndSavesAllTheSame) {
    platform::ScriptedDialogs dialogs;
    platform::DialogsOverride guard(&dialogs);
    const quint16 port = closedPort();
    // OK with a refused port: the dialog is still accepted and one Connection Error box is shown.
    // The title stays at Connecting, and the port is saved all the same.
    frmConfig dialog(client);
    dialog.txtComputer->setText("127.0.0.1");
    dialog.txtPort->setText(QString::number(port));
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Connection Error");
    EXPECT_EQ(dialogs.shown[0].style, platform::OkOnly | platform::Critical);
    EXPECT_FALSE(dialogs.shown[0].text.isEmpty());
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(dialog.windowTitle(), "Connecting .......");
    EXPECT_EQ(readClientConfig(folder.path() + "/Client.cfg").port, port);
}
