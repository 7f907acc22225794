#pragma once
// Where the notes the program writes into a bar stand: the rhythm lesson 7 shows and what the
// piano and the drum pad write in lessons 2 and 4. Notes are written one after another, each
// where the notes already in the bar leave room for it:
// - by its place in the bar, the bar's room shared out in proportion to time;
// - but never nearer the note before it than their ink allows (a flag or dots that stand out
//   to the right of the head before, an accidental to the left of the head after, set clear
//   of the leger lines of both), with a clear gap of paper between;
// - and, while the bar has room, never so far on that the rest of the bar, were it all
//   sixteenths, could not stand before the bar line.
// Where a bar has no room left for the note clear of the one before and of its closing bar
// line, the bar grows: its staff and the staff's lines widen, and the staves, bar lines and
// notes after it in its row move on, so the notes already written stay where the student saw
// them.
// The ink comes from the note control itself, drawn with the template note's font and
// offsets, and the bar lines' strokes from the bar-line control: a font or size change moves
// the room with the glyphs. All places are the element's left in twips.
#include "student/lessons/loadedflags.h"
#include "student/lessons/notationarrays.h"

#include <QFont>
#include <optional>

namespace lessons {

// Room kept at the start of the first bar for the time signature (lesson 7 writes it there)
// or the key signature the student writes (lesson 2): either ends some 40 pixels in.
inline constexpr double kFirstBarReserve = 900;
// Clear columns, at least, between two notes' ink and between a note and a bar line.
inline constexpr int kClearGap = 3;

// A note or rest as its neighbours see it.
struct SpacedNote {
    qint32 onset = 0;      // ticks from the bar's start
    qint32 ticks = 2048;   // its length
    bool rest = false;
    int value = 2;         // Note: 0 whole .. 4 sixteenth
    int accidental = 0;    // AccidentalName before the head, 0 none
    bool dots = false;
    // Its flag shows: a short note with no beam yet. Whether a later note beams with it is
    // the spacing's to judge.
    bool unbeamed = false;
    // The leger lines drawn with it (LegerLines): its accidental stands clear of them, and
    // an accidental after it clear of their ends.
    int legerLines = 0;
};

// How the lessons' notes are drawn: the template note's font and offsets.
struct NoteFace {
    QFont font;   // the music font the controls create when none is given
    int noteLeft = 15;
    int accidentalOffset = 0;
    int stemLength = -10;
    NoteFace();
};
// The face of `note` (the NoteSymbol template).
NoteFace noteFaceOf(const QObject* note);

// The columns a note like `n` inks, from its element's left edge, whichever way its stem
// turns; `flag`: its flag shows. Its leger lines, which the next head may meet, apart.
struct NoteInk {
    int left = 0, right = -1;
    int legerRight = -1;   // the last column of its leger lines (-1: none)
};
NoteInk noteInk(const NoteFace& face, const SpacedNote& n, bool flag);

// The bar a note is written into: its staff element's left and width, whether it is the
// first bar, its length and its beat in ticks, the kind of its closing bar line.
struct BarRoom {
    double staffLeft = 0, staffWidth = 0;
    bool firstBar = false;
    qint32 barTicks = 8192, beatTicks = 2048;
    int closingType = 0;   // BarLineType
    NoteFace face;
};

// Where `next` stands in `bar`, after `previous` standing at `previousLeft` (nothing: the bar
// holds no note yet), and by how much (twips) the bar must grow to hold it there.
struct SpacedPlace {
    double left = 0;
    double widen = 0;
};
SpacedPlace spacedPlace(const BarRoom& bar, const std::optional<std::pair<double, SpacedNote>>& previous,
                        const SpacedNote& next);

// The same for the bar on staff element `staff`, after the last note or rest already written
// there (loaded NoteSymbol elements whose Tag names the staff), with the face of the template
// note and the bar's own closing bar line. Where the bar must grow, it does (widenBar).
double spacedLeftOnStaff(NotationArrays& a, const LoadedFlags& loaded, int staff, const BarRoom& bar,
                         const SpacedNote& next);

// Staff `staff` made `by` twips wider, its lines drawn as much longer; the staves after it in
// its row of five, the bar lines from its own closing one on, and the notes written on those
// staves move on by as much.
void widenBar(NotationArrays& a, const LoadedFlags& loaded, int staff, double by);

} // namespace lessons
