#pragma once
// A stand-in for the machine's MIDI outputs that records what the program does with them:
// opens, closes and every short message, each with the time of platform::Clock (so a
// VirtualClock gives exact times). Scheduled messages (sendAt) are logged at once, stamped with
// their due times, without waiting: the log is kept in time order, so it reads as the wire
// would see it; cancelling drops those whose time the clock has not reached. It lists whatever
// output names it is given, and any device can be made to fail its open, so tests see menus
// of 0, 1 or many devices and failed opens. It can also be made to sound like a synthesizer:
// sounds that take a while to load, and a sound server that holds a new stream up.
#include "platform/midi/fluidengine.h"
#include "platform/midi/midiout.h"

#include <map>
#include <memory>
#include <vector>

namespace platform {

struct MidiLogEntry {
    enum Kind { Open, Close, Message };
    Kind kind = Message;
    qint64 timeMs = 0;
    int deviceId = 0;
    quint32 message = 0;    // Message: the packed short message
    qint32 result = 0;      // Open, Close: the result code given
    int connection = 0;     // Message, Close: which connection, 1, 2, ... in the order opened
    bool scheduled = false; // a message given to sendAt, stamped with its due time
    qint64 heardMs = 0;     // Message: when it sounds (setLiveHoldMs), else timeMs
};

class RecorderMidiDevices : public MidiDevices {
public:
    explicit RecorderMidiDevices(const QStringList& outputs = QStringList());
    ~RecorderMidiDevices() override;

    QStringList outputDevices() override;
    std::unique_ptr<MidiOut> open(int deviceId, qint32* result) override;

    // What outputDevices() lists (devices 0..n-1).
    void setOutputs(const QStringList& outputs);
    // Makes every later open of `deviceId` fail with `result` (MidiOk makes it work again).
    void setOpenResult(int deviceId, qint32 result);
    // Sounds like a synthesizer's: each sound (a channel's program, the drum kit's on channel 9;
    // the piano is there from the start) is loaded at its first use, which takes `ms` on
    // platform::Clock before the message goes out, or by prepare(), which takes as long. 0 (the
    // default): every sound is there at once.
    void setSoundLoadMs(int ms);
    // Sound that reaches a sound server like a synthesizer's, one that holds a newly started
    // stream up until what it had mixed ahead has played: a connection's live sound (messages
    // sent at once, not scheduled) starts with its first such message or readyLiveNotes(), and
    // is taken `ms` later on platform::Clock; a message sent before then sounds only then, at
    // once with every other one sent meanwhile. readyLiveNotes' wait sleeps on the clock until
    // then. Scheduled messages sound at their times. 0 (the default): every message sounds as
    // it goes out, and readyLiveNotes has nothing to wait for.
    void setLiveHoldMs(int ms);

    // Everything that happened, in time order (equal times in the order they came).
    const std::vector<MidiLogEntry>& log() const;
    // Only the short messages that reached an open device, with their times.
    std::vector<TimedMessage> messages() const;
    // The same messages as heard: each at the time it sounds (heardMs), in that order.
    std::vector<TimedMessage> heard() const;
    // Connections open now.
    int openConnections() const;
    void clearLog();

    struct State;
private:
    std::shared_ptr<State> state_;  // shared with the connections, which may outlive this
};

} // namespace platform
