/*
 * Connects the program's shared FluidSynth engine as a MidiOut. open first claims the engine, then
 * acquires its audio output, and only once both succeed builds the connection, which takes a
 * sequencer source id from the engine. While open_ is set, sends, preparation and scheduling go
 * straight to the engine. close clears open_ once, unschedules this source, silences the synth,
 * then gives back the output and the claim in the reverse order of open.
 */
#include "fluidsynthmidiout.h"

namespace platform {

std::unique_ptr<MidiOut> FluidSynthMidiOut::open(const std::shared_ptr<FluidSynthEngine>& engine,
                                                 const QStringList& audioDrivers, qint32* result) {
    qint32 rc = MidiOk;
    std::unique_ptr<MidiOut> out;
    if (!engine || !engine->hasSynth()) {
        rc = MidiNoDriver;
    } else if (!engine->claim()) {
        rc = MidiAllocated;
    } else if (engine->acquireOutput(audioDrivers) == MidiOk) {
        out.reset(new FluidSynthMidiOut(engine));
    } else {
        // The claim is given back when no audio output opens, so a later open can try again
        // instead of failing with MidiAllocated.
        engine->release();
        rc = MidiNoDriver;
    }
    // result may be null. On failure `out` is still empty, so the caller gets nullptr.
    if (result) *result = rc;
    return out;
}

FluidSynthMidiOut::FluidSynthMidiOut(std::shared_ptr<FluidSynthEngine> engine)
    : engine_(std::move(engine)), source_(engine_->newSource()) {}

FluidSynthMidiOut::~FluidSynthMidiOut() { close(); }

qint32 FluidSynthMidiOut::shortMessage(quint32 message) {
    if (!open_) return MidiInvalidHandle;
    engine_->send(message);
    return MidiOk;
}

void FluidSynthMidiOut::prepare(const std::vector<TimedMessage>& messages) {
    if (!open_) return;
    std::vector<quint32> plain;
    for (const TimedMessage& m : messages) plain.push_back(m.message);
    engine_->prepare(plain);
}

std::function<bool(int)> FluidSynthMidiOut::readyLiveNotes() {
    if (!open_) return {};
    return engine_->readyLiveNotes();
}

void FluidSynthMidiOut::sendAt(const std::vector<TimedMessage>& messages) {
    if (open_) engine_->schedule(source_, messages);
}

std::vector<TimedMessage> FluidSynthMidiOut::cancelScheduled() { return engine_->unschedule(source_); }

bool FluidSynthMidiOut::hasScheduled() const { return open_ && engine_->hasScheduled(source_); }

qint32 FluidSynthMidiOut::close() {
    // The exchange lets the teardown run once only, even when the destructor calls close after an
    // explicit close.
    if (!open_.exchange(false)) return MidiInvalidHandle;
    engine_->unschedule(source_);
    engine_->silence();   // notes left on must not sound when the mapper opens again
    engine_->releaseOutput();
    engine_->release();
    return MidiOk;
}

} // namespace platform
