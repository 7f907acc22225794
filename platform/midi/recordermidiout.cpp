/*
 * Records what the program does with MIDI outputs in one log, shared by the device list and every
 * connection it opens, and keeps that log ordered by time so scheduled messages sit among
 * immediate ones at their due times. open() checks the device id and any failure set for it, logs
 * the attempt and hands out a connection numbered in opening order. Each connection logs its
 * messages, loads sounds on first use, and removes only its own pending scheduled entries on
 * cancel or close. heard() reorders the message entries by when each sounds, which differs from
 * timeMs only while a connection's live sound is held up.
 */
#include "recordermidiout.h"

#include "platform/clock.h"

#include <algorithm>
#include <set>

namespace platform {

struct RecorderMidiDevices::State {
    QStringList outputs;
    std::map<int, qint32> openResults;
    std::vector<MidiLogEntry> log;
    int open = 0;
    int connections = 0;
    int soundLoadMs = 0;
    int liveHoldMs = 0;
    std::set<int> sounds{0};   // loaded: a program, or 128 + the program of the drum kit
    // Each channel's current program, all 0 at start, so a first note needs sound 0 (or 128 on
    // channel 9), and sound 0 is already in `sounds`.
    int programs[16] = {};

    // The sound `message` needs (it may set `program` first), or -1 for none.
    static int soundOf(quint32 message, int* program) {
        // A program change records d1 for its channel and returns the sound it selects, so that
        // sound loads early. A note-on with velocity 0 and every other status need nothing.
        // Example: 0x7F2A99 is status 0x90, channel 9, velocity 0x7F; with programs[9] at 0 it
        // needs sound 128.
        const int status = int(message & 0xF0), channel = int(message & 0x0F);
        const int d1 = int((message >> 8) & 0x7F), d2 = int((message >> 16) & 0x7F);
        if (status == 0xC0) program[channel] = d1;
        else if (status != 0x90 || d2 == 0) return -1;
        return (channel == 9 ? 128 : 0) + program[channel];
    }
    void load(int sound) {
        // Only a sound's first use sleeps soundLoadMs on the clock; later uses return at once.
        if (sound < 0 || sounds.count(sound)) return;
        if (soundLoadMs > 0) Clock::instance().sleepMs(soundLoadMs);
        sounds.insert(sound);
    }

    void add(MidiLogEntry e) {
        // upper_bound places the entry after every entry of equal time, which keeps arrival order
        // for ties; an entry due later lands inside the log, not at its end.
        auto at = std::upper_bound(log.begin(), log.end(), e.timeMs,
                                   [](qint64 t, const MidiLogEntry& l) { return t < l.timeMs; });
        log.insert(at, e);
    }
    void add(MidiLogEntry::Kind kind, int device, int connection, quint32 message, qint32 result) {
        MidiLogEntry e;
        e.kind = kind;
        e.timeMs = Clock::instance().nowMs();
        e.deviceId = device;
        e.message = message;
        e.result = result;
        e.connection = connection;
        e.heardMs = e.timeMs;
        add(e);
    }
    bool isPending(const MidiLogEntry& e, int connection, qint64 now) const {
        return e.scheduled && e.connection == connection && e.timeMs > now;
    }
};

namespace {
class RecorderMidiOut : public MidiOut {
public:
    // state_ is declared before connection_, so it is already set when the shared counter is read;
    // numbers start at 1 and are never reused.
    RecorderMidiOut(std::shared_ptr<RecorderMidiDevices::State> state, int device)
        : state_(std::move(state)), device_(device), connection_(++state_->connections) {}
    ~RecorderMidiOut() override { close(); }

    qint32 shortMessage(quint32 message) override {
        if (!open_) return MidiInvalidHandle;
        // The load, and any sleep, comes before the entry's time is read, so the message is
        // stamped after the load delay.
        state_->load(RecorderMidiDevices::State::soundOf(message, state_->programs));
        MidiLogEntry e;
        e.kind = MidiLogEntry::Message;
        e.timeMs = Clock::instance().nowMs();
        e.deviceId = device_;
        e.message = message;
        e.connection = connection_;
        // With liveHoldMs 1500 and a first message at 1000, the taken time is 2500: a message at
        // 1200 is heard at 2500, and one at 3000 at 3000. startLive() returns -1 when nothing is
        // held up, so heardMs equals timeMs.
        e.heardMs = std::max(e.timeMs, startLive());
        state_->add(e);
        return MidiOk;
    }
    std::function<bool(int)> readyLiveNotes() override {
        if (!open_ || state_->liveHoldMs <= 0) return {};
        const qint64 taken = startLive();
        // The lambda captures only the taken time, so it can outlive the connection. It sleeps at
        // most `ms` (a negative `ms` counts as 0) and returns whether the clock has reached that
        // time, so a caller can wait in short steps.
        return [taken](int ms) {
            Clock& clock = Clock::instance();
            const qint64 left = taken - clock.nowMs();
            if (left > 0) clock.sleepMs(int(std::min<qint64>(left, std::max(0, ms))));
            return clock.nowMs() >= taken;
        };
    }
    void prepare(const std::vector<TimedMessage>& messages) override {
        if (!open_) return;
        // A copy of the programs, so program changes in the batch choose which sounds load without
        // changing the channel state that shortMessage() reads.
        int programs[16];
        std::copy(std::begin(state_->programs), std::end(state_->programs), programs);
        for (const TimedMessage& m : messages) state_->load(RecorderMidiDevices::State::soundOf(m.message, programs));
    }
    void sendAt(const std::vector<TimedMessage>& messages) override {
        if (!open_) return;
        for (const TimedMessage& m : messages) {
            MidiLogEntry e;
            e.kind = MidiLogEntry::Message;
            e.timeMs = m.timeMs;
            e.deviceId = device_;
            e.message = m.message;
            e.connection = connection_;
            e.scheduled = true;
            // Scheduled entries are heard at their due time, whatever the live hold.
            e.heardMs = e.timeMs;
            state_->add(e);
        }
    }
    std::vector<TimedMessage> cancelScheduled() override {
        std::vector<TimedMessage> dropped;
        const qint64 now = Clock::instance().nowMs();
        auto& log = state_->log;
        auto keep = std::remove_if(log.begin(), log.end(), [&](const MidiLogEntry& e) {
            // Each removed entry's time and message are collected as the predicate runs.
            if (!state_->isPending(e, connection_, now)) return false;
            dropped.push_back({e.timeMs, e.message});
            return true;
        });
        log.erase(keep, log.end());
        return dropped;
    }
    bool hasScheduled() const override {
        const qint64 now = Clock::instance().nowMs();
        return std::any_of(state_->log.begin(), state_->log.end(),
                           [&](const MidiLogEntry& e) { return state_->isPending(e, connection_, now); });
    }
    qint32 close() override {
        if (!open_) return MidiInvalidHandle;
        // Pending scheduled entries leave the log before the Close entry is added. A second close
        // returns MidiInvalidHandle and logs nothing, so the destructor's call adds no second
        // Close.
        cancelScheduled();
        open_ = false;
        --state_->open;
        state_->add(MidiLogEntry::Close, device_, connection_, 0, MidiOk);
        return MidiOk;
    }
    bool isOpen() const override { return open_; }

private:
    // The live stream starts (once a connection, while streams are held up) and is taken
    // liveHoldMs later: returns when (-1: not held up).
    qint64 startLive() {
        // Set once, on first use, and never reset, so only a connection's first live start is
        // held.
        if (liveTakenMs_ < 0 && state_->liveHoldMs > 0) liveTakenMs_ = Clock::instance().nowMs() + state_->liveHoldMs;
        return liveTakenMs_;
    }

    std::shared_ptr<RecorderMidiDevices::State> state_;
    int device_;
    int connection_;
    bool open_ = true;
    qint64 liveTakenMs_ = -1;   // not started (or not held up)
};
} // namespace

RecorderMidiDevices::RecorderMidiDevices(const QStringList& outputs) : state_(std::make_shared<State>()) {
    state_->outputs = outputs;
}

RecorderMidiDevices::~RecorderMidiDevices() = default;

QStringList RecorderMidiDevices::outputDevices() { return state_->outputs; }

std::unique_ptr<MidiOut> RecorderMidiDevices::open(int deviceId, qint32* result) {
    qint32 rc = MidiOk;
    // Ids below Mapper or past the listed outputs fail with MidiBadDeviceId before any failure set
    // for the device is looked up. Every attempt is logged, failed ones included, with connection
    // 0.
    if (deviceId < Mapper || deviceId >= state_->outputs.size()) rc = MidiBadDeviceId;
    else if (auto it = state_->openResults.find(deviceId); it != state_->openResults.end()) rc = it->second;
    state_->add(MidiLogEntry::Open, deviceId, 0, 0, rc);
    if (result) *result = rc;
    if (rc != MidiOk) return nullptr;
    ++state_->open;
    return std::make_unique<RecorderMidiOut>(state_, deviceId);
}

void RecorderMidiDevices::setOutputs(const QStringList& outputs) { state_->outputs = outputs; }

void RecorderMidiDevices::setOpenResult(int deviceId, qint32 result) {
    // MidiOk is stored as no entry, so an open of that device succeeds again.
    if (result == MidiOk) state_->openResults.erase(deviceId);
    else state_->openResults[deviceId] = result;
}

void RecorderMidiDevices::setSoundLoadMs(int ms) { state_->soundLoadMs = ms; }

void RecorderMidiDevices::setLiveHoldMs(int ms) { state_->liveHoldMs = ms; }

const std::vector<MidiLogEntry>& RecorderMidiDevices::log() const { return state_->log; }

std::vector<TimedMessage> RecorderMidiDevices::messages() const {
    std::vector<TimedMessage> out;
    for (const MidiLogEntry& e : state_->log)
        if (e.kind == MidiLogEntry::Message) out.push_back({e.timeMs, e.message});
    return out;
}

std::vector<TimedMessage> RecorderMidiDevices::heard() const {
    std::vector<MidiLogEntry> sounded;
    for (const MidiLogEntry& e : state_->log)
        if (e.kind == MidiLogEntry::Message) sounded.push_back(e);
    // stable_sort keeps log order among equal heard times, so messages released together at the
    // taken time stay in the order they were sent.
    std::stable_sort(sounded.begin(), sounded.end(),
                     [](const MidiLogEntry& a, const MidiLogEntry& b) { return a.heardMs < b.heardMs; });
    std::vector<TimedMessage> out;
    for (const MidiLogEntry& e : sounded) out.push_back({e.heardMs, e.message});
    return out;
}

int RecorderMidiDevices::openConnections() const { return state_->open; }

// Only the log is cleared: loaded sounds, programs, the connection counter and any live start stay
// as they were.
void RecorderMidiDevices::clearLog() { state_->log.clear(); }

} // namespace platform
