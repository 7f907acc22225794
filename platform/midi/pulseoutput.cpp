#include "pulseoutput.h"

#include "platform/midi/fluidsynthlib.h"
#include "platform/midi/pulselib.h"
#include "platform/midi/realtime.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {
constexpr size_t FrameBytes = 2 * sizeof(float);  // stereo, float samples
// Below the metronome's timing thread: a click is sent there and rendered here.
constexpr int SoundThreadPriority = 5;

qint64 currentThread() { return qint64(syscall(SYS_gettid)); }

void drop(pa_operation* o) {
    if (o) pa_operation_unref(o);
}

void signalLoop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
} // namespace

std::unique_ptr<PulseOutput> PulseOutput::open(fluid_synth_t* synth, int sampleRate, std::function<bool()> scheduled,
                                               const Buffering& buffering) {
    if (!synth || !loadPulseAudio()) return nullptr;
    std::unique_ptr<PulseOutput> out(new PulseOutput());
    out->synth_ = synth;
    out->rate_ = sampleRate;
    out->buffering_ = buffering;
    out->scheduled_ = std::move(scheduled);
    out->kept_.assign(size_t(qint64(buffering.scheduledMs) * sampleRate / 1000) * 2, 0.0f);
    out->name_ = QCoreApplication::applicationName().toUtf8();
    if (out->name_.isEmpty()) out->name_ = "synthesizer";
    // Every return below before the end leaves `out` to its destructor, which releases what
    // was made so far, whether the loop runs or not.
    out->loop_ = pa_threaded_mainloop_new();
    if (!out->loop_) return nullptr;
    out->context_ = pa_context_new(pa_threaded_mainloop_get_api(out->loop_), out->name_.constData());
    if (!out->context_) return nullptr;
    pa_context_set_state_callback(
        out->context_,
        [](pa_context*, void* self) {
            auto* o = static_cast<PulseOutput*>(self);
            o->thread_ = currentThread();
            signalLoop(o->loop_);
        },
        out.get());
    if (pa_context_connect(out->context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return nullptr;
    if (pa_threaded_mainloop_start(out->loop_) < 0) return nullptr;
    pa_threaded_mainloop_lock(out->loop_);
    bool ok = true;
    for (pa_context_state_t s; ok && (s = pa_context_get_state(out->context_)) != PA_CONTEXT_READY;) {
        ok = PA_CONTEXT_IS_GOOD(s);
        if (ok) pa_threaded_mainloop_wait(out->loop_);
    }
    ok = ok && out->makeStream(Live) && out->makeStream(Scheduled);
    for (pa_stream* stream : out->streams_) {
        for (pa_stream_state_t s; ok && (s = pa_stream_get_state(stream)) != PA_STREAM_READY;) {
            ok = PA_STREAM_IS_GOOD(s);
            if (ok) pa_threaded_mainloop_wait(out->loop_);
        }
    }
    pa_threaded_mainloop_unlock(out->loop_);
    if (!ok) return nullptr;
    // Asked from here, not from the streams' thread: the desktop's service may take a moment
    // to answer, and the streams start paused.
    if (const qint64 thread = out->thread_.load()) out->realtime_ = makeThreadRealtime(thread, SoundThreadPriority);
    return out;
}

void PulseOutput::Taken::set() {
    if (taken_.load()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_ = true;
    }
    changed_.notify_all();
}

bool PulseOutput::Taken::wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return taken_.load(); });
}

PulseOutput::~PulseOutput() {
    // Nobody waits for a stream that is going.
    liveTaken_->set();
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    for (pa_stream* stream : streams_) {
        if (!stream) continue;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

pa_buffer_attr PulseOutput::attributes(Buffer buffer) const {
    const auto bytes = [this](int ms) { return uint32_t(framesIn(ms) * qint64(FrameBytes)); };
    const bool scheduled = buffer == Scheduled;
    pa_buffer_attr a;
    a.maxlength = uint32_t(-1);
    a.tlength = bytes(scheduled ? buffering_.scheduledMs : buffering_.liveMs);
    a.minreq = bytes(scheduled ? buffering_.scheduledRequestMs : buffering_.liveRequestMs);
    // Playing starts (and starts again after running dry) with the first request's worth:
    // the server's default, the whole buffer, is more than it asks for under adjusted latency.
    a.prebuf = a.minreq;
    a.fragsize = uint32_t(-1);
    return a;
}

bool PulseOutput::makeStream(Buffer buffer) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(rate_), 2};
    pa_stream* stream = pa_stream_new(context_, name_.constData(), &spec, nullptr);
    if (!stream) return false;
    streams_[buffer] = stream;
    pa_stream_set_state_callback(stream, [](pa_stream*, void* loop) { signalLoop(loop); }, loop_);
    pa_stream_set_write_callback(stream, onWrite, this);
    pa_stream_set_underflow_callback(
        stream,
        [](pa_stream* s, void* self) {
            auto* out = static_cast<PulseOutput*>(self);
            const int playing = out->playing_.load();
            if (playing != Paused && s == out->streams_[playing]) ++out->underflows_;
        },
        this);
    const pa_buffer_attr a = attributes(buffer);
    // Latency adjusted: the server sets its own buffering so that the stream's buffer is the
    // whole delay from the synth to the loudspeaker.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                         PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    return pa_stream_connect_playback(stream, nullptr, &a, flags, nullptr, nullptr) == 0;
}

void PulseOutput::play(Buffer buffer) {
    const int from = playing_.load();
    if (from == buffer) return;
    // A long buffer left for the short one plays out what it holds (it is not fed any more);
    // the short one left for the long one drops its few ms.
    if (from == Live) {
        drop(pa_stream_cork(streams_[Live], 1, nullptr, nullptr));
        flush(Live);
    }
    if (buffer == Scheduled && from == Live) {
        // Timed messages are heard from now: what the long buffer still holds unheard (the
        // ring-out of the last ones, left to play out, or the fade of a stop) goes, faded out,
        // and they follow the fade.
        if (!(endsFaded_ ? unheardFrames() > 0 : fadeOut())) flush(Scheduled);
        if (endsFaded_) fadeInLeft_ = framesIn(FadeInMs);
    } else {
        flush(buffer);   // played from empty
    }
    // Not paused before a long buffer left playing out has done so: a pause drops what it holds.
    quietFrames_ = from == Scheduled ? -framesIn(buffering_.scheduledMs) : 0;
    playing_ = buffer;
    drop(pa_stream_cork(streams_[buffer], 0, nullptr, nullptr));
    // What the server asked for while the stream was not fed (no more than a buffer's worth:
    // a flush may leave an older request counted too).
    const size_t asked = std::min<size_t>(pa_stream_writable_size(streams_[buffer]), attributes(buffer).tlength);
    if (asked != size_t(-1)) write(streams_[buffer], asked);
}

void PulseOutput::pause() {
    for (Buffer buffer : {Live, Scheduled}) {
        drop(pa_stream_cork(streams_[buffer], 1, nullptr, nullptr));
        // The silence still buffered goes: the next note plays from an empty buffer.
        flush(buffer);
    }
}

void PulseOutput::flush(Buffer buffer) {
    drop(pa_stream_flush(streams_[buffer], nullptr, nullptr));
    if (buffer != Scheduled) return;
    keptFrames_ = 0;
    endsFaded_ = false;
}

qint64 PulseOutput::unheardFrames() {
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(streams_[Scheduled], &usec, &negative) != 0) return -1;
    return negative ? 0 : qint64(usec) * rate_ / 1000000;
}

// The long buffer's sound from FadeMarginMs after what is heard is written again over itself,
// fading out over FadeMs, and the buffer ends there: its write index moves back to the fade's
// end, so what is written next follows it. The ring has the very frames the buffer holds, so
// the sound goes on unbroken into the fade. False when there is nothing to fade (all but
// heard) or the server's position is not known.
bool PulseOutput::fadeOut() {
    pa_stream* stream = streams_[Scheduled];
    // Frames from the fade's start to the write index (a server that holds more than the ring
    // plays a little more of it first).
    const qint64 back = std::min(unheardFrames(), keptFrames_) - framesIn(FadeMarginMs);
    if (back <= 0) return false;
    const qint64 n = std::min<qint64>(back, framesIn(FadeMs));
    const size_t ring = kept_.size() / 2;
    std::vector<float> faded(size_t(2 * n));
    size_t at = (keptAt_ + ring - size_t(back)) % ring;
    for (qint64 i = 0; i < n; ++i, at = (at + 1) % ring) {
        const float gain = float(n - 1 - i) / float(n);
        for (size_t c = 0; c < 2; ++c) faded[size_t(2 * i) + c] = kept_[2 * at + c] *= gain;
    }
    if (pa_stream_write(stream, faded.data(), faded.size() * sizeof(float), nullptr, -back * qint64(FrameBytes),
                        PA_SEEK_RELATIVE) < 0)
        return false;
    keptFrames_ -= back - n;
    keptAt_ = (keptAt_ + ring - size_t(back - n)) % ring;
    endsFaded_ = true;
    return true;
}

void PulseOutput::wake(bool scheduled) {
    // Counted first: an output about to pause sees the count move and goes on, or this sees
    // it paused (see write()).
    ++wakes_;
    const int playing = playing_.load();
    if (playing == Live && !scheduled) return;
    if (playing == Scheduled && (scheduled || (scheduled_ && scheduled_()))) return;
    pa_threaded_mainloop_lock(loop_);
    if (scheduled) play(Scheduled);
    // A live note once the timed messages are rendered: it is heard now, not after the
    // long buffer (which plays out what it holds, their ring-out).
    else if (playing_.load() != Live) play(Live);
    pa_threaded_mainloop_unlock(loop_);
}

std::shared_ptr<PulseOutput::Taken> PulseOutput::wakeLive() {
    wake(false);
    if (playing_.load() == Scheduled) liveTaken_->set();
    return liveTaken_;
}

void PulseOutput::keep(const float* frames, qint64 count) {
    const size_t ring = kept_.size() / 2;
    if (ring == 0) return;
    for (qint64 f = 0; f < count; ++f) {
        kept_[2 * keptAt_] = frames[2 * f];
        kept_[2 * keptAt_ + 1] = frames[2 * f + 1];
        keptAt_ = (keptAt_ + 1) % ring;
    }
    keptFrames_ = std::min<qint64>(keptFrames_ + count, qint64(ring));
    endsFaded_ = false;
}

void PulseOutput::cut() {
    if (playing_.load() != Scheduled) return;
    pa_threaded_mainloop_lock(loop_);
    if (playing_.load() == Scheduled) {
        if (!fadeOut()) {
            drop(pa_stream_cork(streams_[Scheduled], 1, nullptr, nullptr));
            flush(Scheduled);
        }
        // The notes that sounded into it end with it: the synthesizer, a long buffer ahead of
        // what is heard, would go on with them after the fade.
        fluid_synth_all_sounds_off(synth_, -1);
        if (endsFaded_) fadeInLeft_ = framesIn(FadeInMs);
        play(Live);
    }
    pa_threaded_mainloop_unlock(loop_);
}

qint64 PulseOutput::latencyUs() {
    pa_usec_t usec = 0;
    int negative = 0;
    pa_threaded_mainloop_lock(loop_);
    const int playing = playing_.load();
    const bool known = playing != Paused && pa_stream_get_latency(streams_[playing], &usec, &negative) == 0;
    pa_threaded_mainloop_unlock(loop_);
    return !known ? -1 : negative ? 0 : qint64(usec);
}

void PulseOutput::onWrite(pa_stream* s, size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    // The server asks the live stream for sound while it plays: it is taken from now on. (It
    // may ask a stream once as it is made, while it is paused.)
    const bool live = s == out->streams_[Live] && out->playing_.load() == Live;
    out->write(s, bytes);
    if (live) out->liveTaken_->set();
}

void PulseOutput::write(pa_stream* stream, size_t bytes) {
    const int playing = playing_.load();
    // Only the stream playing is fed: the synth's sound goes on in one place.
    if (playing == Paused || stream != streams_[playing]) return;
    size_t done = 0;
    while (bytes - done >= FrameBytes) {
        void* data = nullptr;
        size_t n = bytes - done;
        if (pa_stream_begin_write(stream, &data, &n) < 0 || !data) break;
        n = std::min(n, bytes - done) / FrameBytes * FrameBytes;
        if (n == 0) break;
        fluid_synth_write_float(synth_, int(n / FrameBytes), data, 0, 2, data, 1, 2);
        auto* frames = static_cast<float*>(data);
        const qint64 count = qint64(n / FrameBytes);
        // After a fade, what still rings in the synthesizer (its reverb) comes in from silence.
        const qint64 fadeIn = framesIn(FadeInMs);
        for (qint64 f = 0; f < count && fadeInLeft_ > 0; ++f, --fadeInLeft_) {
            const float gain = 1.0f - float(fadeInLeft_) / float(fadeIn);
            frames[2 * f] *= gain;
            frames[2 * f + 1] *= gain;
        }
        if (playing == Scheduled) keep(frames, count);
        if (pa_stream_write(stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
        done += n;
    }

    const bool scheduled = scheduled_ && scheduled_();
    // The timed messages are rendered and have rung out: live notes go on on the short buffer.
    // (Left earlier, their last notes' releases would be rendered into the short buffer and
    // heard a long buffer early.)
    if (!scheduled && playing == Scheduled && fluid_synth_get_active_voice_count(synth_) == 0) {
        play(Live);
        return;
    }
    const quint64 wakes = wakes_.load();
    if (scheduled || wakes != wakesSeen_ || fluid_synth_get_active_voice_count(synth_) > 0) {
        wakesSeen_ = wakes;
        quietFrames_ = std::min<qint64>(quietFrames_, 0);
        return;
    }
    quietFrames_ += qint64(done / FrameBytes);
    if (quietFrames_ < framesIn(buffering_.idleMs)) return;
    // Pausing. A wake() from here on finds the output paused and plays again; one that came in
    // between is seen here, and the output goes on.
    playing_ = Paused;
    if (wakes_.load() != wakesSeen_) {
        playing_ = playing;
        return;
    }
    quietFrames_ = 0;
    pause();
}

} // namespace platform
