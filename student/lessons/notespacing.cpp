#include "notespacing.h"

#include "music/barline/barline.h"
#include "music/font/musicfont.h"
#include "music/framework/control.h"
#include "music/framework/enums.h"
#include "music/note/note.h"

#include <QFontMetrics>
#include <QtGlobal>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace lessons {
namespace {

constexpr double kPx = 15;            // twips to a pixel
// A bar's first head stands this many columns after the bar line before it (or after the
// room for the signatures).
constexpr int kOpening = 10;
constexpr int kEndRoom = 9;           // pixels kept free at a bar's end, at most
constexpr qint32 kSixteenth = 512;    // the shortest value the lessons write
constexpr int kStaffRow = 5;          // staves stand in rows of five
constexpr int kPlainBarLine = 0;      // BarLineType of a single bar line

bool flagged(const SpacedNote& n) { return !n.rest && n.value >= 3 && n.unbeamed; }

// A short note beside a short note after it in the same beat ends up under one beam with it.
bool beamedTogether(const SpacedNote& before, const SpacedNote& after, qint32 beatTicks) {
    return flagged(before) && !after.rest && after.value >= 3 && beatTicks > 0 && after.onset % beatTicks != 0;
}

// The bar's last note shows its flag when no note of its beat came before it.
bool lastShowsFlag(const SpacedNote& n, qint32 beatTicks) {
    return flagged(n) && (beatTicks <= 0 || n.onset % beatTicks == 0);
}

// Column of a bar line's first stroke, its element standing where a bar line closing a staff
// ending at `staffEnd` stands.
int strokeColumn(double staffEnd, int type, const QFont& font) {
    return int(std::floor((staffEnd - music::kBarLineBeforeStaffEnd) / kPx)) +
           music::barLineInkLeft(type, QFontMetrics(font).maxWidth());
}

} // namespace

NoteFace::NoteFace() {
    music::ensureMusicFont();
    font = music::musicFont(music::kMusicFontPoints);
}

NoteFace noteFaceOf(const QObject* note) {
    NoteFace face;
    if (const auto* n = qobject_cast<const music::Note*>(note)) {
        if (n->hasFont()) face.font = n->Font();
        face.noteLeft = n->NoteLeft();
        face.accidentalOffset = n->AccidentalOffset();
        face.stemLength = n->StemLength();
    }
    return face;
}

NoteInk noteInk(const NoteFace& face, const SpacedNote& n, bool flag) {
    using Key = std::tuple<QString, int, int, int, bool, int, int, bool, bool, int>;
    static std::map<Key, NoteInk> measured;
    const int legers = n.rest ? 0 : qMax(0, n.legerLines);
    const Key key{face.font.key(), face.noteLeft, face.accidentalOffset, face.stemLength, n.rest, n.value,
                  n.accidental, n.dots, flag && !n.rest, legers};
    const auto found = measured.find(key);
    if (found != measured.end()) return found->second;

    music::Note note;
    note.resize(80, 160);
    note.setFont_(face.font);
    note.setNoteTop(60);
    note.setNoteLeft(face.noteLeft);
    note.setAccidentalOffset(face.accidentalOffset);
    note.setStemLength(face.stemLength);
    note.setNote(n.value);
    note.setRest(n.rest ? -1 : 0);
    note.setAccidentalName(n.accidental);
    note.setDotsNumberOf(n.dots ? 1 : 0);
    note.setHideFlags(flag ? 0 : -1);
    note.setLegerLines(legers);
    // The stem may turn either way once the note is beamed, and the dots and leger lines move
    // with the line the head sits on: the room is that of every case.
    NoteInk ink{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    int legerRight = -1;
    for (int stem : {int(music::Up), int(music::Down)})
        for (int onLine : {-1, 0}) {
            note.setStemDirection(stem);
            note.setLineNote(onLine);
            const music::InkColumns c = music::inkColumns(note);
            if (c.left > c.right) continue;
            ink.left = qMin(ink.left, c.left);
            ink.right = qMax(ink.right, c.right);
            // A leger line's end point is not painted.
            for (const music::NoteDrawOp& op : note.drawOps(QRect(QPoint(0, 0), note.size())))
                if (op.kind == music::NoteDrawOp::Line && op.y == op.y2 && op.x != op.x2)
                    legerRight = qMax(legerRight, qMax(op.x, op.x2) - 1);
        }
    if (ink.left > ink.right) ink = NoteInk{face.noteLeft, face.noteLeft};
    ink.legerRight = legers > 0 ? legerRight : -1;
    measured.emplace(key, ink);
    return ink;
}

SpacedPlace spacedPlace(const BarRoom& bar, const std::optional<std::pair<double, SpacedNote>>& previous,
                        const SpacedNote& next) {
    const NoteFace& face = bar.face;
    const SpacedNote plain;
    const NoteInk head = noteInk(face, plain, false);
    const NoteInk ink = noteInk(face, next, false);

    // The bar opens at the bar line before it, or, in the first bar, after the room for the
    // signatures, read as a plain bar line standing there; it closes at its own bar line.
    const double opening = bar.staffLeft + (bar.firstBar ? kFirstBarReserve : 0);
    const int before = strokeColumn(opening, kPlainBarLine, face.font);
    const int after = strokeColumn(bar.staffLeft + bar.staffWidth, bar.closingType, face.font);
    const double first = (before + kOpening - head.left) * kPx;
    // The last place for a note whose ink reaches `right`: clear of the closing bar line.
    const auto lastLeft = [&](int right) { return (after - 1 - kClearGap - right) * kPx; };
    const double lastPlain = lastLeft(head.right);
    // Plain heads side by side with the clear gap between.
    const double pitch = (head.right + 1 + kClearGap - head.left) * kPx;

    const qint32 barTicks = qMax(bar.barTicks, kSixteenth * 2);
    const double sixteenths = barTicks / double(kSixteenth);
    // Time shares out the bar but for a few pixels at its end, where a last short note that
    // follows another may need them for an accidental or the flag before it.
    const double endRoom = qBound(0.0, lastPlain - first - pitch * (sixteenths - 1), kEndRoom * kPx);
    const qint32 onset = qBound(0, next.onset, barTicks - kSixteenth);
    const double ideal = first + qMax(0.0, lastPlain - endRoom - first) * onset / double(barTicks - kSixteenth);

    // The nearest it may stand: clear of the bar line before it, and of the note before it.
    double lo = (before + 1 + kClearGap - ink.left) * kPx;
    if (previous) {
        const SpacedNote& p = previous->second;
        const bool flag = flagged(p) && !beamedTogether(p, next, bar.beatTicks);
        const NoteInk prior = noteInk(face, p, flag);
        // A head may meet the leger lines of the note before; an accidental stands clear of them.
        const int right = next.accidental && !next.rest ? qMax(prior.right, prior.legerRight) : prior.right;
        lo = qMax(lo, previous->first + (right + 1 + kClearGap - ink.left) * kPx);
    }
    // The furthest it may stand: room for the rest of the bar were it all sixteenths, while the
    // bar has that room (never before the bar's opening); and at all events room for one more
    // note, or, for the bar's last note, its own ink clear of the bar line.
    const qint32 remaining = barTicks - next.onset - next.ticks;
    const double reserve = qMax(first, lastPlain - pitch * std::ceil(remaining / double(kSixteenth)));
    const double hard = remaining > 0 ? lastPlain - pitch : lastLeft(noteInk(face, next, lastShowsFlag(next, bar.beatTicks)).right);

    // The clear gaps bound last, so that nothing after them can undo them; where they leave
    // the note past the bar's end, the bar grows.
    SpacedPlace place;
    place.left = qMax(lo, qMin(ideal, reserve));
    if (place.left > hard) place.widen = std::ceil((place.left - hard) / kPx - 1e-9) * kPx;
    return place;
}

void widenBar(NotationArrays& a, const LoadedFlags& loaded, int staff, double by) {
    ElementArray& staves = a.StaffLines;
    if (by <= 0 || !staves.exists(staff)) return;
    const auto sameRow = [staff](int s) { return s >= staff && (s - 1) / kStaffRow == (staff - 1) / kStaffRow; };
    staves.setWidth(staff, staves.Width(staff) + by);
    // A staff draws its lines no longer than its LineWidth (in pixels, as the template set it):
    // they grow with the staff, or the notes written at the bar's end would stand past them.
    if (QObject* lines = staves.at(staff))
        put(lines, "LineWidth", getInt(lines, "LineWidth") + int(std::ceil(by / kPx)));
    for (int s = staff + 1; s <= staves.ubound(); ++s)
        if (sameRow(s) && staves.exists(s)) staves.setLeft(s, staves.Left(s) + by);
    // Bar line i closes the bar on staff i + 1.
    for (int i = 1; i <= a.Bar.ubound(); ++i)
        if (sameRow(i + 1) && a.Bar.exists(i)) a.Bar.setLeft(i, a.Bar.Left(i) + by);
    for (int i = 1; i <= a.NoteSymbol.ubound(); ++i) {
        if (!loaded.get(2, i) || !a.NoteSymbol.exists(i)) continue;
        const int on = a.NoteSymbol.Tag(i).toInt();
        if (on != staff && sameRow(on)) a.NoteSymbol.setLeft(i, a.NoteSymbol.Left(i) + by);
    }
}

double spacedLeftOnStaff(NotationArrays& a, const LoadedFlags& loaded, int staff, const BarRoom& bar,
                         const SpacedNote& next) {
    const ElementArray& notes = a.NoteSymbol;
    BarRoom room = bar;
    room.face = noteFaceOf(notes.at(0));
    if (staff >= 2 && a.Bar.exists(staff - 1)) room.closingType = getInt(a.Bar.at(staff - 1), "BarLineType");
    const QString tag = QString::number(staff);
    int last = 0;
    for (int i = 1; i <= notes.ubound(); ++i) {
        if (!loaded.get(2, i) || !notes.exists(i) || notes.Tag(i) != tag) continue;
        if (last == 0 || notes.Left(i) > notes.Left(last)) last = i;
    }
    std::optional<std::pair<double, SpacedNote>> previous;
    if (last) {
        QObject* n = notes[last];
        SpacedNote p;
        p.rest = getInt(n, "Rest") != 0;
        p.value = getInt(n, "Note");
        p.accidental = getInt(n, "AccidentalName");
        p.dots = getInt(n, "DotsNumberOf") > 0;
        p.unbeamed = getInt(n, "HideFlags") == 0;
        p.legerLines = getInt(n, "LegerLines");
        previous = std::make_pair(notes.Left(last), p);
    }
    const SpacedPlace place = spacedPlace(room, previous, next);
    widenBar(a, loaded, staff, place.widen);
    return place.left;
}

} // namespace lessons
