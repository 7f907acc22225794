/*
 * MidiPort keeps one MIDI output open on the chosen device and sends every note through send(),
 * which hands the packed short message to the device or, while a capture runs, appends it to the
 * captured timeline at the current cursor. noteOn and noteOff keep, per key, the channels of
 * note-ons not yet stopped, so a note-off reaches the channel its note-on used. The public members
 * take the recursive mutex and then call the private helpers, which expect it to be held. Closing
 * stops a playing timeline first, so its unmatched notes get note-offs while the device is still
 * open.
 */
#include "midiport.h"

#include "platform/clock.h"
#include "platform/dialogs.h"

#include <algorithm>
#include <map>

namespace sound {
namespace {
// A MIDI data byte is 7 bits, so keys and velocities must lie in 0..127.
bool isDataByte(int v) { return v >= 0 && v <= 127; }
bool isChannel(int c) { return c >= 0 && c <= 15; }
using Lock = std::lock_guard<std::recursive_mutex>;
} // namespace

const QString MidiPort::ProgramTitle = QStringLiteral("Tonvale");

MidiPort::MidiPort(platform::MidiDevices* devices) : devices_(devices) {}

MidiPort::~MidiPort() { CloseMIDI(); }

platform::MidiDevices& MidiPort::devices() const {
    // A null devices_ means the platform singleton, looked up again on each call rather than
    // stored.
    return devices_ ? *devices_ : platform::MidiDevices::instance();
}

void MidiPort::load() {
    buildDeviceMenu();
    // Choosing item 0 opens the device before the note defaults below are set, and shows the
    // message box if the open fails.
    mnuDevice_Click(0);
    MidiChannel = 0;
    MidiNoteOffset = 60;
    MidiVelocity = 127;
}

void MidiPort::buildDeviceMenu() { menu_.build(devices().outputDevices()); }

void MidiPort::mnuDevice_Click(int index) {
    // An index outside the menu leaves the checks, the device id and the open output as they were.
    if (!menu_.contains(index)) return;
    // Unchecks the item of the previously chosen device id, found through its menu index.
    menu_.setChecked(DeviceMenu::indexOf(deviceId_), false);
    menu_.setChecked(index, true);
    deviceId_ = DeviceMenu::deviceIdOf(index);
    // Its return code is dropped; only the code of the open decides whether the message box
    // appears.
    CloseMIDI();
    const qint32 rc = OpenMIDI();
    if (rc != platform::MidiOk)
        platform::Dialogs::instance().messageBox("Couldn't open midi out, rc = " + QString::number(rc),
                                                 platform::OkOnly, ProgramTitle);
}

qint32 MidiPort::OpenMIDI() {
    Lock lock(mutex_);
    // A second open without a close would otherwise leave the first connection holding
    // its device until the program ends.
    if (out_) closeLocked();
    qint32 rc = platform::MidiError;
    out_ = devices().open(deviceId_, &rc);
    // A null output reported as MidiOk is turned into MidiError, so MidiOk always comes with an
    // open output.
    if (!out_ && rc == platform::MidiOk) rc = platform::MidiError;
    // The new connection starts with nothing sounding, so no later note-off looks for a channel
    // from the old device.
    forgetSounding();
    return rc;
}

qint32 MidiPort::CloseMIDI() {
    Lock lock(mutex_);
    return closeLocked();
}

qint32 MidiPort::closeLocked() {
    stopTimelineLocked();  // its note-offs still reach the device
    // Without an output this returns MidiInvalidHandle, but only after any timeline has been
    // stopped.
    if (!out_) return platform::MidiInvalidHandle;
    const qint32 rc = out_->close();
    out_.reset();
    forgetSounding();
    return rc;
}

void MidiPort::send(quint32 message) {
    if (capturing_) {
        // The message gets the cursor's current time: after Wait(500) and Wait(250) in the
        // capture, it is stored at 750.
        captured_.messages.push_back({captured_.lengthMs, message});
        return;
    }
    // Notes sent while nothing is open are lost, as on a device that failed to open.
    if (out_) out_->shortMessage(message);
}

bool MidiPort::noteOn(int key, int channel) {
    // Velocity is checked here as well, so a wrong MidiVelocity sends nothing and records nothing.
    // Example: channel 9, key 60 gives status 0x99.
    if (!isDataByte(key) || !isChannel(channel) || !isDataByte(MidiVelocity)) return false;
    send(platform::packShortMessage(quint8(0x90 + channel), quint8(key), quint8(MidiVelocity)));
    // The channel is recorded even when no output is open and send drops the message, so the
    // matching note-off still finds it.
    sounding_[size_t(key)].push_back(qint8(channel));
    return true;
}

// The note-off goes to `preferred` when a note-on of the key sounds there, else to the channel
// of the key's latest note-on still sounding, else to `preferred`.
void MidiPort::noteOff(int key, int preferred) {
    if (!isDataByte(key)) return;
    std::vector<qint8>& channels = sounding_[size_t(key)];
    int channel = preferred;
    // Searches from the newest entry for the preferred channel. Example: channels [0, 9] with
    // preferred 3 finds nothing, so the latest entry 9 is taken and removed, and the note-off goes
    // to channel 9.
    auto it = std::find(channels.rbegin(), channels.rend(), qint8(preferred));
    if (it == channels.rend() && !channels.empty()) it = channels.rbegin();
    if (it != channels.rend()) {
        channel = *it;
        // std::next(it).base() is the forward iterator to the same element that the reverse
        // iterator `it` points at.
        channels.erase(std::next(it).base());
    }
    // When nothing sounds, the preferred channel is used as given, and nothing is sent if it lies
    // outside 0..15.
    if (!isChannel(channel)) return;
    // The note-off carries velocity 0 in status 0x80 plus the channel.
    send(platform::packShortMessage(quint8(0x80 + channel), quint8(key), 0));
}

void MidiPort::forgetSounding() {
    for (auto& channels : sounding_) channels.clear();
    // The saved live table is cleared too, so endCapture cannot restore notes that sounded on a
    // closed connection.
    for (auto& channels : liveSounding_) channels.clear();
}

void MidiPort::StartNote(qint16 note) {
    Lock lock(mutex_);
    // The key is offset plus note: 60 + 7 gives 67, while note -61 gives -1 and nothing is sent.
    const int key = int(MidiNoteOffset) + int(note);
    if (!isDataByte(key) || !isChannel(MidiChannel) || !isDataByte(MidiVelocity)) return;
    if (MidiChannel == PercussionChannel) send(0xC9);  // program 0 (the standard kit)
    noteOn(key, MidiChannel);
}

void MidiPort::StopNote(qint16 note) {
    Lock lock(mutex_);
    noteOff(int(MidiNoteOffset) + int(note), MidiChannel);
}

void MidiPort::StartChannelNote(qint16 channel, qint16 note) {
    Lock lock(mutex_);
    const int key = int(MidiNoteOffset) + int(note);
    if (!isDataByte(key) || !isChannel(channel) || !isDataByte(MidiVelocity)) return;
    if (channel == PercussionChannel) send(0xC9);
    noteOn(key, channel);
}

void MidiPort::StopChannelNote(qint16 channel, qint16 note) {
    Lock lock(mutex_);
    noteOff(int(MidiNoteOffset) + int(note), channel);
}

void MidiPort::PrepareChannelNotes(qint16 channel, const std::vector<qint16>& notes) {
    // The callback is taken under the lock and called after it is released.
    std::function<bool(int)> heard;
    {
        Lock lock(mutex_);
        // With no output open, or a bad channel or velocity, nothing is prepared and nothing
        // waits.
        if (!out_ || !isChannel(channel) || !isDataByte(MidiVelocity)) return;
        std::vector<platform::TimedMessage> messages;
        if (channel == PercussionChannel) messages.push_back({0, 0xC9});
        for (qint16 note : notes) {
            const int key = int(MidiNoteOffset) + int(note);
            if (isDataByte(key))
                messages.push_back({0, platform::packShortMessage(quint8(0x90 + channel), quint8(key), quint8(MidiVelocity))});
        }
        out_->prepare(messages);
        // The device may return an empty function; the check below skips the wait in that case.
        heard = out_->readyLiveNotes();
    }
    // Waited for with the port free: the notes others play meanwhile go out as ever.
    if (heard) heard(LiveSoundWaitMs);
}

void MidiPort::KeyStartNote(qint16 key) {
    if (key == NoKey) return;
    Lock lock(mutex_);
    PianoKeys& keys = pianoKeys();
    // A key already shown pressed gets no second note-on, so its sounding entry is not pushed
    // twice.
    if (!keys.hasKey(key) || keys.value(key) == 1) return;
    keys.setValue(key, 1);
    // For PianoKeyValues' keys 0..36 this gives MIDI keys 48..84; other PianoKeys implementations
    // still pass noteOn's range check.
    noteOn(PianoBaseKey + key, MidiChannel);
}

void MidiPort::KeyStopNote(qint16 key) {
    if (key == NoKey) return;
    Lock lock(mutex_);
    PianoKeys& keys = pianoKeys();
    if (!keys.hasKey(key)) return;
    // A key that is already up still gets its note-off, on MidiChannel when nothing sounds for
    // that key.
    keys.setValue(key, 0);
    noteOff(PianoBaseKey + key, MidiChannel);
}

void MidiPort::setPianoKeys(PianoKeys* keys) { keys_ = keys; }

// ---- timeline ----

void MidiPort::beginCapture() {
    Lock lock(mutex_);
    // The first capture saves the live table, and the capture keeps working on sounding_, which
    // starts as a copy of the live notes.
    if (!capturing_) liveSounding_ = sounding_;
    else sounding_ = liveSounding_;  // the discarded capture's notes never sounded
    capturing_ = true;
    // The cursor restarts at 0 and earlier recordings are dropped.
    captured_ = Timeline();
}

bool MidiPort::isCapturing() const {
    Lock lock(mutex_);
    return capturing_;
}

Timeline MidiPort::endCapture() {
    Lock lock(mutex_);
    if (!capturing_) return Timeline();
    capturing_ = false;
    // Notes started or stopped during the capture never reached the device, so the saved live
    // table comes back.
    sounding_ = liveSounding_;
    Timeline t = std::move(captured_);
    // Leaves captured_ in a known empty state after the move.
    captured_ = Timeline();
    return t;
}

void MidiPort::Wait(int ms) {
    // A non-positive ms does nothing, both while capturing and live.
    if (ms <= 0) return;
    {
        Lock lock(mutex_);
        if (capturing_) {
            captured_.lengthMs += ms;
            return;
        }
    }
    // The sleep runs outside the lock, so other threads can send notes meanwhile.
    platform::Clock::instance().sleepMs(ms);
}

qint64 MidiPort::playTimeline(const Timeline& timeline) {
    Lock lock(mutex_);
    stopTimelineLocked();
    // prepare runs before the clock is read, so the device's loading time does not delay the
    // timeline's first messages.
    if (out_) out_->prepare(timeline.messages);  // a synthesizer loads its sounds before the time starts
    const qint64 start = platform::Clock::instance().nowMs();
    playing_.clear();
    playing_.reserve(timeline.messages.size());
    // Offsets become absolute due times: with start 10000, a message at 500 is due at 10500.
    for (const platform::TimedMessage& m : timeline.messages) playing_.push_back({start + m.timeMs, m.message});
    // A negative length is clamped to 0, so the end is never before the start.
    playingEnd_ = start + std::max<qint64>(0, timeline.lengthMs);
    timelineActive_ = true;
    if (out_) out_->sendAt(playing_);
    return playingEnd_;
}

bool MidiPort::timelinePlaying() const {
    Lock lock(mutex_);
    if (!timelineActive_) return false;
    // The timeline counts as playing until its end time has passed and the device has nothing
    // scheduled.
    return platform::Clock::instance().nowMs() < playingEnd_ || (out_ && out_->hasScheduled());
}

void MidiPort::stopTimeline() {
    Lock lock(mutex_);
    stopTimelineLocked();
}

void MidiPort::stopTimelineLocked() {
    if (!timelineActive_) return;
    timelineActive_ = false;
    // The dropped messages are counted from the end of playing_: with 8 messages and 3 dropped,
    // the first 5 are treated as sent.
    const size_t dropped = out_ ? out_->cancelScheduled().size() : 0;
    const size_t sent = playing_.size() - std::min(dropped, playing_.size());
    // The notes of the timeline still sounding: note-ons minus note-offs per channel and key.
    std::map<std::pair<int, int>, int> on;
    for (size_t i = 0; i < sent; ++i) {
        const quint32 m = playing_[i].message;
        // The status is the high nibble of the first byte, the channel its low nibble, and the key
        // the second byte.
        const int status = int(m & 0xF0), channel = int(m & 0x0F), key = int((m >> 8) & 0x7F);
        // A 0x90 message with velocity 0 counts as a note-off.
        const bool noteOn = status == 0x90 && ((m >> 16) & 0x7F) != 0;
        // Example: key 60 on channel 0 started twice and stopped once leaves a count of 1, so one
        // note-off follows.
        if (noteOn) ++on[{channel, key}];
        else if ((status == 0x80 || status == 0x90) && on[{channel, key}] > 0) --on[{channel, key}];
    }
    playing_.clear();
    if (!out_) return;
    // These note-offs go straight to the device instead of through send, so they are heard even
    // during a capture and leave sounding_ unchanged.
    for (const auto& [note, count] : on)
        for (int i = 0; i < count; ++i)
            out_->shortMessage(platform::packShortMessage(quint8(0x80 + note.first), quint8(note.second), 0));
}

} // namespace sound
