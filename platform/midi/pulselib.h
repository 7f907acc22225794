#pragma once
// The PulseAudio client library, found at run time like FluidSynth (fluidsynthlib.h): the
// functions the mapper's audio output uses are defined here as forwarders to the library that
// loadPulseAudio() opens. (PipeWire desktops serve the same protocol.)
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <atomic>

// The library's functions that the output calls. Each entry: return type, name, parameter
// list, argument list. A definition that does not match the library's header does not compile.
// Calls that make, release or connect the objects an output holds (their forwarders count
// them and fail them for PulseFaults):
#define TONVALE_PULSE_SEAM_FUNCTIONS(X)                                                                             \
    X(pa_threaded_mainloop*, pa_threaded_mainloop_new, (void), ())                                                  \
    X(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m))                                             \
    X(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m))                                             \
    X(pa_context*, pa_context_new, (pa_mainloop_api * a, const char* n), (a, n))                                    \
    X(void, pa_context_unref, (pa_context * c), (c))                                                                \
    X(int, pa_context_connect, (pa_context * c, const char* s, pa_context_flags_t f, const pa_spawn_api* p),        \
      (c, s, f, p))                                                                                                 \
    X(pa_stream*, pa_stream_new, (pa_context * c, const char* n, const pa_sample_spec* s, const pa_channel_map* m), \
      (c, n, s, m))                                                                                                 \
    X(void, pa_stream_unref, (pa_stream * s), (s))                                                                  \
    X(int, pa_stream_connect_playback,                                                                              \
      (pa_stream * s, const char* d, const pa_buffer_attr* a, pa_stream_flags_t f, const pa_cvolume* v,             \
       pa_stream* y),                                                                                               \
      (s, d, a, f, v, y))

// The others:
#define TONVALE_PULSE_PLAIN_FUNCTIONS(X)                                                                        \
    X(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m))                                         \
    X(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m))                                         \
    X(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m))                                       \
    X(void, pa_threaded_mainloop_wait, (pa_threaded_mainloop * m), (m))                                         \
    X(void, pa_threaded_mainloop_signal, (pa_threaded_mainloop * m, int w), (m, w))                             \
    X(pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop * m), (m))                          \
    X(void, pa_context_disconnect, (pa_context * c), (c))                                                       \
    X(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))                                     \
    X(void, pa_context_set_state_callback, (pa_context * c, pa_context_notify_cb_t cb, void* u), (c, cb, u))    \
    X(int, pa_stream_disconnect, (pa_stream * s), (s))                                                          \
    X(pa_stream_state_t, pa_stream_get_state, (const pa_stream* s), (s))                                        \
    X(void, pa_stream_set_state_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void* u), (s, cb, u))       \
    X(void, pa_stream_set_write_callback, (pa_stream * s, pa_stream_request_cb_t cb, void* u), (s, cb, u))      \
    X(void, pa_stream_set_underflow_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void* u), (s, cb, u))   \
    X(int, pa_stream_begin_write, (pa_stream * s, void** d, size_t* n), (s, d, n))                              \
    X(int, pa_stream_write,                                                                                     \
      (pa_stream * s, const void* d, size_t n, pa_free_cb_t f, int64_t o, pa_seek_mode_t m),                    \
      (s, d, n, f, o, m))                                                                                       \
    X(pa_operation*, pa_stream_cork, (pa_stream * s, int b, pa_stream_success_cb_t cb, void* u), (s, b, cb, u)) \
    X(pa_operation*, pa_stream_flush, (pa_stream * s, pa_stream_success_cb_t cb, void* u), (s, cb, u))          \
    X(int, pa_stream_get_latency, (pa_stream * s, pa_usec_t* r, int* n), (s, r, n))                             \
    X(size_t, pa_stream_writable_size, (const pa_stream* s), (s))                                               \
    X(void, pa_operation_unref, (pa_operation * o), (o))

#define TONVALE_PULSE_FUNCTIONS(X) TONVALE_PULSE_SEAM_FUNCTIONS(X) TONVALE_PULSE_PLAIN_FUNCTIONS(X)

namespace platform {

// Opens the PulseAudio client library and finds its functions, once; false when it is not
// installed (then the output falls back to another audio system). True while a test's server
// (PulseServer) stands in for it.
bool loadPulseAudio();

// A test's hold on the calls that make, connect and release what an output holds: while one is
// installed, the main loops, contexts and streams made and released through them are counted,
// and the call it names fails as the library's own would (after `passing` calls of that kind
// have worked).
struct PulseFaults {
    enum Call { Nothing, MainloopNew, MainloopStart, ContextNew, ContextConnect, StreamNew, StreamConnect };
    Call failing = Nothing;
    int passing = 0;
    std::atomic<int> made{0};
    std::atomic<int> released{0};
};
// nullptr: the library as it is.
void setPulseFaults(PulseFaults* faults);

// A test's sound server in place of the library: while one is installed, every call of the list
// below goes to it (the faults above still apply), so the test plays the server's part on its own
// thread: when it asks a stream for sound and what the sink plays of it, frame by frame, on no
// clock but the test's.
class PulseServer {
public:
    virtual ~PulseServer() = default;
#define TONVALE_PULSE_SERVER_CALL(ret, name, params, args) virtual ret name params = 0;
    TONVALE_PULSE_FUNCTIONS(TONVALE_PULSE_SERVER_CALL)
#undef TONVALE_PULSE_SERVER_CALL
};
// Installed before an output opens and removed once it has gone (nullptr: the library as it is).
void setPulseServer(PulseServer* server);

} // namespace platform
