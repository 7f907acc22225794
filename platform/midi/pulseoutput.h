#pragma once
// The synthesizer's sound on the desktop's PulseAudio server (which a PipeWire desktop serves
// too): the synth renders into a playback stream whenever the server asks for more.
//
// Two streams, each with a buffer of its own, one playing at a time:
//   - live notes (a piano key, a drum tap, the metronome) play on a short buffer, so a tap is
//     heard within `liveMs` (the server's own sink latency included);
//   - messages scheduled ahead (a question, a song) start on a long one, `scheduledMs`, so that
//     a busy machine can hold the synthesizer's thread up that long without a gap. Their timing
//     is the synth's sample clock, so rendering them ahead moves nothing. When they are all
//     rendered and have rung out, or a live note comes after them, live notes go on on the
//     short buffer while the long one plays out. What the long buffer holds unheard is dropped
//     when timed messages are (a stop: cut()) and when new ones start (they are heard from
//     now, not a long buffer later); it ends in a fade of a few tens of ms from what is heard,
//     not in a step to silence that clicks, and the next sound follows the fade.
//     A live note while timed messages still wait sounds a long buffer late.
//   - after `idleMs` of nothing at all (no voice sounding, nothing scheduled) both are paused
//     (corked, their buffers dropped): nothing is rendered until the next note, which plays at
//     once from an empty buffer. Paused streams stay with the server: a stream that is started
//     or resized is held up by some servers until what they have mixed ahead has played.
// FluidSynth's own PulseAudio driver keeps a one-period buffer that it fills without pause,
// which on a loaded machine (or an idle one) gaps and keeps the sound server busy.
// The streams' thread, which renders, asks for real-time scheduling where the system grants it
// (platform/midi/realtime.h) and goes on without it elsewhere.
#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct _fluid_synth_t;
struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_buffer_attr;

namespace platform {

class PulseOutput {
public:
    struct Buffering {
        int liveMs = 12;
        int liveRequestMs = 3;       // the server asks for this much at a time
        // The delay asked of the server for timed messages. Latency adjusted, it leaves the
        // stream about half of it (the other half is the sink's share, used or not): the synth
        // renders a second ahead.
        int scheduledMs = 2000;
        int scheduledRequestMs = 25;
        int idleMs = 1500;
    };
    // The streams on the default server (PULSE_SERVER, else the desktop's), rendering `synth`
    // at `sampleRate`; `scheduled` tells whether timed messages wait (called on the streams'
    // thread). Starts paused: the first wake() plays. nullptr when no server takes them.
    static std::unique_ptr<PulseOutput> open(_fluid_synth_t* synth, int sampleRate, std::function<bool()> scheduled,
                                             const Buffering& buffering);
    static std::unique_ptr<PulseOutput> open(_fluid_synth_t* synth, int sampleRate, std::function<bool()> scheduled) {
        return open(synth, sampleRate, std::move(scheduled), Buffering());
    }
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Sound is coming (a message was sent, or `scheduled`: timed messages now wait): a paused
    // output plays, timed messages on the long buffer. Any thread; it does not wait for the
    // server.
    void wake(bool scheduled = false);

    // Whether the server has taken a stream's sound yet. It outlives the output, so a thread can
    // wait on it without holding the output; the output's end ends every wait.
    class Taken {
    public:
        void set();
        // Waits at most `ms`; true once taken.
        bool wait(int ms);

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        std::atomic<bool> taken_{false};
    };
    // wake() for live notes, and when the server takes their sound. A server may hold a stream
    // up at its first start until what it had mixed ahead has played (an idle null sink: a
    // second and a half): a note sent meanwhile sounds only then, at once with every note sent
    // after it. A count-in waits for it before its first click. Taken already while timed
    // messages play: live notes then wait behind them, whatever the server does.
    std::shared_ptr<Taken> wakeLive();

    // Timed messages were dropped (a question or song stopped): what the long buffer holds of
    // them goes now, faded out (FadeMs, from FadeMarginMs after what is heard), the notes that
    // sounded in it end there, and live notes play on the short one. Any thread.
    void cut();
    static constexpr int FadeMs = 30;
    // What the server may have taken or mixed already: not every one can take it back, and
    // where it is is known to some tens of ms.
    static constexpr int FadeMarginMs = 60;
    static constexpr int FadeInMs = 5;   // what the synthesizer renders after a fade comes in over it

    // What the output does now (tests and benchmarks).
    bool running() const { return playing_.load() != Paused; }
    bool scheduledBuffer() const { return playing_.load() == Scheduled; }
    // Times the server ran out of sound to play while the stream ran.
    int underflows() const { return underflows_.load(); }
    // Sound written but not yet heard, in microseconds (the server's estimate); -1 unknown.
    qint64 latencyUs();
    // The streams' thread got real-time scheduling.
    bool realtime() const { return realtime_; }

private:
    PulseOutput() = default;
    enum Buffer { Paused = -1, Live, Scheduled };
    pa_buffer_attr attributes(Buffer buffer) const;
    bool makeStream(Buffer buffer);   // with the loop locked, as the two below
    void play(Buffer buffer);
    void pause();
    qint64 framesIn(int ms) const { return qint64(ms) * rate_ / 1000; }
    void flush(Buffer buffer);
    bool fadeOut();
    qint64 unheardFrames();   // of the long buffer; -1 unknown
    void keep(const float* frames, qint64 count);
    static void onWrite(pa_stream* s, size_t bytes, void* self);
    void write(pa_stream* s, size_t bytes);

    _fluid_synth_t* synth_ = nullptr;
    int rate_ = 44100;
    Buffering buffering_;
    std::function<bool()> scheduled_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* streams_[2] = {nullptr, nullptr};
    std::atomic<qint64> thread_{0};   // the streams' thread, as the kernel knows it
    bool realtime_ = false;

    QByteArray name_;
    std::atomic<int> playing_{Paused};   // the stream rendered into
    std::atomic<quint64> wakes_{0};
    std::atomic<int> underflows_{0};
    std::shared_ptr<Taken> liveTaken_ = std::make_shared<Taken>();
    // The stream's thread only (or the loop locked):
    quint64 wakesSeen_ = 0;
    qint64 quietFrames_ = 0;
    // The last frames written into the long buffer (a ring of stereo frames, `keptAt_` where the
    // next goes), as many as it holds up to its write index: what a fade is made of.
    std::vector<float> kept_;
    size_t keptAt_ = 0;
    qint64 keptFrames_ = 0;
    bool endsFaded_ = false;    // the long buffer ends in a fade; nothing was rendered after it
    qint64 fadeInLeft_ = 0;     // frames the synthesizer renders next that come in from silence
};

} // namespace platform
