#pragma once
// A sound server in the test's hand (platform::PulseServer, installed while it lives): the
// output's streams and a sink that plays them, with no thread and no clock of its own. The test
// plays the sink on by so many ms; meanwhile the sink asks each stream for sound as a server does
// (what its target length lacks, once that is a request's worth; the output renders it in its
// write callback, on the test's thread), and mixes what the streams that play hold: the sound
// that a real server's sink would play, the same on a busy machine as on a quiet one.
//
// A stream is a server's buffer: a write index that a write's seek moves (back too: what is
// written there replaces what was), a read index the sink moves, nothing read beyond the write
// index (a stream that runs dry waits for its prebuffer again), a flush that drops what is unread
// and a cork that stops the reading. The sink takes `sinkMs` from the streams before it plays it
// and cannot take that back, as some sinks cannot: what is written over it is not heard (the
// output's FadeMarginMs is there for such a sink). Latency = what a stream holds + `sinkMs`.
// Made for the output's float stereo streams only.
#include "platform/clock.h"
#include "platform/midi/pulselib.h"

#include <memory>
#include <mutex>
#include <vector>

class FakePulseServer : public platform::PulseServer {
public:
    // `clock` (optional) moves on with what the sink plays.
    explicit FakePulseServer(int sampleRate, platform::VirtualClock* clock = nullptr, int sinkMs = 40);
    ~FakePulseServer() override;
    FakePulseServer(const FakePulseServer&) = delete;
    FakePulseServer& operator=(const FakePulseServer&) = delete;

    // Plays `ms` more.
    void play(int ms);
    // What the sink has played: the louder channel of each frame, on a 16-bit sample's scale.
    const std::vector<int>& heard() const { return heard_; }

#define TONVALE_FAKE_PULSE_CALL(ret, name, params, args) ret name params override;
    TONVALE_PULSE_FUNCTIONS(TONVALE_FAKE_PULSE_CALL)
#undef TONVALE_FAKE_PULSE_CALL

private:
    struct Stream;
    static Stream* of(const pa_stream* s);
    qint64 framesIn(qint64 ms) const { return ms * rate_ / 1000; }
    qint64 missingFrames(const Stream& s) const;
    void ask(Stream& s);
    void take(Stream& s, std::vector<float>& mix, qint64 frames);

    int rate_;
    platform::VirtualClock* clock_;
    qint64 sinkFrames_;
    std::recursive_mutex loop_;   // the main loop's lock: the write callbacks run under it
    pa_mainloop_api api_{};
    char loopTag_ = 0, contextTag_ = 0;
    pa_context_state_t context_ = PA_CONTEXT_UNCONNECTED;
    std::vector<std::unique_ptr<Stream>> streams_;
    qint64 playedMs_ = 0;
    qint64 taken_ = 0;   // frames the sink has taken from the streams
    std::vector<int> mixed_;   // their levels, as heard `sinkFrames_` later
    std::vector<int> heard_;
};
