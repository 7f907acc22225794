/*
 * Defines the PulseAudio C functions this program links against as forwarders. Each one goes to an
 * installed test PulseServer, else to the library loaded at run time, else returns nothing<ret>().
 * The seam functions also consult the installed PulseFaults: they fail the named call once
 * `passing` matching calls have worked, count objects made (non-null results) and count objects
 * released (non-null arguments). The server and faults sit in atomics that are read afresh at each
 * call.
 */
#include "pulselib.h"

#include "platform/runtimelibrary.h"

#include <atomic>

TONVALE_RUNTIME_LOADER(TONVALE_PULSE_FUNCTIONS, loadPulseLibrary, "libpulse.so.0", "libpulse.so")

namespace {
std::atomic<platform::PulseFaults*> g_faults{nullptr};
std::atomic<platform::PulseServer*> g_server{nullptr};

// Each function of the list as `to_<name>`: to the test's server where one is installed, else to
// the library (nothing while it is missing).
#define TONVALE_PULSE_ROUTE(ret, name, params, args)                                     \
    ret to_##name params {                                                               \
        if (platform::PulseServer* server = g_server.load()) return server->name args;   \
        const RuntimeFunctions* functions = runtimeFunctions();                          \
        return functions ? functions->name args : platform::nothing<ret>();              \
    }
TONVALE_PULSE_FUNCTIONS(TONVALE_PULSE_ROUTE)
#undef TONVALE_PULSE_ROUTE

// True when the seam makes this call of `what` fail.
bool failing(platform::PulseFaults::Call what) {
    platform::PulseFaults* f = g_faults.load();
    // passing drops only on a matching call, compared before the decrement. With passing 2, calls
    // see 2 and 1 and work; the third sees 0 and fails, and every later one fails as the count
    // goes negative.
    return f && f->failing == what && f->passing-- <= 0;
}
template <class T>
T* made(T* object) {
    // Only non-null objects count, so a failed or faulted make adds nothing to made.
    if (platform::PulseFaults* f = g_faults.load(); f && object) ++f->made;
    return object;
}
void released() {
    if (platform::PulseFaults* f = g_faults.load()) ++f->released;
}
} // namespace

#define TONVALE_PULSE_FORWARD(ret, name, params, args) \
    ret name params { return to_##name args; }
extern "C" {
// These forward unchanged: no counting and no faults.
TONVALE_PULSE_PLAIN_FUNCTIONS(TONVALE_PULSE_FORWARD)
}
#undef TONVALE_PULSE_FORWARD

namespace platform {
// While a test server is installed, the library is never opened.
bool loadPulseAudio() { return g_server.load() || loadPulseLibrary(); }
void setPulseServer(PulseServer* server) { g_server = server; }
void setPulseFaults(PulseFaults* faults) { g_faults = faults; }
} // namespace platform

using platform::PulseFaults;

extern "C" {
pa_threaded_mainloop* pa_threaded_mainloop_new(void) {
    // The fault is returned before calling through, so nothing real is made that would need
    // releasing.
    if (failing(PulseFaults::MainloopNew)) return nullptr;
    return made(to_pa_threaded_mainloop_new());
}
void pa_threaded_mainloop_free(pa_threaded_mainloop* m) {
    // A null pointer is not counted, matching made, which skips null. The call still forwards.
    if (m) released();
    to_pa_threaded_mainloop_free(m);
}
int pa_threaded_mainloop_start(pa_threaded_mainloop* m) {
    if (failing(PulseFaults::MainloopStart)) return -1;
    return to_pa_threaded_mainloop_start(m);
}
pa_context* pa_context_new(pa_mainloop_api* a, const char* n) {
    if (failing(PulseFaults::ContextNew)) return nullptr;
    return made(to_pa_context_new(a, n));
}
void pa_context_unref(pa_context* c) {
    if (c) released();
    to_pa_context_unref(c);
}
int pa_context_connect(pa_context* c, const char* s, pa_context_flags_t f, const pa_spawn_api* p) {
    if (failing(PulseFaults::ContextConnect)) return -1;
    return to_pa_context_connect(c, s, f, p);
}
pa_stream* pa_stream_new(pa_context* c, const char* n, const pa_sample_spec* s, const pa_channel_map* m) {
    if (failing(PulseFaults::StreamNew)) return nullptr;
    return made(to_pa_stream_new(c, n, s, m));
}
void pa_stream_unref(pa_stream* s) {
    if (s) released();
    to_pa_stream_unref(s);
}
int pa_stream_connect_playback(pa_stream* s, const char* d, const pa_buffer_attr* a, pa_stream_flags_t f,
                               const pa_cvolume* v, pa_stream* y) {
    if (failing(PulseFaults::StreamConnect)) return -1;
    return to_pa_stream_connect_playback(s, d, a, f, v, y);
}
}
