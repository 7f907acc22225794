#pragma once
// A scripted class-link client on a raw socket, for answers no real student program gives.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <utility>

#include "classserver/classserver.h"
#include "testsupport.h"

namespace testsupport {

class FakeClient : public QObject {
public:
    // Called with the command of each request line ("@@GET_DATA"); the default answers nothing.
    std::function<void(FakeClient&, const QString& command)> onRequest;
    QStringList requests;   // every line received, in order
    QTcpSocket socket;

    // It connects from `from` when given: every 127.x.y.z is this computer's, so each client
    // of a test may be a computer of its own, as on a network, where two never share one. A
    // machine where only 127.0.0.1 can be bound fails the test, saying so, rather than letting
    // every client be one computer.
    explicit FakeClient(quint16 port, const QHostAddress& from = QHostAddress()) {
        listen();
        if (!from.isNull() && !socket.bind(from))
            ADD_FAILURE() << "a test client cannot connect from " << from.toString().toStdString() << ": "
                          << socket.errorString().toStdString();
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // On a connection already made (of a computer of a test network's own, say).
    struct Connected {
        qintptr descriptor;
    };
    explicit FakeClient(Connected connected) {
        listen();
        if (!socket.setSocketDescriptor(connected.descriptor))
            ADD_FAILURE() << "a test client cannot take its connection: " << socket.errorString().toStdString();
    }
    bool waitConnected() {
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray& bytes) {
        if (socket.state() != QAbstractSocket::ConnectedState) return;
        socket.write(bytes);
        socket.flush();
    }
    void sendLater(int ms, const QByteArray& bytes) {
        QTimer::singleShot(ms, this, [this, bytes] { send(bytes); });
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // Silent, as a frozen program on a computer that is up: its connection stays open and its
    // computer acknowledges what comes, but it answers nothing; woken, it answers what it was
    // asked meanwhile, late.
    void sleep() { asleep_ = true; }
    void wake() {
        asleep_ = false;
        for (const QString& command : std::exchange(held_, {}))
            if (onRequest) onRequest(*this, command);
    }

    // Answers every request the way a student program does, with the given values.
    static std::function<void(FakeClient&, const QString&)> answering(const QString& computer, const QString& product,
                                                                      const QString& stored) {
        return [=](FakeClient& c, const QString& command) {
            if (command == "@@COMPUTERNAME") c.send(("@@COMPUTERNAME:>" + computer + "\r\n").toUtf8());
            else if (command == "@@PRODUCTNAME") c.send(("@@PRODUCTNAME:>" + product + "\r\n").toUtf8());
            else if (command == "@@GET_DATA") c.send(("@@GET_DATA:>" + stored + "\r\n").toUtf8());
            else if (command == "@@CLOSE_SERVER") c.socket.disconnectFromHost();
        };
    }

private:
    void listen() {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            buffer_ += socket.readAll();
            int end;
            while ((end = buffer_.indexOf("\r\n")) >= 0) {
                const QString line = QString::fromUtf8(buffer_.left(end));
                buffer_.remove(0, end + 2);
                requests << line;
                const int marker = line.indexOf(":<");
                const QString command = marker >= 0 ? line.left(marker) : line;
                if (asleep_) held_ << command;
                else if (onRequest) onRequest(*this, command);
            }
        });
    }
    QByteArray buffer_;
    bool asleep_ = false;
    QStringList held_;
};

// No answer in these tests races a deadline: a machine loaded many times over may hold a test's
// clients up for seconds. Requests wait this long, which only bounds a hang; a client that is to
// stay silent costs an event instead (silentOnesTimeOut).
inline constexpr int kNoDeadlineMs = 600000;

// Requests the server is waiting on: a program has at most one, and the next question of a poll
// is asked as the answer to the last one comes in, so this only falls.
inline int requestsWaiting(const classserver::ClassServer& server) {
    int waiting = 0;
    for (int slot = 1; slot <= server.highestSlot(); ++slot) waiting += server.busy(slot) ? 1 : 0;
    return waiting;
}

// Brings every running request deadline (the server's own timers) to now, or only those of
// requests sent while the server's deadline was `ofMs`; how many there were.
inline int deadlinesFallNow(classserver::ClassServer& server, int ofMs = 0) {
    int running = 0;
    for (QTimer* t : server.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (!t->isActive() || (ofMs > 0 && t->interval() != ofMs)) continue;
        t->start(0);
        ++running;
    }
    return running;
}

// Whether the computers of the clients the server waits on have acknowledged what they were
// sent, or are known not to: what a deadline of seconds always leaves time for (a computer that
// is up acknowledges within a delayed acknowledgement's few ms).
inline bool deliveriesKnown(const classserver::ClassServer& server) {
    for (int slot = 1; slot <= server.highestSlot(); ++slot)
        if (server.busy(slot) && server.delivery(slot) == platform::Delivery::Pending) return false;
    return true;
}

// Once the server waits only on the given number of silent clients (and they have been asked
// what they will not answer, when `asked` says so), their deadlines fall: every answer that is
// coming has come, however slow the machine.
inline bool silentOnesTimeOut(classserver::ClassServer& server, int silent, const std::function<bool()>& asked = {}) {
    if (!waitUntil([&] { return requestsWaiting(server) == silent && (!asked || asked()) && deliveriesKnown(server); }))
        return false;
    return deadlinesFallNow(server) == silent;
}

} // namespace testsupport
