/*
 * Keeps the state of the lesson's floating tool palettes behind one observable object, with two
 * static tables that drive it. The first table names each palette window, its button count and its
 * menu item, and the constructor builds one palette per entry from it. The second table says what
 * a click on each palette's toolbar releases and how that click ends. Every setter that changes
 * something calls notify(), which runs the subscribed callbacks, so views redraw from this state
 * and never hold their own copy. beginPaletteClick and endPaletteClick bracket a toolbar click:
 * the first releases the listed palettes before the click is handled, and the second sets the
 * lesson frame's pointer afterwards.
 */
#include "toolstate.h"

#include "exercisestate.h"

namespace lessons {

// Built once on first call; the pointers handed out by paletteInfo and paletteForMenuItem point
// into it and stay valid for the rest of the program.
const std::vector<PaletteInfo>& paletteInfos() {
    // The View menu's windows in the order the lesson switch opens and closes them, then the
    // two palettes no menu item opens.
    static const std::vector<PaletteInfo> infos = {
        {"frmFloatingAccidentals", "Accidentals", "tbrAccidentals", 9, "mnuViewAccidentals", "Erase"},
        {"frmFloatingCadence", "Cadences", "tbrCadence", 6, "mnuViewCadence", ""},
        {"frmIntervals", "Intervals", "tbrIntervals", 21, "mnuViewIntervals", "Eraser"},
        {"frmFloatingMisc", "Miscellaneous", "tbrMisc", 14, "mnuViewMisc", "Eraser"},
        {"frmFloatingNotes", "Note Values", "tbrNotes", 16, "mnuViewNoteSymbols", "Eraser"},
        {"frmFloatingRests", "Rests", "tbrRests", 11, "mnuViewRests", "Erase"},
        {"frmInversion", "Inversion", "tbrInversion", 6, "mnuInversion", "Eraser"},
        {"frmTime", "Time", "", 0, "mnuViewTime", ""},
        {"frmKeyboard", "Piano Keyboard", "", 0, "mnuPiano", ""},
        {"frmDrum", "Drum", "", 0, "mnuDrum", ""},
        {"frmFloatingClef", "Clefs", "tbrClef", 3, "", ""},
        {"frmFloatingRoman", "Roman Numbers", "tbrRomans", 9, "", "Eraser"},
    };
    return infos;
}

const PaletteInfo* paletteInfo(const QString& window) {
    // A linear scan that compares against the Latin-1 window names, so the first entry with a
    // matching name wins.
    for (const PaletteInfo& p : paletteInfos())
        if (window == QLatin1String(p.window)) return &p;
    return nullptr;
}

const PaletteInfo* paletteForMenuItem(const QString& menuItem) {
    // This check is needed: the Clefs and Roman Numbers entries have empty menu items, so without
    // it an empty string would match frmFloatingClef.
    if (menuItem.isEmpty()) return nullptr;
    for (const PaletteInfo& p : paletteInfos())
        if (menuItem == QLatin1String(p.menuItem)) return &p;
    return nullptr;
}

// The first bool in each rule is read as buttonUp and the last as setMouseDown, going by how
// begin/endPaletteClick use the rule's fields.
const std::vector<ClickRule>& clickRules() {
    // Which palettes each toolbar's click releases, in order, and how it ends. No click
    // releases the cadence palette; the Inversion and Intervals clicks leave their own.
    static const std::vector<ClickRule> rules = {
        {"frmFloatingNotes",
         {"frmIntervals", "frmFloatingAccidentals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes",
          "frmFloatingRests", "frmFloatingRoman", "frmInversion"},
         true, ClickTail::FocusAndRefresh, PointerSource::MainWindow, true},
        {"frmFloatingRests",
         {"frmFloatingAccidentals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes", "frmFloatingRests",
          "frmFloatingRoman", "frmInversion"},
         true, ClickTail::FocusAndRefresh, PointerSource::MainWindow, true},
        {"frmFloatingAccidentals",
         {"frmFloatingAccidentals", "frmIntervals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes",
          "frmFloatingRests", "frmFloatingRoman", "frmInversion"},
         true, ClickTail::FocusAndRefresh, PointerSource::OwnWindow, true},
        {"frmFloatingClef",
         {"frmIntervals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes", "frmFloatingRests",
          "frmFloatingRoman", "frmFloatingAccidentals", "frmInversion"},
         true, ClickTail::ToolbarRefreshOnly, PointerSource::MainWindow, false},
        {"frmFloatingMisc",
         {"frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes", "frmFloatingRests", "frmFloatingRoman",
          "frmInversion", "frmFloatingAccidentals"},
         true, ClickTail::FocusAfterCopy, PointerSource::OwnWindow, false},
        {"frmInversion",
         {"frmFloatingAccidentals", "frmIntervals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes",
          "frmFloatingRests", "frmFloatingRoman"},
         false, ClickTail::FocusAndRefresh, PointerSource::OwnWindow, true},
        {"frmFloatingCadence",
         {"frmFloatingAccidentals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes", "frmFloatingRests",
          "frmFloatingRoman", "frmIntervals", "frmInversion"},
         false, ClickTail::FocusAndRefresh, PointerSource::OwnWindow, true},
        {"frmFloatingRoman",
         {"frmFloatingAccidentals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes", "frmFloatingRests",
          "frmFloatingRoman", "frmInversion"},
         false, ClickTail::FocusAndRefresh, PointerSource::MainWindow, true},
        {"frmIntervals",
         {"frmFloatingAccidentals", "frmFloatingClef", "frmFloatingMisc", "frmFloatingNotes", "frmFloatingRests",
          "frmFloatingRoman", "frmInversion"},
         false, ClickTail::FocusAndRefresh, PointerSource::OwnWindow, true},
    };
    return rules;
}

const ClickRule* clickRule(const QString& palette) {
    // Returns null for any window with no rule, such as frmTime, frmKeyboard or frmDrum;
    // beginPaletteClick then only resets the pointer.
    for (const ClickRule& r : clickRules())
        if (palette == QLatin1String(r.palette)) return &r;
    return nullptr;
}

ToolState::ToolState() {
    // Buttons are 1-based, so slot 0 is unused: Accidentals, with 9 buttons, gets a vector of 10.
    // Time, Keyboard and Drum get a vector of size 1, so they have no buttons but still store
    // window geometry.
    for (const PaletteInfo& p : paletteInfos()) palettes_[QString::fromLatin1(p.window)].buttons.resize(size_t(p.buttons) + 1);
}

ToolState::Palette* ToolState::find(const QString& palette) {
    auto it = palettes_.find(palette);
    return it == palettes_.end() ? nullptr : &it->second;
}
const ToolState::Palette* ToolState::find(const QString& palette) const {
    auto it = palettes_.find(palette);
    return it == palettes_.end() ? nullptr : &it->second;
}
ToolButton* ToolState::button(const QString& palette, int i) {
    Palette* p = find(palette);
    // Returns null for an unknown palette or for an index outside 1..count, index 0 included.
    // Every per-button getter and setter goes through this, so bad input reads as 0 or false and
    // writes nothing.
    return p && i >= 1 && i < int(p->buttons.size()) ? &p->buttons[size_t(i)] : nullptr;
}
const ToolButton* ToolState::button(const QString& palette, int i) const {
    const Palette* p = find(palette);
    return p && i >= 1 && i < int(p->buttons.size()) ? &p->buttons[size_t(i)] : nullptr;
}

int ToolState::buttonCount(const QString& palette) const {
    const Palette* p = find(palette);
    // For example, 9 for Accidentals and 0 for both frmTime and an unknown name.
    return p ? int(p->buttons.size()) - 1 : 0;
}

int ToolState::Value(const QString& palette, int i) const {
    const ToolButton* b = button(palette, i);
    return b ? b->Value : 0;
}

void ToolState::setValue(const QString& palette, int i, int value) {
    // No notify is sent when the button doesn't exist.
    if (ToolButton* b = button(palette, i)) {
        b->Value = value;
        notify();
    }
}

void ToolState::releaseAll(const QString& palette) {
    Palette* p = find(palette);
    if (!p) return;
    for (size_t i = 1; i < p->buttons.size(); ++i) p->buttons[i].Value = 0;
    // Notifies even when every button was already 0.
    notify();
}

bool ToolState::Visible(const QString& palette, int i) const {
    const ToolButton* b = button(palette, i);
    return b && b->Visible;
}

void ToolState::setVisible(const QString& palette, int i, bool visible) {
    if (ToolButton* b = button(palette, i)) {
        b->Visible = visible;
        notify();
    }
}

bool ToolState::Enabled(const QString& palette, int i) const {
    const ToolButton* b = button(palette, i);
    // Two layers must both allow the button: its own Enabled flag and the lesson's override. p is
    // non-null here because b was found through the same palette.
    if (!b || !b->Enabled) return false;
    const Palette* p = find(palette);
    auto it = p->lessonEnabled.find(i);
    // A button with no lesson entry counts as allowed, so clearLessonEnabled brings back plain
    // Enabled.
    return it == p->lessonEnabled.end() || it->second;
}

void ToolState::setEnabled(const QString& palette, int i, bool enabled) {
    if (ToolButton* b = button(palette, i)) {
        b->Enabled = enabled;
        notify();
    }
}

int ToolState::Image(const QString& palette, int i) const {
    const ToolButton* b = button(palette, i);
    return b ? b->Image : 0;
}

void ToolState::setImage(const QString& palette, int i, int image) {
    if (ToolButton* b = button(palette, i)) {
        b->Image = image;
        notify();
    }
}

void ToolState::setLessonEnabled(const QString& palette, int i, bool enabled) {
    Palette* p = find(palette);
    // Uses the same 1..count range as button(), so an override is never stored for a button that
    // doesn't exist.
    if (!p || i < 1 || i >= int(p->buttons.size())) return;
    p->lessonEnabled[i] = enabled;
    notify();
}

void ToolState::clearLessonEnabled(const QString& palette) {
    if (Palette* p = find(palette)) {
        p->lessonEnabled.clear();
        notify();
    }
}

common::OptTwips ToolState::windowLeft(const QString& palette) const {
    const Palette* p = find(palette);
    // The result is empty both for an unknown palette and for one whose left was never set or was
    // reset by resetDesign.
    return p ? p->left : common::OptTwips();
}
common::OptTwips ToolState::windowTop(const QString& palette) const {
    const Palette* p = find(palette);
    return p ? p->top : common::OptTwips();
}
common::OptTwips ToolState::windowWidth(const QString& palette) const {
    const Palette* p = find(palette);
    return p ? p->width : common::OptTwips();
}
void ToolState::setWindowLeft(const QString& palette, double twips) {
    if (Palette* p = find(palette)) {
        p->left = twips;
        // Setting left also moves the placed position. setWindowWidth has no placed copy.
        p->placedLeft = twips;
        notify();
    }
}
void ToolState::setWindowTop(const QString& palette, double twips) {
    if (Palette* p = find(palette)) {
        p->top = twips;
        p->placedTop = twips;
        notify();
    }
}
void ToolState::setWindowWidth(const QString& palette, double twips) {
    if (Palette* p = find(palette)) {
        p->width = twips;
        notify();
    }
}
// Changes only the placed position, keeping the live left and top, and sends no notify, so
// observers don't see it until the next change.
void ToolState::setWindowPlace(const QString& palette, double left, double top) {
    if (Palette* p = find(palette)) {
        p->placedLeft = left;
        p->placedTop = top;
    }
}
double ToolState::placedLeft(const QString& palette) const {
    const Palette* p = find(palette);
    // Returns 0 for an unknown palette, the same as a palette placed at the origin.
    return p ? p->placedLeft : 0;
}
double ToolState::placedTop(const QString& palette) const {
    const Palette* p = find(palette);
    return p ? p->placedTop : 0;
}

// Releases every button in every palette, lifts the time tool and resets both pointers, then sends
// one notify instead of one per palette.
void ToolState::disarmAll() {
    for (auto& kv : palettes_)
        for (size_t i = 1; i < kv.second.buttons.size(); ++i) kv.second.buttons[i].Value = 0;
    time_.down = false;
    mousePointer_ = kPointerDefault;
    framePointer_ = kPointerDefault;
    notify();
}

void ToolState::resetDesign(const QString& palette) {
    Palette* p = find(palette);
    if (!p) return;
    // Restores each button to a default ToolButton and clears the geometry. It leaves
    // placedLeft/placedTop and the lesson overrides in place.
    for (size_t i = 1; i < p->buttons.size(); ++i) p->buttons[i] = ToolButton();
    p->left.reset();
    p->top.reset();
    p->width.reset();
    // frmTime has no buttons, so its design is held in time_, and that is reset too.
    if (palette == QLatin1String("frmTime")) time_ = TimeTool();
    notify();
}

void ToolState::setMousePointer(int pointer) {
    // Skipping an unchanged value keeps repeated calls from sending notifications.
    if (mousePointer_ == pointer) return;
    mousePointer_ = pointer;
    notify();
}

void ToolState::setLessonFramePointer(int pointer) {
    if (framePointer_ == pointer) return;
    framePointer_ = pointer;
    notify();
}

void ToolState::setTime(const TimeTool& t) {
    time_ = t;
    notify();
}

void ToolState::ButtonUp() {
    // Only a real down-to-up change notifies, so beginPaletteClick can call this on every click at
    // no cost.
    if (!time_.down) return;
    time_.down = false;
    notify();
}

int ToolState::subscribe(std::function<void()> f) {
    // Ids come from a counter that only goes up, so an old id that was unsubscribed is not reused
    // by a new subscriber.
    const int id = nextObserver_++;
    observers_[id] = std::move(f);
    return id;
}

// Erasing an unknown id does nothing.
void ToolState::unsubscribe(int id) { observers_.erase(id); }

void ToolState::notify() {
    // Observers may subscribe or leave while they run.
    const auto copy = observers_;
    // Works on a copy: a callback subscribed during this pass is first called on the next notify.
    // The count check skips one that an earlier callback removed, and empty functions are skipped.
    for (const auto& kv : copy)
        if (observers_.count(kv.first) && kv.second) kv.second();
}

void beginPaletteClick(ExerciseState& state, const QString& palette, bool keepPointer) {
    ToolState& t = state.tools;
    // The pointer is reset before the rule lookup, so palettes with no rule still lose a custom
    // pointer unless keepPointer is set.
    if (!keepPointer) t.setMousePointer(kPointerDefault);
    const ClickRule* rule = clickRule(palette);
    if (!rule) return;
    // Each releaseAll notifies, so one click can notify up to eight times, in the table's order.
    for (const char* p : rule->released) t.releaseAll(QString::fromLatin1(p));
    if (rule->buttonUp) t.ButtonUp();
}

void endPaletteClick(ExerciseState& state, const QString& palette) {
    ToolState& t = state.tools;
    const ClickRule* rule = clickRule(palette);
    if (!rule) return;
    // A palette window's own pointer is never changed: the default.
    t.setLessonFramePointer(rule->pointerSource == PointerSource::MainWindow ? t.MousePointer() : kPointerDefault);
    if (rule->setMouseDown) state.SetMouseDown(false);
}

void toggleEraser(ExerciseState& state, const QString& palette) {
    ToolState& t = state.tools;
    const int p = t.MousePointer();
    // Any pointer other than default or cross counts as a tool already in use. Eraser, for
    // example, switches off and releases button 1. Default or cross switches the eraser on and
    // presses button 1.
    if (p != kPointerDefault && p != kPointerCross) {
        t.setMousePointer(kPointerDefault);
        t.setValue(palette, 1, 0);
    } else {
        t.setMousePointer(kPointerEraser);
        t.setValue(palette, 1, 1);
    }
}

} // namespace lessons
