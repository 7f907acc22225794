// The menu bar and toolbar: the tree with its captions, the toolbar's buttons and keys, and
// the MIDI menu built from the output devices.
#include "shelltestsupport.h"

#include "student/lessons/toolstate.h"
#include "student/shell/menus.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace shell {
namespace {

using testing::ShellTest;

TEST(Menus, TreeAndCaptions) {
    QMenuBar bar;
    MainMenus menus(&bar);
    // The order of this table matters, because it is compared whole against itemNames(). A new
    // menu item therefore needs its entry at the same position here. Indexed items are listed
    // under names such as "mnuIntervalTerm(2)" and are looked up through their own accessors
    // below.
    const std::pair<const char*, const char*> expected[] = {
        {"mnuFile", "&File"},
        {"mnuGamePlayer", "Select &Player..."},
        {"mnuChangePassword", "&Change Password..."},
        {"mnuExport", "&Export Player..."},
        {"mnuImport", "&Import Player..."},
        {"mnuFileExit", "E&xit"},
        {"mnuView", "&View"},
        {"mnuViewAccidentals", "&Accidentals"},
        {"mnuViewCadence", "&Cadence"},
        {"mnuViewIntervals", "&Intervals"},
        {"mnuInversion", "In&versions"},
        {"mnuViewNoteSymbols", "&Note Symbols"},
        {"mnuViewMisc", "&Miscellaneous"},
        {"mnuViewRests", "&Rest Symbols"},
        {"mnuViewTime", "Time &Signature"},
        {"mnuPiano", "&Piano Keyboard"},
        {"mnuDrum", "&Drum"},
        {"mnuViewReport", "R&eport"},
        {"mnuGame", "&Lesson"},
        {"mnuGameNewLesson", "&New Lesson"},
        {"mnuGameRestart", "&Restart Lesson"},
        {"mnuOption", "&Options"},
        {"mnuBounds", "&Score Settings..."},
        {"mnuPracticeMode", "&Practice Mode"},
        {"mnuTerms", "&Interval Terminology"},
        {"mnuIntervalTerm(1)", "+, -, &x, o"},
        {"mnuIntervalTerm(2)", "&M, m, A, d"},
        {"mnuIntervalTerm(3)", "maj, min, &aug, dim"},
        {"mnuConfigure", "&Configure"},
        {"mnuConfigNetwork", "&Network"},
        {"mnuConfigReport", "&Customize Report"},
        {"mnuMIDI", "&MIDI"},
        {"mnuDevice(0)", "&MIDI Mapper"},
        {"mnuHelp", "&Help"},
        {"mnuHelpContent", "&Help Contents..."},
        {"mnuAbout", "&About..."},
    };
    // The names are built from the table so that one list drives both the order check and the
    // caption checks.
    QStringList names;
    for (const auto& e : expected) names << QString::fromLatin1(e.first);
    EXPECT_EQ(menus.itemNames(), names);
    for (const auto& e : expected) {
        const QString name = QString::fromLatin1(e.first);
        QAction* a = nullptr;
        // "mnuIntervalTerm(" is 16 characters long, so character 16 is the index digit. For
        // example, "mnuIntervalTerm(3)" yields 3 and calls intervalTerm(3). This only works for
        // one-digit indexes, and the table lists just one device, so device(0) covers it.
        if (name.startsWith("mnuIntervalTerm(")) a = menus.intervalTerm(name.mid(16, 1).toInt());
        else if (name.startsWith("mnuDevice(")) a = menus.device(0);
        else a = menus.item(name);
        // ASSERT stops at the first missing item; the streamed name says which one it was.
        ASSERT_NE(a, nullptr) << e.first;
        EXPECT_EQ(a->text(), QString::fromLatin1(e.second)) << e.first;
    }
    // The top-level menus stand in this order on the bar.
    QStringList top;
    // The bar holds one action per top-level menu, and its objectName is what is compared.
    // MainMenus must therefore name each menu's action after the menu.
    for (QAction* a : bar.actions()) top << a->objectName();
    EXPECT_EQ(top, (QStringList{"mnuFile", "mnuView", "mnuGame", "mnuOption", "mnuConfigure", "mnuMIDI", "mnuHelp"}));
    // Separators sit where the tree has them.
    QStringList file;
    // Separators are written as "-" so that their positions in the File menu are part of the
    // check.
    for (QAction* a : menus.menu("mnuFile")->actions()) file << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(file, (QStringList{"mnuGamePlayer", "mnuChangePassword", "-", "mnuExport", "mnuImport", "-", "mnuFileExit"}));
}

// A palette whose View item names it as the palette's title does is spelled as the menu spells it.
TEST(Menus, PaletteTitlesAsTheViewMenuSpellsThem) {
    QMenuBar bar;
    MainMenus menus(&bar);
    // Each of these palette windows must have a PaletteInfo whose menuItem names an existing View
    // item.
    for (const char* window : {"frmFloatingAccidentals", "frmIntervals", "frmFloatingMisc", "frmKeyboard", "frmDrum"}) {
        const lessons::PaletteInfo* info = lessons::paletteInfo(QString::fromLatin1(window));
        ASSERT_NE(info, nullptr) << window;
        QAction* item = menus.item(QString::fromLatin1(info->menuItem));
        ASSERT_NE(item, nullptr) << window;
        // remove('&') strips the mnemonic marker, so "&Piano Keyboard" compares as "Piano
        // Keyboard". The text is copied first because remove changes the string in place.
        EXPECT_EQ(QString::fromLatin1(info->caption), QString(item->text()).remove('&')) << window;
    }
}

TEST(Menus, ToolbarButtonsByPositionAndKey) {
    QToolBar bar;
    MainToolbar toolbar(&bar);
    // Positions are 1-based and count separators, so nine positions hold six buttons and three
    // separators.
    ASSERT_EQ(toolbar.count(), 9);
    const std::pair<int, const char*> keys[] = {{1, "User"}, {2, "New"}, {4, "Practice"},
                                                {6, "Report"}, {8, "Piano"}, {9, "Drum"}};
    for (const auto& k : keys) {
        ASSERT_NE(toolbar.button(k.first), nullptr);
        EXPECT_EQ(toolbar.button(k.first)->objectName(), QString::fromLatin1(k.second));
        // buttonByKey must return the very same action as the lookup by position, not an equal
        // one.
        EXPECT_EQ(toolbar.buttonByKey(QString::fromLatin1(k.second)), toolbar.button(k.first));
    }
    for (int sep : {3, 5, 7}) EXPECT_TRUE(toolbar.button(sep)->isSeparator()) << sep;
    EXPECT_EQ(toolbar.button(1)->toolTip(), "New Player");
    EXPECT_EQ(toolbar.button(2)->toolTip(), "New Lesson");
    EXPECT_EQ(toolbar.button(4)->toolTip(), "Practice");
    EXPECT_EQ(toolbar.button(6)->toolTip(), "Report");
    EXPECT_EQ(toolbar.button(8)->toolTip(), "Piano Keyboard");
    EXPECT_EQ(toolbar.button(9)->toolTip(), "Drum");
    // Positions outside 1..count give null, both below (0) and above (10).
    EXPECT_EQ(toolbar.button(0), nullptr);
    EXPECT_EQ(toolbar.button(10), nullptr);

    QStringList clicked;
    // buttonClick carries the button's key, which is its objectName. trigger() runs the connected
    // lambda before returning, so the list is complete right after the two triggers.
    QObject::connect(&toolbar, &MainToolbar::buttonClick, [&clicked](const QString& key) { clicked << key; });
    toolbar.button(4)->trigger();
    toolbar.button(9)->trigger();
    EXPECT_EQ(clicked, (QStringList{"Practice", "Drum"}));
}

// The number of output ports the fake MIDI layer reports for one run.
struct DeviceCase {
    int devices;
};

class DeviceMenuTest : public ShellTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceMenuTest, OneItemPerOutputAfterTheMapper) {
    QStringList outputs;
    for (int i = 0; i < GetParam().devices; ++i) outputs << QString("Synth port %1").arg(i);
    // The outputs must be set before the window loads, because the MIDI menu is built from them at
    // load.
    midi_.setOutputs(outputs);
    auto frm = loadedWindow();
    MainMenus& menus = *frm->menus();
    // Item 0 is the mapper, so there is one more item than outputs; with 12 outputs there are 13.
    ASSERT_EQ(menus.deviceCount(), GetParam().devices + 1);
    EXPECT_EQ(menus.device(0)->text(), "&MIDI Mapper");
    for (int i = 0; i < GetParam().devices; ++i) {
        QAction* item = menus.device(i + 1);
        EXPECT_EQ(item->iconText(), outputs[i]);
        EXPECT_TRUE(item->isVisible());
        EXPECT_TRUE(item->isEnabled());
        EXPECT_FALSE(item->isChecked());
    }
    EXPECT_TRUE(menus.device(0)->isChecked());
    // The MIDI menu holds only the device items, with no separators or other entries.
    EXPECT_EQ(menus.menu("mnuMIDI")->actions().size(), GetParam().devices + 1);
    // The load opened the mapper.
    ASSERT_FALSE(midi_.log().empty());
    EXPECT_EQ(midi_.log().front().kind, platform::MidiLogEntry::Open);
    // deviceId -1 is how the log records the mapper; this first entry shows that loading opened
    // it.
    EXPECT_EQ(midi_.log().front().deviceId, -1);
    EXPECT_EQ(midi_.openConnections(), 1);

    // Choosing the last item opens its device and moves the check mark.
    const int last = GetParam().devices;
    // Menu item i opens device i - 1. With 12 outputs, item 12 opens device 11; with none, last is
    // 0 and the mapper (-1) is opened again.
    menus.device(last)->trigger();
    for (int i = 0; i <= last; ++i) EXPECT_EQ(menus.device(i)->isChecked(), i == last) << i;
    EXPECT_EQ(midi_.log().back().kind, platform::MidiLogEntry::Open);
    EXPECT_EQ(midi_.log().back().deviceId, last - 1);
    // Still one connection: choosing a device replaces the open one instead of adding a second.
    EXPECT_EQ(midi_.openConnections(), 1);
}

// The case names come from the device count: Devices0, Devices1 and Devices12.
INSTANTIATE_TEST_SUITE_P(NoneOneTwelve, DeviceMenuTest,
                         ::testing::Values(DeviceCase{0}, DeviceCase{1}, DeviceCase{12}),
                         [](const auto& info) { return QString("Devices%1").arg(info.param.devices).toStdString(); });

} // namespace
} // namespace shell
