// Where the written notes of a bar stand, as places in twips: the bar's opening, a bar of
// sixteenths with the bar line kept clear, room for an accidental and for a flag.
#include "student/lessons/notespacing.h"

#include "music/barline/barline.h"
#include "music/font/musicfont.h"
#include "music/note/note.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <climits>

#include <cmath>

namespace lessons {
namespace {

SpacedNote note(qint32 onset, qint32 ticks, int value) {
    SpacedNote n;
    n.onset = onset;
    n.ticks = ticks;
    n.value = value;
    n.unbeamed = true;
    return n;
}

// A bar of the given note values (ticks, Note value, accidental), written one after another
// with a beam over each beat's short notes as it completes: each note's left. The bar grows
// where the spacing asks it to.
std::vector<double> writeBar(BarRoom& bar, const std::vector<std::tuple<qint32, int, int>>& values) {
    std::vector<double> lefts;
    std::optional<std::pair<double, SpacedNote>> previous;
    qint32 onset = 0;
    for (const auto& [ticks, value, accidental] : values) {
        SpacedNote n = note(onset, ticks, value);
        n.accidental = accidental;
        const SpacedPlace place = spacedPlace(bar, previous, n);
        bar.staffWidth += place.widen;
        lefts.push_back(place.left);
        // A short note that completes a beat it shares is beamed.
        if ((onset + ticks) % bar.beatTicks == 0 && onset % bar.beatTicks != 0) n.unbeamed = false;
        previous = std::make_pair(lefts.back(), n);
        onset += ticks;
    }
    return lefts;
}

double firstLeft(const BarRoom& bar, const SpacedNote& n) { return spacedPlace(bar, {}, n).left; }

int px(double twips) { return int(std::floor(twips / 15)); }

// Three-four, a later bar and the first: the staves of the rhythm lessons (2600 twips, and
// the first bar 1200 wider).
BarRoom barOf(double left, double width, bool firstBar, qint32 barTicks = 6144, qint32 beatTicks = 2048) {
    BarRoom r;
    r.staffLeft = left;
    r.staffWidth = width;
    r.firstBar = firstBar;
    r.barTicks = barTicks;
    r.beatTicks = beatTicks;
    return r;
}
BarRoom later() { return barOf(4520, 2600, false); }
BarRoom firstBar() { return barOf(720, 3800, true); }

// The ink of a note and of a head before it, in window columns.
int inkLeftAt(double left, const SpacedNote& n) { return px(left) + noteInk(NoteFace(), n, false).left; }
int inkRightAt(double left, const SpacedNote& n, bool flag) { return px(left) + noteInk(NoteFace(), n, flag).right; }
// The first column of the plain bar line that closes `bar`: its element where the lessons stand
// it before the staff's end, its stroke 2 columns in.
int closingStroke(const BarRoom& bar) { return px(bar.staffLeft + bar.staffWidth - music::kBarLineBeforeStaffEnd) + 2; }

TEST(NoteSpacing, ABarOpensTenPixelsAfterItsBarLineOrAfterTheRoomForTheSignatures) {
    const SpacedNote quarter = note(0, 2048, 2);
    EXPECT_EQ(inkLeftAt(firstLeft(later(), quarter), quarter), px(4520 - music::kBarLineBeforeStaffEnd) + 2 + 10);
    EXPECT_EQ(inkLeftAt(firstLeft(firstBar(), quarter), quarter),
              px(720 + kFirstBarReserve - music::kBarLineBeforeStaffEnd) + 2 + 10);
    // The second part of a tie, at the start of the next bar, stands where the bar opens.
    EXPECT_EQ(firstLeft(later(), note(0, 1024, 3)), firstLeft(later(), quarter));
    // An accidental on the first note stays clear of the bar line before it.
    SpacedNote sharp = quarter;
    sharp.accidental = 1;
    EXPECT_GE(inkLeftAt(firstLeft(later(), sharp), sharp) - (px(4520 - music::kBarLineBeforeStaffEnd) + 2) - 1, kClearGap);
}

// Sixteenths filling a bar, as a student taps them: heads a clear gap apart and clear of the
// closing bar line. A bar with the room keeps its width; a narrower one grows only as far as
// they need, and only once it is short of room.
TEST(NoteSpacing, SixteenthsFillingABarStandAClearGapApart) {
    const SpacedNote sixteenth = note(0, 512, 4);
    struct Case { BarRoom bar; int count; bool grows; } cases[] = {
        {later(), 12, true},                          // three-four or six-eight: 173 pixels
        {firstBar(), 12, false},                      // the first bar, 20 pixels wider
        {barOf(4520, 2000, false, 4096, 2048), 8, false},   // two-four
        {barOf(4520, 3400, false, 8192, 2048), 16, true},   // four-four
    };
    for (Case c : cases) {
        const double width = c.bar.staffWidth;
        const auto lefts = writeBar(c.bar, std::vector<std::tuple<qint32, int, int>>(size_t(c.count), {512, 4, 0}));
        for (size_t i = 1; i < lefts.size(); ++i)
            EXPECT_GE(inkLeftAt(lefts[i], sixteenth) - inkRightAt(lefts[i - 1], sixteenth, false) - 1, kClearGap)
                << c.count << " sixteenths, note " << i;
        EXPECT_GE(closingStroke(c.bar) - inkRightAt(lefts.back(), sixteenth, false) - 1, kClearGap) << c.count;
        EXPECT_EQ(c.bar.staffWidth > width, c.grows) << c.count;
        // Grown no further than the heads need.
        if (c.grows) {
            EXPECT_LE(closingStroke(c.bar) - inkRightAt(lefts.back(), sixteenth, false) - 1, kClearGap + 1) << c.count;
        }
    }
    // The first notes of a bar stand where time puts them, as before the bar ran short.
    BarRoom bar = later();
    const auto few = writeBar(bar, std::vector<std::tuple<qint32, int, int>>(3, {512, 4, 0}));
    EXPECT_EQ(bar.staffWidth, later().staffWidth);
    EXPECT_EQ(few[0], firstLeft(later(), sixteenth));
}

TEST(NoteSpacing, RoomForWhatStandsBesideTheHeads) {
    // Eighth, sixteenth and a sixteenth with a sharp: the sharp stands a clear gap from the
    // head before.
    BarRoom bar = later();
    const auto sharp = writeBar(bar, {{1024, 3, 0}, {512, 4, 0}, {512, 4, 1}, {2048, 2, 0}, {2048, 2, 0}});
    SpacedNote withSharp = note(1536, 512, 4);
    withSharp.accidental = 1;
    EXPECT_GE(inkLeftAt(sharp[2], withSharp) - inkRightAt(sharp[1], note(1024, 512, 4), false) - 1, kClearGap);
    // A lone eighth on the beat keeps its flag clear of the quarter that follows.
    bar = later();
    const auto alone = writeBar(bar, {{2048, 2, 0}, {1024, 3, 0}, {2048, 2, 0}});
    EXPECT_GE(inkLeftAt(alone[2], note(3072, 2048, 2)) - inkRightAt(alone[1], note(2048, 1024, 3), true) - 1, kClearGap);
    // Twelve sixteenths, each with a flat: the bar grows to hold them, a clear gap apart.
    bar = later();
    const auto flats = writeBar(bar, std::vector<std::tuple<qint32, int, int>>(12, {512, 4, 2}));
    SpacedNote flat = note(0, 512, 4);
    flat.accidental = 2;
    for (size_t i = 1; i < flats.size(); ++i)
        EXPECT_GE(inkLeftAt(flats[i], flat) - inkRightAt(flats[i - 1], flat, false) - 1, kClearGap) << i;
    EXPECT_GE(closingStroke(bar) - inkRightAt(flats.back(), flat, false) - 1, kClearGap);
}

// Leger lines: a sharp on one stands further left, clear of its ends, and an accidental after
// a note with one stands clear of its end, where a plain head after it may meet it.
TEST(NoteSpacing, AccidentalsStandClearOfLegerLines) {
    const NoteFace face;
    SpacedNote sharp = note(0, 512, 4);
    sharp.accidental = 1;
    SpacedNote onLeger = sharp;
    onLeger.legerLines = 1;
    EXPECT_LT(noteInk(face, onLeger, false).left, noteInk(face, sharp, false).left);
    EXPECT_EQ(noteInk(face, sharp, false).legerRight, -1);

    SpacedNote c4 = note(0, 512, 4);
    c4.legerLines = 1;
    const NoteInk c4Ink = noteInk(face, c4, false);
    ASSERT_GT(c4Ink.legerRight, c4Ink.right);
    const double c4Left = firstLeft(later(), c4);
    const auto after = [&](SpacedNote n) {
        n.onset = 512;
        return spacedPlace(later(), std::make_pair(c4Left, c4), n).left;
    };
    SpacedNote dSharp = sharp, d = note(0, 512, 4);
    EXPECT_GE(inkLeftAt(after(dSharp), dSharp) - (px(c4Left) + c4Ink.legerRight) - 1, kClearGap);
    EXPECT_LT(after(d), after(dSharp));
}

// The room the spacing gives a note is the ink the note control draws, whatever is beside
// its head: every inked column of a rendered note lies inside it, and it is no wider than
// the glyphs' boxes make it.
TEST(NoteSpacing, ARoomIsTheInkTheNoteControlDraws) {
    const NoteFace face;
    ASSERT_TRUE(music::ensureMusicFont());
    struct Case { int value; bool rest; int accidental; bool dots; bool flag; int legers = 0; } cases[] = {
        {2, false, 0, false, false}, {4, false, 0, false, true}, {3, false, 0, true, true}, {2, false, 1, false, false},
        {2, false, 2, false, false}, {0, false, 0, true, false}, {1, true, 0, false, false}, {3, true, 0, true, false},
        {2, false, 1, false, false, 1}, {4, false, 2, false, true, 2},
    };
    for (const Case& c : cases) {
        SpacedNote n = note(0, 2048, c.value);
        n.rest = c.rest;
        n.accidental = c.accidental;
        n.dots = c.dots;
        n.legerLines = c.legers;
        const NoteInk ink = noteInk(face, n, c.flag);
        for (int stem : {-1, 0}) {
            music::Note drawn;
            drawn.resize(80, 160);
            drawn.setFont_(face.font);
            drawn.setNoteTop(60);
            drawn.setNoteLeft(face.noteLeft);
            drawn.setAccidentalOffset(face.accidentalOffset);
            drawn.setNote(c.value);
            drawn.setRest(c.rest);
            drawn.setAccidentalName(c.accidental);
            drawn.setDotsNumberOf(c.dots);
            drawn.setHideFlags(!c.flag);
            drawn.setStemDirection(stem);
            drawn.setLegerLines(c.legers);
            QImage img = drawn.grab().toImage();
            // The leger lines, which the room leaves out, painted over.
            if (c.legers) {
                QPainter erase(&img);
                erase.setPen(Qt::white);
                for (const music::NoteDrawOp& op : drawn.drawOps(drawn.rect()))
                    if (op.kind == music::NoteDrawOp::Line && op.y == op.y2) erase.drawLine(op.x, op.y, op.x2 - 1, op.y);
            }
            int first = INT_MAX, last = INT_MIN;
            for (int x = 0; x < img.width(); ++x)
                for (int y = 0; y < img.height(); ++y)
                    if (qGray(img.pixel(x, y)) < 160) first = qMin(first, x), last = qMax(last, x);
            SCOPED_TRACE(QString("value %1 rest %2 accidental %3 dots %4 flag %5 stem %6 leger lines %7")
                             .arg(c.value).arg(c.rest).arg(c.accidental).arg(c.dots).arg(c.flag).arg(stem)
                             .arg(c.legers).toStdString());
            ASSERT_LE(first, last);
            EXPECT_GE(first, ink.left);
            EXPECT_LE(last, ink.right);
            EXPECT_LE(first - ink.left, 2);
        }
        EXPECT_LE(ink.right - ink.left, 40);
    }
}

} // namespace
} // namespace lessons
