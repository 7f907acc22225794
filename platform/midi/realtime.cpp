#include "realtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>
#include <sched.h>
#include <sys/resource.h>

namespace platform {
namespace {

// The service grants real time only to a process that limits the CPU time its real-time
// threads may take without blocking, at most its own maximum (200 ms by default): what a
// runaway real-time thread could hold the machine for.
constexpr rlim_t RealtimeCpuUs = 200000;

bool limitRealtimeCpu() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= RealtimeCpuUs) return true;
    limit.rlim_cur = limit.rlim_max = RealtimeCpuUs;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

bool askRealtimeKit(qint64 thread, int priority) {
    // Qt talks to the system bus only once an application object exists.
    if (!QCoreApplication::instance()) return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
        QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadRealtime"));
    call << QVariant::fromValue(quint64(thread)) << QVariant::fromValue(quint32(priority));
    if (!limitRealtimeCpu()) return false;
    return bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool makeThreadRealtime(qint64 thread, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // A child the program starts does not inherit it.
    if (sched_setscheduler(pid_t(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return true;
    return askRealtimeKit(thread, priority);
}

} // namespace platform
