/*
 * Stands in for the sound server library while it lives: setPulseServer routes the library's calls
 * here, and every handle it gives out is one of its own objects cast to the library's opaque type.
 * Streams made by pa_stream_new stay in streams_ until the server is destroyed, and each keeps its
 * written frames indexed from its first frame. Only play() moves time. For each block of up to 32
 * frames it first calls ask() on every stream, so write callbacks can refill what is missing, then
 * take() adds what each playing stream holds into the mix, whose levels go to mixed_. heard_
 * trails mixed_ by sinkFrames_, the part the sink has taken but not yet played. The main loop
 * calls do nothing but the recursive lock that play() also holds.
 */
#include "fakepulseserver.h"

#include <algorithm>
#include <cmath>

namespace {
// One frame is two float channels, 8 bytes; every byte count from the library is divided by this
// to get frames.
constexpr size_t FakeFrameBytes = 2 * sizeof(float);
// The sink mixes this many frames at a time, asking the streams for sound before each.
constexpr qint64 SinkBlockFrames = 32;
// The most that begin_write() hands out at once, as the library's memory pool does.
constexpr size_t WriteBufferBytes = 64 * 1024;
} // namespace

// A stream's address is its pa_stream handle, so of() and handle() convert between them by casts
// alone.
struct FakePulseServer::Stream {
    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
    pa_buffer_attr attr{};
    pa_stream_request_cb_t onWrite = nullptr;
    void* writeData = nullptr;
    pa_stream_notify_cb_t onUnderflow = nullptr;
    void* underflowData = nullptr;
    bool corked = true;
    bool prebuffering = true;        // waits for `attr.prebuf` before the sink reads it
    std::vector<float> frames;       // stereo, by the stream's own index from its first frame
    // Frame indexes; a write with a negative offset can move writeAt back below readAt.
    qint64 readAt = 0, writeAt = 0;
    std::vector<float> writeBuffer;  // begin_write()'s, until written
    bool writing = false;

    pa_stream* handle() { return reinterpret_cast<pa_stream*>(this); }
    // Clamped at zero because a seek back can leave writeAt behind readAt.
    qint64 held() const { return std::max<qint64>(0, writeAt - readAt); }
};

FakePulseServer::FakePulseServer(int sampleRate, platform::VirtualClock* clock, int sinkMs)
    : rate_(sampleRate), clock_(clock), sinkFrames_(framesIn(sinkMs)) {
    platform::setPulseServer(this);
}

FakePulseServer::~FakePulseServer() { platform::setPulseServer(nullptr); }

FakePulseServer::Stream* FakePulseServer::of(const pa_stream* s) {
    return reinterpret_cast<Stream*>(const_cast<pa_stream*>(s));
}

qint64 FakePulseServer::missingFrames(const Stream& s) const {
    // tlength is in bytes. For example, a tlength of 8000 bytes is 1000 frames, and with 600 held
    // this returns 400.
    return std::max<qint64>(0, qint64(s.attr.tlength / FakeFrameBytes) - s.held());
}

void FakePulseServer::play(int ms) {
    // Recursive because write callbacks called from ask() may lock the main loop again on this
    // same thread.
    std::lock_guard<std::recursive_mutex> lock(loop_);
    playedMs_ += ms;
    // The sink stays sinkFrames_ ahead of what is heard. For example, after 10 ms at 44100 Hz it
    // has taken 441 + 1764 = 2205 frames.
    for (const qint64 until = framesIn(playedMs_) + sinkFrames_; taken_ < until;) {
        for (const auto& s : streams_) ask(*s);
        const qint64 n = std::min(SinkBlockFrames, until - taken_);
        std::vector<float> mix(size_t(2 * n), 0.0f);
        for (const auto& s : streams_) take(*s, mix, n);
        for (qint64 f = 0; f < n; ++f) {
            // The louder channel is clipped at 1.0 and scaled, so 0.5 becomes lround(16383.5) =
            // 16384.
            const float loudest = std::max(std::abs(mix[size_t(2 * f)]), std::abs(mix[size_t(2 * f + 1)]));
            mixed_.push_back(int(std::lround(std::min(loudest, 1.0f) * 32767.0f)));
        }
        taken_ += n;
    }
    // mixed_ holds taken_ entries, which is at least sinkFrames_, so the end minus sinkFrames_
    // never goes before the start.
    heard_.assign(mixed_.begin(), mixed_.end() - long(sinkFrames_));
    // The clock moves only after the mix, so callbacks during it see the time from before this
    // call.
    if (clock_) clock_->advance(ms);
}

void FakePulseServer::ask(Stream& s) {
    if (s.state != PA_STREAM_READY || !s.onWrite) return;
    const qint64 missing = missingFrames(s);
    // A stream is asked only once what it lacks reaches minreq. For example, a minreq of 800 bytes
    // waits until 100 frames are missing.
    if (missing > 0 && missing >= qint64(s.attr.minreq / FakeFrameBytes))
        s.onWrite(s.handle(), size_t(missing) * FakeFrameBytes, s.writeData);
}

void FakePulseServer::take(Stream& s, std::vector<float>& mix, qint64 frames) {
    if (s.state != PA_STREAM_READY || s.corked) return;
    if (s.prebuffering) {
        // The held() == 0 test means a prebuf of zero still waits for at least one frame.
        if (s.held() < qint64(s.attr.prebuf / FakeFrameBytes) || s.held() == 0) return;
        s.prebuffering = false;
    }
    for (qint64 f = 0; f < frames; ++f, ++s.readAt) {
        // Running dry leaves the rest of this block silent for this stream and makes it wait for
        // its prebuffer again.
        if (s.readAt >= s.writeAt) {
            s.prebuffering = true;
            if (s.onUnderflow) s.onUnderflow(s.handle(), s.underflowData);
            return;
        }
        mix[size_t(2 * f)] += s.frames[size_t(2 * s.readAt)];
        mix[size_t(2 * f + 1)] += s.frames[size_t(2 * s.readAt + 1)];
    }
}

// ---- the main loop: the test's thread is its only thread ----

pa_threaded_mainloop* FakePulseServer::pa_threaded_mainloop_new(void) {
    // The handle is only the address of a tag byte; none of the code here reads through it.
    return reinterpret_cast<pa_threaded_mainloop*>(&loopTag_);
}
void FakePulseServer::pa_threaded_mainloop_free(pa_threaded_mainloop*) {}
int FakePulseServer::pa_threaded_mainloop_start(pa_threaded_mainloop*) { return 0; }
void FakePulseServer::pa_threaded_mainloop_stop(pa_threaded_mainloop*) {}
// Locks the same recursive mutex that play() holds, so a callback's lock nests inside play's.
void FakePulseServer::pa_threaded_mainloop_lock(pa_threaded_mainloop*) { loop_.lock(); }
void FakePulseServer::pa_threaded_mainloop_unlock(pa_threaded_mainloop*) { loop_.unlock(); }
// The context and the streams are ready as soon as they are connected: nothing waits for them.
void FakePulseServer::pa_threaded_mainloop_wait(pa_threaded_mainloop*) {}
void FakePulseServer::pa_threaded_mainloop_signal(pa_threaded_mainloop*, int) {}
pa_mainloop_api* FakePulseServer::pa_threaded_mainloop_get_api(pa_threaded_mainloop*) { return &api_; }

// ---- the context: its state callbacks are never called, as no state changes later ----

pa_context* FakePulseServer::pa_context_new(pa_mainloop_api*, const char*) {
    return reinterpret_cast<pa_context*>(&contextTag_);
}
void FakePulseServer::pa_context_unref(pa_context*) {}
int FakePulseServer::pa_context_connect(pa_context*, const char*, pa_context_flags_t, const pa_spawn_api*) {
    // The context is ready at once, so no state callback is ever needed.
    context_ = PA_CONTEXT_READY;
    return 0;
}
void FakePulseServer::pa_context_disconnect(pa_context*) { context_ = PA_CONTEXT_TERMINATED; }
pa_context_state_t FakePulseServer::pa_context_get_state(const pa_context*) { return context_; }
void FakePulseServer::pa_context_set_state_callback(pa_context*, pa_context_notify_cb_t, void*) {}

// ---- streams ----

pa_stream* FakePulseServer::pa_stream_new(pa_context*, const char*, const pa_sample_spec* spec, const pa_channel_map*) {
    // Accepts only native float stereo at the server's rate; anything else gets null.
    if (spec->format != PA_SAMPLE_FLOAT32NE || spec->channels != 2 || int(spec->rate) != rate_) return nullptr;
    streams_.push_back(std::make_unique<Stream>());
    return streams_.back()->handle();
}
// Streams stay with the server until it goes: the callbacks to a stream released are gone.
void FakePulseServer::pa_stream_unref(pa_stream* s) {
    // The Stream object is kept, so its handle stays valid until the server is destroyed.
    of(s)->state = PA_STREAM_TERMINATED;
    of(s)->onWrite = nullptr;
    of(s)->onUnderflow = nullptr;
}
int FakePulseServer::pa_stream_connect_playback(pa_stream* s, const char*, const pa_buffer_attr* attr,
                                                pa_stream_flags_t flags, const pa_cvolume*, pa_stream*) {
    Stream& stream = *of(s);
    stream.attr = *attr;
    // A connected stream plays at once unless it was asked to start corked.
    stream.corked = (flags & PA_STREAM_START_CORKED) != 0;
    stream.state = PA_STREAM_READY;
    return 0;
}
int FakePulseServer::pa_stream_disconnect(pa_stream* s) {
    of(s)->state = PA_STREAM_TERMINATED;
    return 0;
}
pa_stream_state_t FakePulseServer::pa_stream_get_state(const pa_stream* s) { return of(s)->state; }
void FakePulseServer::pa_stream_set_state_callback(pa_stream*, pa_stream_notify_cb_t, void*) {}
void FakePulseServer::pa_stream_set_write_callback(pa_stream* s, pa_stream_request_cb_t cb, void* data) {
    of(s)->onWrite = cb;
    of(s)->writeData = data;
}
void FakePulseServer::pa_stream_set_underflow_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* data) {
    of(s)->onUnderflow = cb;
    of(s)->underflowData = data;
}

int FakePulseServer::pa_stream_begin_write(pa_stream* s, void** data, size_t* bytes) {
    Stream& stream = *of(s);
    // size_t(-1) asks for what the stream lacks. For example, 10000 missing frames is 80000 bytes,
    // capped to 65536 bytes, which is 8192 frames.
    size_t n = *bytes == size_t(-1) ? size_t(missingFrames(stream)) * FakeFrameBytes : *bytes;
    n = std::min(n, WriteBufferBytes) / FakeFrameBytes * FakeFrameBytes;
    stream.writeBuffer.assign(n / sizeof(float), 0.0f);
    stream.writing = true;
    *data = stream.writeBuffer.data();
    *bytes = n;
    return 0;
}

// As the library checks: whole frames, a relative seek, and, while begin_write()'s buffer is out,
// data from it. A write of nothing is refused (the library aborts on one without data).
int FakePulseServer::pa_stream_write(pa_stream* s, const void* data, size_t bytes, pa_free_cb_t freeData,
                                     int64_t offset, pa_seek_mode_t seek) {
    Stream& stream = *of(s);
    const auto* from = static_cast<const float*>(data);
    // A write made while the begin_write buffer is out must come from inside that buffer.
    const bool fromBuffer = stream.writing && from >= stream.writeBuffer.data() &&
                            from + bytes / sizeof(float) <= stream.writeBuffer.data() + stream.writeBuffer.size();
    if (!data || bytes == 0 || bytes % FakeFrameBytes || offset % int64_t(FakeFrameBytes) || seek != PA_SEEK_RELATIVE ||
        (stream.writing && !fromBuffer))
        return -1;
    // The offset is in bytes, relative to the current write index; a negative offset moves it
    // back.
    stream.writeAt += offset / int64_t(FakeFrameBytes);
    const qint64 count = qint64(bytes / FakeFrameBytes);
    const qint64 end = stream.writeAt + count;
    // The frame array only grows; flushed or overwritten frames keep their slots.
    if (stream.frames.size() < size_t(2 * end)) stream.frames.resize(size_t(2 * end), 0.0f);
    // What the sink has taken is gone: written over, it is not heard.
    for (qint64 f = std::max<qint64>(0, stream.readAt - stream.writeAt); f < count; ++f) {
        // For example, with readAt at 100 after a seek back to 90, a write of 20 frames skips its
        // first 10 and fills frames 100 to 109.
        stream.frames[size_t(2 * (stream.writeAt + f))] = from[2 * f];
        stream.frames[size_t(2 * (stream.writeAt + f) + 1)] = from[2 * f + 1];
    }
    stream.writeAt = end;
    stream.writing = false;
    // The data has already been copied, so the caller's free callback can run now.
    if (freeData) freeData(const_cast<void*>(data));
    return 0;
}

pa_operation* FakePulseServer::pa_stream_cork(pa_stream* s, int cork, pa_stream_success_cb_t, void*) {
    of(s)->corked = cork != 0;
    // Returns no operation, so success callbacks are never called.
    return nullptr;
}
pa_operation* FakePulseServer::pa_stream_flush(pa_stream* s, pa_stream_success_cb_t, void*) {
    Stream& stream = *of(s);
    // Drops whatever is unread; the next write lands at the read index and must prebuffer again.
    stream.writeAt = stream.readAt;
    stream.prebuffering = true;
    return nullptr;
}
int FakePulseServer::pa_stream_get_latency(pa_stream* s, pa_usec_t* usec, int* negative) {
    const Stream& stream = *of(s);
    // For example, 441 frames held plus 1764 sink frames at 44100 Hz gives 50000 usec.
    if (stream.state != PA_STREAM_READY) return -1;
    *usec = pa_usec_t((stream.held() + sinkFrames_) * 1000000 / rate_);
    *negative = 0;
    return 0;
}
size_t FakePulseServer::pa_stream_writable_size(const pa_stream* s) {
    // Reports everything missing, even when that is below minreq and ask() would not request it
    // yet.
    return size_t(missingFrames(*of(s))) * FakeFrameBytes;
}
void FakePulseServer::pa_operation_unref(pa_operation*) {}
