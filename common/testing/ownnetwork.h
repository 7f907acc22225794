#pragma once
// A network of the test's own, to see what a program does when a computer's packets are lost on
// the way, as in the air: the test program runs in a network namespace of its own
// (tonvale_add_test(... OWN_NETWORK)) and is the teacher's computer, at kTeacherAddress on a
// bridge; each computer added is a network namespace of its own, joined to the bridge by a cable
// of its own (a veth pair). A computer's network drops when its port on the bridge is disabled:
// every packet either way is then lost on arrival at the bridge, and neither end sees an error,
// as when a laptop's Wi-Fi drops or its battery dies. Where the system gave no such namespace,
// it is not available, `why` says so and the test skips. Everything goes when the object does.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <memory>
#include <thread>
#include <vector>

class OwnNetwork {
public:
    static constexpr const char* kTeacherAddress = "10.77.0.1";

    OwnNetwork() {
        if (qEnvironmentVariable("TONVALE_OWN_NETWORK") != QLatin1String("1")) {
            why = QStringLiteral("no network namespace of the test's own could be made here (as root, or as the root "
                                 "of a user namespace): run the test through scripts/in-own-network");
            return;
        }
        // A plain user's PATH may lack the sbin folders.
        const auto find = [](const QString& name) {
            const QString onPath = QStandardPaths::findExecutable(name);
            return onPath.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
                                    : onPath;
        };
        ip_ = find(QStringLiteral("ip"));
        bridge_ = find(QStringLiteral("bridge"));
        if (ip_.isEmpty() || bridge_.isEmpty()) {
            why = QStringLiteral("ip and bridge (iproute2) are not installed");
            return;
        }
        available_ = true;
        ready_ = run(ip_, {"link", "set", "lo", "up"}) && run(ip_, {"link", "add", "room", "type", "bridge"}) &&
                 run(ip_, {"addr", "add", QString::fromLatin1(kTeacherAddress) + "/24", "dev", "room"}) &&
                 run(ip_, {"link", "set", "room", "up"});
    }
    ~OwnNetwork() {
        for (auto& c : computers_) {
            // A namespace goes a while after its last process, and its cable with it: the cable
            // is taken away at once.
            if (available_) run(ip_, {"link", "del", c->port});
            if (c->netns >= 0) ::close(c->netns);
            c->holder.kill();
            c->holder.waitForFinished(5000);
        }
        if (available_) run(ip_, {"link", "del", "room"});
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    // Whether the test may make a network here; and whether it was made.
    bool available() const { return available_; }
    bool ready() const { return ready_; }
    QString why;

    // A computer at an address of the room's (10.77.0.x); its number, or -1.
    int addComputer(const QString& address) {
        if (!ready_) return -1;
        computers_.push_back(std::make_unique<Computer>());
        Computer* c = computers_.back().get();
        c->port = QStringLiteral("pc%1").arg(computers_.size() - 1);
        // The namespace lives as long as a process in it: one that only waits.
        // It goes with the test, however the test ends.
        c->holder.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        c->holder.start(QStringLiteral("unshare"), {"-n", "sleep", "100000"});
        if (!c->holder.waitForStarted(10000)) return fail("unshare cannot start");
        const QString pid = QString::number(c->holder.processId());
        const QByteArray own = nsOf(QStringLiteral("/proc/self/ns/net"));
        QElapsedTimer clock;
        clock.start();
        for (QByteArray its = nsOf("/proc/" + pid + "/ns/net"); its == own || its.isEmpty();
             its = nsOf("/proc/" + pid + "/ns/net")) {
            if (clock.elapsed() > 30000) return fail("the computer's namespace was not made");
            QThread::msleep(5);
        }
        c->netns = ::open(QByteArray("/proc/" + pid.toLatin1() + "/ns/net").constData(), O_RDONLY | O_CLOEXEC);
        const QString inside = c->port + "in";
        const bool made =
            c->netns >= 0 && run(ip_, {"link", "add", c->port, "type", "veth", "peer", "name", inside, "netns", pid}) &&
            run(ip_, {"link", "set", c->port, "master", "room"}) && run(ip_, {"link", "set", c->port, "up"}) &&
            run("nsenter", {"-t", pid, "-n", ip_, "link", "set", "lo", "up"}) &&
            run("nsenter", {"-t", pid, "-n", ip_, "addr", "add", address + "/24", "dev", inside}) &&
            run("nsenter", {"-t", pid, "-n", ip_, "link", "set", inside, "up"});
        if (!made) return fail("the computer's cable could not be laid");
        c->address = address;
        return int(computers_.size()) - 1;
    }

    // A TCP connection from a computer to the teacher's port, made and connected: its
    // descriptor, or -1.
    int connectFrom(int computer, quint16 port) {
        if (computer < 0 || computer >= int(computers_.size())) return -1;
        int fd = -1;
        const int netns = computers_[size_t(computer)]->netns;
        // The socket is made in the computer's namespace by a thread that enters it; this thread
        // stays where it is.
        std::thread([&] {
            if (::setns(netns, CLONE_NEWNET) != 0) return;
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        }).join();
        if (fd < 0) return -1;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, kTeacherAddress, &to.sin_addr);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The computer's network drops: every packet to or from it is lost at the bridge.
    bool drop(int computer) { return portState(computer, "0"); }
    // It is back.
    bool restore(int computer) { return portState(computer, "3"); }

private:
    struct Computer {
        QProcess holder;
        int netns = -1;
        QString port, address;
    };
    // "net:[4026531840]": which namespace a process is in.
    static QByteArray nsOf(const QString& link) {
        char target[64] = {};
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target - 1);
        return n > 0 ? QByteArray(target, int(n)) : QByteArray();
    }
    bool run(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
        why = QStringLiteral("%1 %2: %3").arg(program, arguments.join(' '), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    int fail(const char* what) {
        if (why.isEmpty()) why = QString::fromLatin1(what);
        return -1;
    }
    bool portState(int computer, const char* state) {
        if (computer < 0 || computer >= int(computers_.size())) return false;
        return run(bridge_, {"link", "set", "dev", computers_[size_t(computer)]->port, "state", state});
    }

    QString ip_, bridge_;
    bool available_ = false, ready_ = false;
    std::vector<std::unique_ptr<Computer>> computers_;
};
