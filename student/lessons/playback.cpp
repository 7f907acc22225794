/*
 * Plays a lesson item's question when its speaker button is clicked. cmdSpeaker_Click looks up the
 * lesson's play limit and its row in the lesson table. It captures the row's play function into
 * the port's timeline, plays that timeline while pumping events under an InputHold, and then
 * counts the play. The play functions read the item tables in ctx.state.items and the metre
 * elements in ctx.arrays.tmMeter, and the timed ones share pulseOf, accentVelocity and
 * waitDuration, so each bar's first note is accented and no single wait is longer than a beat.
 * QuestionSounding is set while the timeline sounds, so a second click during it returns at once.
 */
#include "playback.h"

#include "inputhold.h"
#include "lessontable.h"
#include "musicmath.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "student/sound/midiport.h"
#include "student/sound/questionplayers.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace lessons {
namespace {

// One row per lesson: how many plays an item gets while an exercise runs, the message shown past
// that, and whether the count goes to the current item rather than the clicked speaker's.
struct PlayLimit {
    int limit;
    const char* message;
    bool currentItem;   // lessons 1 and 3 play the current item whatever speaker was pressed
};

// Lesson 1 maps to kLimits[0] and lesson 7 to kLimits[6], whose limit is 0; any other lesson, 0
// included, yields nullptr, which cmdSpeaker_Click treats as nothing to play.
const PlayLimit* playLimit(int lesson) {
    static const PlayLimit kLimits[7] = {
        {3, "Interval played 3 times already.", true}, {3, "Melody played 3 times already.", false},
        {2, "Chord played 2 times already.", true},    {3, "Melody played 3 times already.", false},
        {3, "Cadence played 3 time already.", false},  {3, "Melody played 3 times already.", false},
        {0, "", false},
    };
    return lesson >= 1 && lesson <= 7 ? &kLimits[lesson - 1] : nullptr;
}

// Keeps an item index inside the play-count and item tables: -1 becomes 0, and kSize becomes kSize
// - 1.
int tableIndex(int i) { return std::clamp(i, 0, ItemTables::kSize - 1); }

// Beat and bar of a metre element: a beat of 1500 ms in compound metres, else 1000.
struct Pulse {
    int beat = 1000;
    int bar = 0;
};
// With Pulses 4 the beat is 1500 ms, and if the metre has 2 beats per bar the bar is 3000 ms; with
// Pulses 2 and 3 beats per bar it is 1000 and 3000.
Pulse pulseOf(QObject* metre) {
    Pulse p;
    const int pulses = getInt(metre, "Pulses");
    p.beat = pulses > 3 ? 1500 : 1000;
    p.bar = p.beat * GetBeatsPerBar(metre);
    return p;
}

} // namespace

// With a 3000 ms bar, notes starting at 0 and 3000 get 127 and one at 1500 gets `weak`; the first
// guard keeps a zero bar from reaching the modulo.
qint16 accentVelocity(qint32 elapsedMs, qint32 barMs, qint16 weak) {
    if (barMs <= 0) return weak;
    return elapsedMs % barMs == 0 ? qint16(127) : weak;
}

// A 2500 ms note with a 1000 ms beat waits 1000, 1000, then 500, and a 2000 ms note ends with a
// wait of 0. A note no longer than a beat, or a beat of 0 or less, is a single wait.
void waitDuration(sound::MidiPort& port, int durationMs, int beatMs) {
    if (durationMs <= beatMs || beatMs <= 0) {
        port.Wait(durationMs);
        return;
    }
    int rest = durationMs;
    while (rest >= beatMs) {
        port.Wait(beatMs);
        rest -= beatMs;
    }
    port.Wait(rest);
}

// The index is unused: the current item is played, the item lesson 1 counts. Each tone sounds 1000
// ms, one after the other.
void playInterval(LessonContext& ctx, sound::MidiPort& port, int) {
    const ItemTables& t = ctx.state.items;
    const int k = tableIndex(ctx.state.CurrentItem);
    const qint16 tonic = t.ItemTonic[size_t(k)];
    const qint16 upper = qint16(tonic + t.ItemInterval[size_t(k)]);
    // Rising: the tonic first; falling: the upper tone first.
    const qint16 first = t.ItemAbove(k) ? tonic : upper;
    const qint16 second = t.ItemAbove(k) ? upper : tonic;
    for (qint16 note : {first, second}) {
        port.StartNote(note);
        port.Wait(1000);
        port.StopNote(note);
    }
}

// The doubled-top flag reaches the major and minor triads as -1 (on) or 0. Kinds 3, 4 and 6 are
// played without the inversion, and a kind outside 1..8 plays nothing.
void playChord(LessonContext& ctx, sound::MidiPort& port, int) {
    const ItemTables& t = ctx.state.items;
    const int k = tableIndex(ctx.state.CurrentItem);
    const qint16 root = t.ItemTonic[size_t(k)];
    const qint16 v = t.ItemInversion[size_t(k)];
    const qint16 doubled = t.DoubleTopNote ? -1 : 0;
    switch (t.ItemChordKind[size_t(k)]) {
    case 1: sound::PlayMajorTriad(port, root, v, doubled); break;
    case 2: sound::PlayMinorTriad(port, root, v, doubled); break;
    case 3: sound::PlayDiminishedTriad(port, root); break;
    case 4: sound::PlayAugmentedTriad(port, root); break;
    case 5: sound::PlayDominantSeventh(port, root, v); break;
    case 6: sound::PlayDiminishedSeventh(port, root); break;
    case 7: sound::PlayMajorSeventh(port, root, v); break;
    case 8: sound::PlayMinorSeventh(port, root, v); break;
    default: break;
    }
}

// The metre is the clicked item's, but the tonic is always item 1's, and NoteTable pitches are
// offsets from it. The key-setting arpeggio comes only before the item's first counted play.
void playMelody(LessonContext& ctx, sound::MidiPort& port, int index) {
    const ItemTables& t = ctx.state.items;
    const Pulse p = pulseOf(ctx.arrays.tmMeter[index]);
    const qint16 tonic = t.ItemTonic[1];
    if (ctx.state.ItemPlayCount[size_t(tableIndex(index))] == 0) sound::PlayTonicArpeggio(port, tonic);
    qint32 elapsed = 0;
    for (const TimedNote& n : t.NoteTable) {
        port.MidiVelocity = accentVelocity(elapsed, p.bar, 75);
        const qint16 note = qint16(n.pitch + tonic);
        port.StartNote(note);
        // A click marks every note that starts on a beat.
        if (elapsed % p.beat == 0) sound::Metronome(port);
        // elapsed moves on before the wait, so the next pass judges its accent and click from that
        // note's own start.
        elapsed += n.ms;
        waitDuration(port, n.ms, p.beat);
        port.StopNote(note);
    }
}

void playRhythm(LessonContext& ctx, sound::MidiPort& port, int index) {
    const ItemTables& t = ctx.state.items;
    const Pulse p = pulseOf(ctx.arrays.tmMeter[index]);
    // A bar of clicks first (the exercise's metre).
    for (int c = GetBeatsPerBar(ctx.arrays.tmMeter[1]); c > 0; --c) {
        sound::Metronome(port);
        port.Wait(p.beat);
    }
    qint32 elapsed = 0;
    for (const TimedNote& n : t.NoteTable) {
        port.MidiVelocity = accentVelocity(elapsed, p.bar, 75);
        // Each note is sent on the percussion channel, and the channel goes back to 0 after every
        // note, so the port never stays on percussion past a note.
        port.SetChannel(sound::MidiPort::PercussionChannel);
        const qint16 key = qint16(n.pitch - 2);
        port.StartNote(key);
        elapsed += n.ms;
        waitDuration(port, n.ms, p.beat);
        port.StopNote(key);
        port.SetChannel(0);
    }
}

// k is clamped to 0..8 for the item tables, while tmMeter is indexed with the index as given.
void playCadence(LessonContext& ctx, sound::MidiPort& port, int index) {
    const ItemTables& t = ctx.state.items;
    const int k = std::clamp(index, 0, 8);
    const Pulse p = pulseOf(ctx.arrays.tmMeter[index]);
    const qint16 tonic = t.ItemTonic[size_t(k)];
    // The reference triad is in root position and comes only before the first counted play, with
    // 100 ms before it and 1000 ms after.
    if (ctx.state.ItemPlayCount[size_t(tableIndex(index))] == 0) {
        port.Wait(100);
        sound::PlayMajorTriad(port, tonic, 0, 0);
        port.Wait(1000);
    }
    const std::vector<TimedNote>& notes = t.ItemNoteTable[size_t(k)];
    const int n = int(notes.size());
    qint32 elapsed = 0;
    for (int j = 1; j <= n; ++j) {
        const TimedNote& m = notes[size_t(j - 1)];
        const qint16 note = qint16(m.pitch + tonic);
        port.MidiVelocity = accentVelocity(elapsed, p.bar, 75);
        // The cadence's two chords carry its last two notes on top.
        const int chord = j == n ? 2 : j == n - 1 ? 1 : 0;
        const qint16 position = chord ? t.ItemCadencePositions[size_t(k)][size_t(chord)] : 0;
        const qint16 kind = chord ? t.ItemCadenceKinds[size_t(k)][size_t(chord)] : 0;
        if (chord) sound::PlayStartChord(port, note, position, kind, 0);
        else port.StartNote(note);
        elapsed += m.ms;
        waitDuration(port, m.ms, p.beat);
        if (chord) sound::PlayStopChord(port, note, position, kind, 0);
        else port.StopNote(note);
    }
}

// No reference triad and no clicks come first; weak notes sound at 60 rather than 75 against the
// 127 bar accents.
void playTimeSignature(LessonContext& ctx, sound::MidiPort& port, int index) {
    const ItemTables& t = ctx.state.items;
    const int k = std::clamp(index, 0, 8);
    const Pulse p = pulseOf(ctx.arrays.tmMeter[index]);
    const qint16 tonic = t.ItemTonic[size_t(k)];
    qint32 elapsed = 0;
    for (const TimedNote& m : t.ItemNoteTable[size_t(k)]) {
        port.MidiVelocity = accentVelocity(elapsed, p.bar, 60);
        const qint16 note = qint16(m.pitch + tonic);
        port.StartNote(note);
        elapsed += m.ms;
        waitDuration(port, m.ms, p.beat);
        port.StopNote(note);
    }
}

void cmdSpeaker_Click(LessonContext& ctx, int index) {
    ExerciseState& s = ctx.state;
    if (s.QuestionSounding) return;
    const int lesson = s.CurrentLesson;
    const PlayLimit* limit = playLimit(lesson);
    const LessonEntry* row = ctx.table ? &ctx.table->row(lesson) : nullptr;
    // Both lookups must succeed and the row must have a play function; otherwise the wait cursor
    // is set and restored at once, and nothing is counted.
    if (!limit || !row || !row->play) {
        // Nothing to play (the rhythm-playing lesson, the lesson list).
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        return;
    }
    // Lessons whose limit has currentItem count CurrentItem, the others the clicked index; an
    // index outside the table returns without playing or counting.
    const int k = limit->currentItem ? s.CurrentItem : index;
    if (k < 0 || k >= ItemTables::kSize) return;
    // The limit binds only while an exercise runs. Once an item has had `limit` counted plays, the
    // message shows and nothing sounds.
    if (s.ExerciseRunning && s.ItemPlayCount[size_t(k)] >= limit->limit) {
        platform::Dialogs::instance().messageBox(QString::fromLatin1(limit->message), platform::Exclamation,
                                                 QStringLiteral("Sorry!"), ctx.window.owner());
        return;
    }
    if (sound::MidiPort* port = ctx.port) {
        // Inside the capture the play function only builds the timeline. The sound starts with
        // playTimeline, which returns its end on the clock's millisecond scale.
        port->beginCapture();
        row->play(ctx, *port, index);
        const sound::Timeline question = port->endCapture();
        s.QuestionSounding = true;
        {
            // The hold is scoped so that input held on the lesson's windows is let go before
            // QuestionSounding is cleared.
            InputHold hold(ctx.window.owner());
            platform::Clock& clock = platform::Clock::instance();
            const qint64 end = port->playTimeline(question);
            // The windows go on painting and the timers run; input waits for the end.
            while (port->timelinePlaying()) {
                const qint64 left = end - clock.nowMs();
                // Each sleep is 1 to 20 ms: 350 ms left gives 20, and a moment past the end gives
                // 1 until the port reports it has stopped.
                clock.sleepPumping(int(std::clamp<qint64>(left, 1, 20)));
            }
        }
        s.QuestionSounding = false;
    }
    // The count goes up after the sound has ended, and also when there is no port.
    s.ItemPlayCount[size_t(k)] = qint16(s.ItemPlayCount[size_t(k)] + 1);
}

} // namespace lessons
