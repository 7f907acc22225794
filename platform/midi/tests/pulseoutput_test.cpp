// The mapper's sound through a sound server, as the server sees the engine's stream: a private
// PulseAudio server with a null sink (started as scripts/silent-sound.sh does), read with
// pactl, its monitor recorded. Skipped where pulseaudio or its tools are not installed. Real time, a few seconds: the
// server's own clock is what is tested. The long buffer's fade is judged on a server in the
// test's hand too (FakeSoundServer), where no machine's timing enters the verdict.
#include "platform/clock.h"
#include "platform/midi/fluidengine.h"
#include "platform/midi/pulselib.h"
#include "platform/midi/pulseoutput.h"
#include "platform/midi/tests/fakepulseserver.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace platform;

namespace {

// What a sink played (the louder channel of each frame, on a 16-bit sample's scale, 44.1 kHz)
// from frame `from` on, a value each ms: the loudest frame of the 5 ms from there (longer than a
// period of the notes played).
std::vector<int> levelsEachMs(const std::vector<int>& heard, size_t from) {
    std::vector<int> out;
    for (size_t f = from; f + 5 * 44 <= heard.size(); f += 44)
        out.push_back(*std::max_element(heard.begin() + long(f), heard.begin() + long(f) + 5 * 44));
    return out;
}

// An engine whose output asks for a long buffer of `scheduledMs`: what a test drops or cuts is
// still held there when it acts. Null where it cannot sound.
std::unique_ptr<FluidSynthEngine> engineWithLongBuffer(int scheduledMs) {
    FluidSynthEngine::Options o;
    o.pulse.scheduledMs = scheduledMs;
    auto engine = std::make_unique<FluidSynthEngine>(o);
    if (!engine->isReady() || engine->acquireOutput({"pulseaudio"}) != MidiOk || !engine->pulseOutput())
        return nullptr;
    return engine;
}

quint32 noteOn(int key) { return packShortMessage(0x90, quint8(key), 100); }
quint32 noteOff(int key) { return packShortMessage(0x80, quint8(key)); }

// A question of one high reed organ note of `lengthMs` (one level for as long as it is held, its
// period about a ms: what is heard of it each ms steps no further), dropped while the long buffer
// still holds it as the next question starts (a speaker pressed while it sounded, the press
// acting at its end): whether the synthesizer is done with it (the output back on its short
// buffer) or it still sounds there (a long ring-out, or a question stopped, its notes ended as
// the port ends them).
struct LongBufferCase {
    const char* what;
    int lengthMs;
    bool ringsOut;   // the next one comes once it has rung out in the synthesizer
};
const LongBufferCase kLongBufferCases[] = {{"rung out in the synthesizer", 2500, true},
                                           {"still sounding there", 8000, false}};

// What was heard from frame `from` on, ms by ms: where the sound is first loud, and its level
// once it has settled.
struct HeardLevels {
    std::vector<int> levels;
    size_t start = 0;
    int level = 0;
    HeardLevels(const std::vector<int>& heard, size_t from) : levels(levelsEachMs(heard, from)) {
        start = first(0, [](int v) { return v >= 2000; });
        if (start + 300 < levels.size())
            level = *std::max_element(levels.begin() + long(start) + 50, levels.begin() + long(start) + 250);
    }
    // The first ms from `at` on whose level is so.
    size_t first(size_t at, const std::function<bool(int)>& is) const {
        while (at < levels.size() && !is(levels[at])) ++at;
        return at;
    }
};

// The question's sound, heard from frame `from` on, ends in a fade of a few tens of ms, not in a
// step (a click) down to what rings on after it (its reverb, under a quarter of it); nothing of
// it comes back after the fade, and the next question, whose note comes 100 ms after its start,
// is heard just after, not a long buffer later.
void judgeFadeOut(const std::vector<int>& heard, size_t from, int lengthMs) {
    // In ms from the first sound: its level, and where it falls below half of it.
    const HeardLevels heardLevels(heard, from);
    const std::vector<int>& levels = heardLevels.levels;
    const auto first = [&](size_t at, const std::function<bool(int)>& is) { return heardLevels.first(at, is); };
    const size_t start = heardLevels.start;
    ASSERT_LT(start + 300, levels.size());
    const int level = heardLevels.level;
    const size_t half = first(start + 250, [&](int v) { return v < level / 2; });
    ASSERT_LT(half, start + size_t(lengthMs) - 200) << "dropped only after it was heard to its end";
    // Then only the reverb until the next question's note.
    ASSERT_LT(half + 90, levels.size());
    const int after = *std::max_element(levels.begin() + long(half) + 40, levels.begin() + long(half) + 90);
    EXPECT_LT(after, level / 4) << "the dropped sound comes back after its fade";
    // Where it is half way down to that, and where a tenth of the way above it: a fade of 30 ms
    // takes 12 ms from one to the other, a step none.
    const size_t middle = first(start + 250, [&](int v) { return v < after + (level - after) / 2; });
    const size_t low = first(middle, [&](int v) { return v < after + (level - after) / 10; });
    EXPECT_GE(low - middle, 8u) << "half way down to " << after << " to a tenth above it in " << low - middle
                                << " ms (level " << level << ")";
    const size_t nextNote = first(half + 90, [&](int v) { return v >= level / 2; });
    EXPECT_LE(nextNote - half, 400u) << "the next question is heard " << nextNote - half << " ms after the fade";
}

// A key held, heard from frame `from` on up to a moment while it is still held (a silence at the
// end of what is judged would read as the last gap), while the next question starts at frame
// `beforeNext`, the output back on its short buffer after a first question whose long buffer held
// silence: it stops on the short buffer, and the long buffer's silence and its fade leave a gap
// before it sounds on after the fade, coming in from silence over a few ms, not at once at its
// level (a click). The first ms of it is below half the level it has 10 ms on, and it is at its
// level 5 ms in.
void judgeFadeIn(const std::vector<int>& h, size_t from, size_t beforeNext) {
    const HeardLevels heardLevels(h, from);
    const std::vector<int>& levels = heardLevels.levels;
    const size_t start = heardLevels.start;
    ASSERT_LT(start + 300, levels.size());
    const int level = heardLevels.level;
    // The last gap heard (the short buffer may run dry on a loaded machine too, and the long one
    // does not).
    size_t gap = levels.size(), back = levels.size();
    for (size_t ms = start, quiet = 0; ms < levels.size(); ++ms) {
        quiet = levels[ms] < level / 20 ? quiet + 1 : 0;
        if (quiet >= 20 && (ms + 1 == levels.size() || levels[ms + 1] >= level / 20)) {
            gap = ms + 1 - quiet;
            back = ms + 1;
        }
    }
    ASSERT_LT(back + 30, levels.size()) << "the key never sounded on after the next question started";
    ASSERT_GE(gap + 5, (beforeNext - from) / 44)
        << "no silence before the key sounded on: the long buffer was not faded out";
    // Its first sample above a whisper of its level, and the loudest of its first ms, of the
    // ms from 5 ms on and of those 10 to 20 ms on.
    size_t at = from + (back - 1) * 44;
    while (at < h.size() && h[at] < level / 50) ++at;
    ASSERT_LT(at + 20 * 44, h.size());
    const auto loudest = [&](int fromMs, int toMs) {
        return *std::max_element(h.begin() + long(at) + fromMs * 44, h.begin() + long(at) + toMs * 44);
    };
    const int firstMs = loudest(0, 1), fiveMs = loudest(5, 10), later = loudest(10, 20);
    EXPECT_LT(firstMs, later / 2) << "it comes back at " << firstMs << " in its first ms, at " << later
                                  << " 10 ms on: a step from silence";
    EXPECT_GT(fiveMs, later * 7 / 10) << "5 ms in it is at " << fiveMs << ", 10 ms on at " << later;
}

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override {
        const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
        pactl_ = QStandardPaths::findExecutable("pactl");
        if (pulseaudio.isEmpty() || pactl_.isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
            GTEST_SKIP() << "pulseaudio, pactl or parec is not installed";
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkdir("pulse");
        QFile::setPermissions(dir_.filePath("pulse"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        socket_ = dir_.filePath("pulse/native");
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", dir_.filePath("pulse"));
        env.insert("XDG_RUNTIME_DIR", dir_.filePath("pulse"));
        server_.setProcessEnvironment(env);
        server_.start(pulseaudio, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "-F", "/dev/null",
                                   "--load=module-null-sink sink_name=silent",
                                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_});
        ASSERT_TRUE(server_.waitForStarted(60000));
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(socket_).exists(); }, 60000)) << "the server did not start";
        // The sink's monitor is recorded, as by whoever listens: a null sink that nobody
        // listens to mixes up to two seconds ahead while nothing plays, and holds the next
        // sound up that long.
        listener_.start(QStandardPaths::findExecutable("parec"),
                        {"--server=unix:" + socket_, "-d", "silent.monitor", "--raw", "--latency-msec=5"});
        ASSERT_TRUE(listener_.waitForStarted(60000));
        previous_ = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", ("unix:" + socket_).toLocal8Bit());
    }
    void TearDown() override {
        if (server_.state() == QProcess::NotRunning) return;
        if (previous_.isEmpty()) qunsetenv("PULSE_SERVER");
        else qputenv("PULSE_SERVER", previous_);
        listener_.kill();
        listener_.waitForFinished(5000);
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
    }

    // The playback streams that play now (not paused), by the fill of their buffer in ms.
    std::vector<double> streams() {
        QProcess p;
        p.start(pactl_, {"--server=unix:" + socket_, "list", "sink-inputs"});
        if (!p.waitForFinished(60000)) return {};
        std::vector<double> out;
        static const QRegularExpression buffer("Buffer Latency: (\\d+) usec");
        for (const QString& input : QString::fromUtf8(p.readAllStandardOutput()).split("Sink Input #")) {
            const auto m = buffer.match(input);
            if (m.hasMatch() && input.contains("Corked: no")) out.push_back(m.captured(1).toDouble() / 1000);
        }
        return out;
    }
    // Polls `done` every 50 ms for at most `ms`.
    static bool waitUntil(const std::function<bool()>& done, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    // What the sink has played so far, as its monitor gives it (parec's raw form: 16-bit
    // stereo at 44.1 kHz), one loudest channel value a frame. Once an engine's output is released
    // its streams are gone and the sink plays silence, read for as long as the release and the
    // engine's end take (tens of ms on some runs): a test judges a copy taken while it still played.
    const std::vector<int>& heard() {
        listener_.waitForReadyRead(50);
        heardBytes_ += listener_.readAllStandardOutput();
        const auto* samples = reinterpret_cast<const qint16*>(heardBytes_.constData());
        for (size_t f = heard_.size(); 4 * (f + 1) <= size_t(heardBytes_.size()); ++f)
            heard_.push_back(std::max(std::abs(int(samples[2 * f])), std::abs(int(samples[2 * f + 1]))));
        return heard_;
    }
    // Something louder than a whisper has been heard from frame `from` on, `ms` ago or more.
    bool loudFor(size_t from, int ms) {
        const std::vector<int>& h = heard();
        const auto loud = std::find_if(h.begin() + long(std::min(from, h.size())), h.end(), [](int v) { return v >= 2000; });
        return loud != h.end() && h.end() - loud >= long(ms) * 44;
    }
    // Where sounds begin, in ms of the sink's own clock from frame `from` on: a frame louder
    // than a whisper at least 300 ms after the last beginning.
    std::vector<double> onsetsMs(size_t from) {
        const std::vector<int>& h = heard();
        std::vector<double> out;
        for (size_t f = from; f < h.size(); ++f)
            if (h[f] >= 2000 && (out.empty() || f / 44.1 - out.back() >= 300)) out.push_back(f / 44.1);
        return out;
    }

    // An engine whose output renders four seconds ahead on its long buffer (the server leaves
    // the stream about half the delay asked), on a loaded machine too.
    static std::unique_ptr<FluidSynthEngine> longBufferEngine() { return engineWithLongBuffer(8000); }

    // On a busy machine the synthesizer and the sound server may be woken late (as root too):
    // the output runs dry, and what the sink plays shows the machine, not the code. The test sees
    // only how late its own process is woken, which on such a machine is late as well: a test
    // that judges the samples to the ms does an attempt again in which that came late, a few
    // times at most, and where none came in time it says so and skips. The fade is judged on
    // every machine by FakeSoundServer's tests; these check that a real server plays it the same.
    static constexpr int kAttempts = 5;
    static constexpr long kLateUs = 8000;
    static std::string neverInTime(long lateUs) {
        return "this test's own 1 ms sleeps woke up to " + std::to_string(lateUs / 1000) + " ms late in each of " +
               std::to_string(kAttempts) +
               " attempts: the sound server may have been woken as late, and what the sink played cannot be judged "
               "(FakeSoundServer's tests judge the fade)";
    }
    // How late this process is woken while it lives: the most a sleep of 1 ms overslept.
    class Lateness {
    public:
        Lateness()
            : watch_([this] {
                  while (!stop_) {
                      const auto before = std::chrono::steady_clock::now();
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      const long late = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - before)
                                                 .count()) -
                                        1000;
                      if (late > worst_) worst_ = late;
                  }
              }) {}
        ~Lateness() {
            stop_ = true;
            watch_.join();
        }
        long worstUs() const { return worst_; }

    private:
        std::atomic<bool> stop_{false};
        std::atomic<long> worst_{0};
        std::thread watch_;
    };

    QTemporaryDir dir_;
    QProcess server_, listener_;
    QByteArray heardBytes_;
    std::vector<int> heard_;
    QString pactl_, socket_;
    QByteArray previous_;
};

// A note, silence, a question, a click: live notes play on a short buffer (a tap is heard within
// 20 ms); once nothing has sounded for a while the output pauses (an idle program costs
// nothing) and the next sound plays at once; timed messages play on a long buffer (a busy
// machine cannot starve a question), and live notes after them on the short one again.
TEST_F(SoundServer, TheBufferFollowsWhatSounds) {
    FluidSynthEngine::Options o;
    o.pulse.idleMs = 300;
    FluidSynthEngine engine(o);
    ASSERT_TRUE(engine.isReady());
    ASSERT_EQ(engine.acquireOutput({"pulseaudio"}), MidiOk);
    auto click = [&] {
        engine.send(packShortMessage(0x99, 75, 127));
        engine.send(packShortMessage(0x89, 75));
    };
    // The synth's clock moves: what is sent is played, not held up.
    auto moving = [&] {
        const qint64 at = engine.synthMs();
        return waitUntil([&] { return engine.synthMs() > at + 100; }, 60000);
    };
    auto longest = [&] {
        const auto s = streams();
        return s.empty() ? -1.0 : *std::max_element(s.begin(), s.end());
    };
    engine.send(packShortMessage(0x90, 60, 100));
    ASSERT_TRUE(waitUntil([&] { return !streams().empty(); }, 60000));
    EXPECT_LE(longest(), 20.0) << "the live buffer";
    // (A null sink holds a stream that has only just come up to two seconds.)
    EXPECT_TRUE(waitUntil([&] { return engine.synthMs() > 100; }, 60000));
    engine.send(packShortMessage(0x80, 60));
    EXPECT_TRUE(waitUntil([&] { return streams().empty(); }, 60000)) << "the output plays on in silence";

    // Six notes from now.
    auto question = [] {
        std::vector<TimedMessage> notes;
        const qint64 now = Clock::instance().nowMs();
        for (int i = 0; i < 6; ++i) {
            notes.push_back({now + 250 * i, packShortMessage(0x90, quint8(60 + i), 100)});
            notes.push_back({now + 250 * i + 240, packShortMessage(0x80, quint8(60 + i))});
        }
        return notes;
    };
    const int source = engine.newSource();
    engine.schedule(source, question());
    // A second ahead: a busy machine may hold the synthesizer's thread up that long.
    EXPECT_TRUE(waitUntil([&] { return longest() >= 900.0; }, 60000)) << "a short buffer for a question";
    EXPECT_TRUE(moving()) << "the question is held up";
    EXPECT_TRUE(waitUntil([&] { return longest() <= 20.0; }, 60000)) << "no short buffer after the question";
    click();
    EXPECT_TRUE(moving());

    // Stopped: what was rendered ahead goes at once, and live notes are not held up behind it.
    engine.schedule(source, question());
    PulseOutput* out = engine.pulseOutput();
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->scheduledBuffer());
    engine.unschedule(source);
    EXPECT_FALSE(out->scheduledBuffer()) << "the question's rendered sound plays on after its stop";
    engine.releaseOutput();
}

// The last notes of a question ring out on the long buffer, with it: left at their note-off,
// their releases would go to the short one and be heard a long buffer early. A live note after
// them is heard at once all the same.
TEST_F(SoundServer, AQuestionRingsOutOnItsOwnBufferUntilALiveNote) {
    FluidSynthEngine engine;
    ASSERT_TRUE(engine.isReady());
    ASSERT_EQ(engine.acquireOutput({"pulseaudio"}), MidiOk);
    PulseOutput* out = engine.pulseOutput();
    ASSERT_TRUE(out);
    const qint64 now = Clock::instance().nowMs();
    // An organ note that sounds on past the question's last message.
    engine.send(packShortMessage(0xC0, 19));
    const int source = engine.newSource();
    engine.schedule(source, {{now, packShortMessage(0x90, 60, 100)}, {now + 200, packShortMessage(0xB0, 7, 100)}});
    EXPECT_TRUE(out->scheduledBuffer());
    ASSERT_TRUE(waitUntil([&] { return !engine.hasScheduled(source); }, 60000));
    const qint64 rendered = engine.synthMs();
    ASSERT_TRUE(waitUntil([&] { return engine.synthMs() > rendered + 200; }, 60000));
    EXPECT_TRUE(out->scheduledBuffer()) << "left before its ring-out";
    engine.send(packShortMessage(0x90, 64, 100));
    EXPECT_FALSE(out->scheduledBuffer()) << "a live note waits behind the long buffer";
    engine.silence();
    engine.releaseOutput();
}

// A count-in on a fresh output: a server may hold a newly started stream up until what it had
// mixed ahead has played (an idle null sink does, for a second and more), and a click sent
// meanwhile waits, then sounds at once with the next. Once readyLiveNotes' wait has returned,
// clicks sent a second apart are heard a second apart. (The margin is for a loaded machine;
// held up, the first two come together.)
TEST_F(SoundServer, ClicksSentOnceLiveNotesAreReadyAreHeardAsFarApartAsSent) {
    FluidSynthEngine engine;
    ASSERT_TRUE(engine.isReady());
    ASSERT_EQ(engine.acquireOutput({"pulseaudio"}), MidiOk);
    const quint32 on = packShortMessage(0x99, 75, 127), off = packShortMessage(0x89, 75);
    engine.prepare({0xC9, on});
    const size_t from = heard().size();
    const std::function<bool(int)> ready = engine.readyLiveNotes();
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready(60000));
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point start = SteadyClock::now();
    std::vector<double> sent;
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(1000 * i));
        sent.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        engine.send(on);
        engine.send(off);
    }
    std::vector<double> onsets;
    // Where they were heard and how long the sink played: clicks that came together, or a sink
    // (or its monitor) that stopped.
    const auto heardAt = [&] {
        std::string out = std::to_string(onsets.size()) + " heard, at";
        for (double ms : onsets) out += " " + std::to_string(qRound(ms - from / 44.1));
        return out + " ms of the " + std::to_string((heard().size() - from) / 44) + " ms the sink played";
    };
    EXPECT_TRUE(waitUntil([&] { return (onsets = onsetsMs(from)).size() >= 3; }, 60000)) << heardAt();
    for (size_t i = 1; i < std::min<size_t>(3, onsets.size()); ++i)
        EXPECT_NEAR(onsets[i] - onsets[i - 1], sent[i] - sent[i - 1], 150) << "click " << i;
    engine.releaseOutput();
}

// What the long buffer holds fades out when the next question starts (judgeFadeOut), on the
// sink's own samples; the waits for the moments asked for are bounds only against a hang.
TEST_F(SoundServer, WhatTheLongBufferHoldsFadesOutWhenTheNextQuestionStarts) {
    for (const LongBufferCase& c : kLongBufferCases) {
        SCOPED_TRACE(c.what);
        size_t from = 0;
        long late = 0;
        std::vector<int> played;
        for (int attempt = 1;; ++attempt) {
            // The question is dropped long before its end is heard, even once it has rung out
            // in the synthesizer.
            const std::unique_ptr<FluidSynthEngine> engine = longBufferEngine();
            ASSERT_TRUE(engine);
            PulseOutput* out = engine->pulseOutput();
            engine->send(packShortMessage(0xC0, 20));   // a reed organ
            const int source = engine->newSource();
            from = heard().size();
            const Lateness lateness;
            const qint64 now = Clock::instance().nowMs();
            engine->schedule(source, {{now, noteOn(84)}, {now + c.lengthMs, noteOff(84)}});
            // (Every wait listens on, so that what is heard keeps up with the sink.)
            ASSERT_TRUE(waitUntil([&] { return loudFor(from, 300); }, 60000)) << "the question is not heard";
            if (c.ringsOut) {
                ASSERT_TRUE(waitUntil(
                    [&] {
                        heard();
                        return !out->scheduledBuffer();
                    },
                    60000));
            }
            // The next question, as the port plays it: the last one dropped, its notes ended.
            engine->unschedule(source);
            if (!c.ringsOut) engine->send(noteOff(84));
            const qint64 next = Clock::instance().nowMs();
            engine->schedule(source, {{next + 100, noteOn(67)}, {next + 600, noteOff(67)}});
            const size_t atCut = heard().size();
            ASSERT_TRUE(waitUntil([&] { return heard().size() >= atCut + 1000 * 44; }, 60000));
            played = heard();
            late = lateness.worstUs();
            engine->silence();
            engine->releaseOutput();
            if (late <= kLateUs) break;
            if (attempt == kAttempts) GTEST_SKIP() << neverInTime(late);
        }
        judgeFadeOut(played, from, c.lengthMs);
    }
}

// What sounds on after a fade comes in from silence (judgeFadeIn), on the sink's own samples;
// the waits are bounds only against a hang.
TEST_F(SoundServer, WhatSoundsOnAfterAFadeComesInFromSilence) {
    size_t from = 0, beforeNext = 0;
    long late = 0;
    std::vector<int> played;   // up to a moment while the key is held
    for (int attempt = 1;; ++attempt) {
        // The long buffer still holds the first question's silence when the next one starts.
        const std::unique_ptr<FluidSynthEngine> engine = longBufferEngine();
        ASSERT_TRUE(engine);
        PulseOutput* out = engine->pulseOutput();
        const int source = engine->newSource();
        // A question of one silent message: rendered at once, and the output goes back to the
        // short buffer while the long one plays out what it holds.
        engine->schedule(source, {{Clock::instance().nowMs(), packShortMessage(0xC0, 20)}});   // a reed organ
        ASSERT_TRUE(waitUntil(
            [&] {
                heard();
                return !out->scheduledBuffer();
            },
            60000));
        // A high key held (a period is well under a ms), heard at its level.
        from = heard().size();
        const Lateness lateness;
        engine->send(noteOn(93));
        ASSERT_TRUE(waitUntil([&] { return loudFor(from, 300); }, 60000)) << "the key is not heard";
        // The next question: the long buffer fades out from a little after what is heard, and
        // the key sounds on after the fade.
        beforeNext = heard().size();
        engine->schedule(source, {{Clock::instance().nowMs() + 1000, packShortMessage(0xB0, 7, 100)}});
        EXPECT_TRUE(out->scheduledBuffer());
        ASSERT_TRUE(waitUntil([&] { return heard().size() >= beforeNext + 1000 * 44; }, 60000));
        played = heard();
        engine->send(noteOff(93));
        late = lateness.worstUs();
        engine->silence();
        engine->releaseOutput();
        if (late <= kLateUs) break;
        if (attempt == kAttempts) GTEST_SKIP() << neverInTime(late);
    }
    judgeFadeIn(played, from, beforeNext);
}

// An output that cannot be had gives back everything it made on the way, whichever step fails:
// main loops, contexts and streams made through the library are all released again.
TEST_F(SoundServer, AnOutputThatFailsToOpenReleasesWhatItMade) {
    FluidSynthEngine engine;
    ASSERT_TRUE(engine.hasSynth());
    struct Case {
        PulseFaults::Call failing;
        int passing;
        int made;   // main loops, contexts and streams made before the failure
        const char* what;
    };
    const Case cases[] = {
        {PulseFaults::Nothing, 0, 4, "opened and closed"},
        {PulseFaults::MainloopNew, 0, 0, "no main loop"},
        {PulseFaults::ContextNew, 0, 1, "no context"},
        {PulseFaults::ContextConnect, 0, 2, "the context does not connect"},
        {PulseFaults::MainloopStart, 0, 2, "the main loop does not start"},
        {PulseFaults::StreamNew, 0, 2, "no first stream"},
        {PulseFaults::StreamNew, 1, 3, "no second stream"},
        {PulseFaults::StreamConnect, 0, 3, "the first stream does not connect"},
        {PulseFaults::StreamConnect, 1, 4, "the second stream does not connect"},
    };
    for (const Case& c : cases) {
        PulseFaults faults;
        faults.failing = c.failing;
        faults.passing = c.passing;
        setPulseFaults(&faults);
        std::unique_ptr<PulseOutput> out = PulseOutput::open(engine.synth(), engine.sampleRate(), [] { return false; });
        EXPECT_EQ(out != nullptr, c.failing == PulseFaults::Nothing) << c.what;
        out.reset();
        setPulseFaults(nullptr);
        EXPECT_EQ(faults.made.load(), c.made) << c.what;
        EXPECT_EQ(faults.released.load(), faults.made.load()) << c.what;
    }
}

// The fade of the long buffer on a server in the test's hand (FakePulseServer): the output's own
// code renders, fades and writes as it does for a real server, and the sink plays only when the
// test says so, on a virtual clock that moves with it. What it plays is the same on a busy
// machine as on a quiet one, so these judge the fade everywhere, with the same judgements as
// the real server's tests above.
class FakeSoundServer : public ::testing::Test {
protected:
    // Four seconds ahead on its long buffer, as SoundServer's engine is on a real server (which
    // leaves the stream half the delay asked; this one the whole).
    static std::unique_ptr<FluidSynthEngine> longBufferEngine() { return engineWithLongBuffer(4000); }
    // Plays on, 10 ms at a time, until `done` (at most `ms`).
    bool playUntil(const std::function<bool()>& done, int ms) {
        for (int played = 0; !done() && played < ms; played += 10) server_.play(10);
        return done();
    }

    VirtualClock clock_;
    ClockOverride clockInUse_{&clock_};
    FakePulseServer server_{44100, &clock_};
};

TEST_F(FakeSoundServer, WhatTheLongBufferHoldsFadesOutWhenTheNextQuestionStarts) {
    for (const LongBufferCase& c : kLongBufferCases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<FluidSynthEngine> engine = longBufferEngine();
        ASSERT_TRUE(engine);
        PulseOutput* out = engine->pulseOutput();
        engine->send(packShortMessage(0xC0, 20));   // a reed organ
        const int source = engine->newSource();
        const size_t from = server_.heard().size();
        const qint64 now = clock_.nowMs();
        engine->schedule(source, {{now, noteOn(84)}, {now + c.lengthMs, noteOff(84)}});
        server_.play(300);
        // The synthesizer, four seconds ahead, is done with the short one long before its end is
        // heard.
        if (c.ringsOut) {
            ASSERT_TRUE(playUntil([&] { return !out->scheduledBuffer(); }, 4000));
        }
        ASSERT_EQ(out->scheduledBuffer(), !c.ringsOut) << "the question's buffer";
        // The next question, as the port plays it: the last one dropped, its notes ended.
        engine->unschedule(source);
        if (!c.ringsOut) engine->send(noteOff(84));
        const qint64 next = clock_.nowMs();
        engine->schedule(source, {{next + 100, noteOn(67)}, {next + 600, noteOff(67)}});
        server_.play(1000);
        judgeFadeOut(server_.heard(), from, c.lengthMs);
    }
}

TEST_F(FakeSoundServer, WhatSoundsOnAfterAFadeComesInFromSilence) {
    const std::unique_ptr<FluidSynthEngine> engine = longBufferEngine();
    ASSERT_TRUE(engine);
    PulseOutput* out = engine->pulseOutput();
    const int source = engine->newSource();
    // A question of one silent message; the output goes back to the short buffer while the long
    // one plays out the silence it holds.
    engine->schedule(source, {{clock_.nowMs(), packShortMessage(0xC0, 20)}});   // a reed organ
    ASSERT_TRUE(playUntil([&] { return !out->scheduledBuffer(); }, 4000));
    const size_t from = server_.heard().size();
    engine->send(noteOn(93));
    server_.play(300);
    const size_t beforeNext = server_.heard().size();
    engine->schedule(source, {{clock_.nowMs() + 1000, packShortMessage(0xB0, 7, 100)}});
    EXPECT_TRUE(out->scheduledBuffer());
    server_.play(1000);
    judgeFadeIn(server_.heard(), from, beforeNext);
}

} // namespace
