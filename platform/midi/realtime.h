#pragma once
// Real-time scheduling for a thread whose lateness is heard (the synthesizer's sound thread),
// where the system grants it: the thread's own scheduling policy when the process may set it
// (a real-time priority limit, or the privilege), else the desktop's real-time service
// (RealtimeKit, on the system bus), as sound programs ask it. Nothing changes where neither
// grants it.
#include <QtGlobal>

namespace platform {

// Round-robin real-time scheduling at `priority` (1 to 20 with the desktop's service) for the
// thread `thread` of this process (its kernel id); false when neither way grants it. May wait
// for the service's answer (two seconds at most): call it off the thread it raises.
bool makeThreadRealtime(qint64 thread, int priority);

} // namespace platform
