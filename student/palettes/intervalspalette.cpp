// The interval palette: the eraser, the five qualities, the eight sizes, the two directions,
// "dom7" and the tritone. Each click hands one part to the current item's answer label; no
// button but the eraser stays down.
#include "intervallabels.h"
#include "palettepictures.h"
#include "palettespecs.h"

#include "student/profile/playersession.h"

namespace palettes {
namespace {

const QString kIntervalsWindow = QStringLiteral("frmIntervals");

// Image numbers index kTexts directly. 2..9 are the sizes U to 8; 10..14, 15..18 (with 14) and
// 19..23 are the quality signs of styles 1, 2 and 3; 24..27 are the two directions, dom7 and the
// tritone. Entries 0 and 1 are never drawn as text.
QPixmap intervalPicture(int image) {
    static const char* kTexts[28] = {"",    "",    "U",   "2",   "3",     "4",     "5",    "6",  "7",  "8",
                                     "+",   "\u2212", "\u00B0", "x", "P",  "M",     "m",    "d",  "A",  "maj",
                                     "min", "dim", "aug", "per", "above", "below", "dom7", "Tri"};
    if (image == 1) return eraserPicture();
    if (image < 2 || image > 27) return QPixmap();
    return textPicture(QString::fromUtf8(kTexts[image]));
}

// A zero field means this click does not give that part.
struct Parts {
    int size = 0, quality = 0, direction = 0;
};

Parts partsOf(const QString& key) {
    // Quality codes follow list order, so dom7 is 6 and Tritone is 7; these are the codes the
    // label functions test for. The key lists do not overlap, so a key sets at most one field.
    static const QStringList qualities = {"Plus", "Minus", "Dim", "Aug", "Perfect", "dom7", "Tritone"};
    static const QStringList sizes = {"Unis", "2th", "3rd", "4th", "5th", "6th", "7th", "8ve"};
    Parts p;
    if (const int q = int(qualities.indexOf(key)); q >= 0) p.quality = q + 1;
    if (const int s = int(sizes.indexOf(key)); s >= 0) p.size = s + 1;
    if (key == QLatin1String("above")) p.direction = 1;
    if (key == QLatin1String("below")) p.direction = 2;
    return p;
}

void tbrIntervals_ButtonClick(lessons::LessonContext& ctx, const QString& key) {
    const bool eraser = key == QLatin1String("Eraser");
    lessons::beginPaletteClick(ctx.state, kIntervalsWindow, eraser);
    const Parts p = partsOf(key);
    if (eraser) lessons::toggleEraser(ctx.state, kIntervalsWindow);
    // Only lessons 1 and 3 take interval answers. An eraser click reaches them with every part
    // zero, which they ignore.
    if (ctx.state.CurrentLesson == 1)
        AddIntervalName(ctx, ctx.arrays.lblLetter, ctx.arrays.LineBase, p.size, p.quality, p.direction);
    else if (ctx.state.CurrentLesson == 3)
        AddIntervalSizeLabel(ctx, ctx.arrays.lblLetter, ctx.arrays.LineBase, p.size, p.quality);
    lessons::endPaletteClick(ctx.state, kIntervalsWindow);
    ctx.window.showPointers();
}

} // namespace

void setIntervalImages(lessons::ToolState& tools, int style) {
    // Buttons 3..7 are the quality buttons Plus to Perfect, and each row gives their images for
    // one IntervalStyle. Style 2, for example, shows M, m, d and A and reuses image 14 for
    // Perfect. Row 0 is padding so the style can index the table directly.
    static const int kImages[4][5] = {{}, {10, 11, 12, 13, 14}, {15, 16, 17, 18, 14}, {19, 20, 21, 22, 23}};
    if (style < 1 || style > 3) return;
    for (int b = 3; b <= 7; ++b) tools.setImage(kIntervalsWindow, b, kImages[style][b - 3]);
}

PaletteSpec intervalsPalette() {
    PaletteSpec s;
    s.window = kIntervalsWindow;
    s.buttons = {
        {"Eraser", "Eraser", 1},  {"", "", 0},          {"Plus", "Major", 10}, {"Minus", "Minor", 11},
        {"Dim", "Diminished", 12}, {"Aug", "Augmented", 13}, {"Perfect", "Perfect", 14}, {"", "", 0},
        {"Unis", "Unison", 2},    {"2th", "", 3},        {"3rd", "", 4},        {"4th", "", 5},
        {"5th", "", 6},           {"6th", "", 7},        {"7th", "", 8},        {"8ve", "Octave", 9},
        {"", "", 0},              {"above", "", 24},     {"below", "", 25},     {"dom7", "", 26},
        {"Tritone", "Tri-Tone", 27},
    };
    s.left = 1500;
    s.top = 8400;
    s.width = 10000;
    s.picture = intervalPicture;
    s.click = tbrIntervals_ButtonClick;
    // This runs when the palette loads, so the quality buttons match the session's style before
    // the first click.
    s.load = [](lessons::LessonContext& ctx) { setIntervalImages(ctx.state.tools, ctx.session.IntervalStyle); };
    return s;
}

} // namespace palettes
