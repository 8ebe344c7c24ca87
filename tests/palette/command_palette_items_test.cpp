/*
 * Checks the list of tiles that CommandPaletteItems::build makes from a LauncherActivity, the
 * settings, a test for known symbols and, optionally, a set of refused shortcuts. One table fixes
 * the tiles with nothing open; a second switches on one activity field at a time and looks a tile
 * up by id. The remaining tests cover the shortcut texts, item equality, the LauncherAppAction
 * cases and the start values of the model.
 */
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "palette/command_palette_items.h"
#include "palette/command_palette_model.h"
#include "palette/launcher_app_action_info.h"

namespace tolva {
namespace {

// Accepts any symbol name, so tiles built with it keep their own icons instead of falling back to
// "circle".
bool anySymbol(const QString&) { return true; }

// A missing id is reported with ADD_FAILURE, which does not end the test and, unlike the fatal
// gtest macros, may stand in a function that returns a value. The caller goes on with an empty
// item, so its own checks may fail as well. The result refers into items, which must outlive it.
const CommandPaletteItem& byId(const std::vector<CommandPaletteItem>& items, const QString& id) {
    for (const CommandPaletteItem& item : items) {
        if (item.id == id) return item;
    }
    // Static because a reference to it is returned; a plain local would be gone when the caller
    // reads it.
    static const CommandPaletteItem none;
    ADD_FAILURE() << "no tile " << id.toStdString();
    return none;
}

// Every tile with the default settings and nothing open: id, title,
// shortcut as the user reads it, icon, group, enabled.
struct TileRow {
    const char* id;
    const char* title;
    const char* shortcut;
    const char* icon;
    const char* category;
    bool enabled;
};

// The order counts: row i is compared with item i, so a new row belongs where build puts the tile.
// Seventeen hotkey tiles come first, then eleven palette-only ones. "Pin from Clipboard" is in
// both parts, so a title does not identify a tile; its id does.
const TileRow kDefaultTiles[] = {
    {"hotkey.snip", "Snip and Pin", "Ctrl+Alt+S", "viewfinder", "Pins & Capture", true},
    {"hotkey.livePin", "Live Pin", "Ctrl+Alt+Shift+S", "dot.radiowaves.left.and.right", "Pins & Capture",
     true},
    {"hotkey.delayedSnip", "Snip in 3 Seconds", "Ctrl+Alt+Shift+D", "timer", "Pins & Capture", true},
    {"hotkey.scrollingSnip", "Scrolling Screenshot", "Ctrl+Alt+Shift+G", "scroll", "Pins & Capture", true},
    {"hotkey.repeatSnip", "Repeat Last Snip", "Ctrl+Alt+R", "arrow.clockwise", "Pins & Capture", true},
    {"hotkey.pinClipboard", "Pin from Clipboard", "Ctrl+Alt+Shift+V", "doc.on.clipboard", "Pins & Capture",
     true},
    {"hotkey.ocrRegion", "Copy Text from Screen", "Ctrl+Alt+O", "text.viewfinder", "Pins & Capture", true},
    {"hotkey.closePin", "Close Focused Pin", "Ctrl+Alt+W", "xmark.rectangle", "Pins & Capture", false},
    {"hotkey.closeAllPins", "Close All Pins", "Ctrl+Alt+Shift+X", "rectangle.stack.badge.minus",
     "Pins & Capture", false},
    {"hotkey.toggleClickThrough", "Enable Click-Through", "Ctrl+Alt+P", "cursorarrow.click", "Pins & Capture",
     false},
    {"hotkey.toggleAnnotation", "Annotate Focused Pin", "Ctrl+Alt+A", "pencil.tip", "Pins & Capture", false},
    {"hotkey.openMedia", "Watch Video", "Ctrl+Alt+V", "play.rectangle", "Video", true},
    {"hotkey.hideMedia", "Hide Video Window", "Ctrl+Alt+H", "eye.slash", "Video", false},
    {"hotkey.screenDraw", "Start Screen Drawing", "Ctrl+Alt+D", "pencil.and.outline", "Screen Drawing", true},
    {"hotkey.notes", "Show Notes", "Ctrl+Alt+N", "note.text", "Notes & Calendar", true},
    {"hotkey.calendar", "Show Mini Calendar", "Ctrl+Alt+C", "calendar", "Notes & Calendar", true},
    {"hotkey.placementMode", "Place Window with Mouse", "Ctrl+Alt+X", "rectangle.dashed", "Window Management",
     true},
    {"app.settings", "Settings", "Ctrl+,", "gearshape", "App", true},
    {"app.welcome", "Welcome Tour", "", "sparkles", "App", true},
    {"app.quickStart", "Quick Start", "", "questionmark.circle", "App", true},
    {"app.changeVideoURL", "Change Video URL\u2026", "", "link", "App", true},
    {"app.translator", "Open Translator", "", "character.bubble", "App", true},
    {"app.pinClipboard", "Pin from Clipboard", "", "doc.on.clipboard", "App", true},
    {"app.pinFile", "Pin a File\u2026", "", "folder", "App", true},
    {"app.saveLastSnipAsPreset", "Save Last Snip as Preset\u2026", "", "bookmark", "App", true},
    {"app.comparePins", "Compare Last Two Pins", "", "rectangle.split.2x1", "App", true},
    {"app.unlockClickThrough", "Unlock Click-Through Windows", "", "lock.open", "App", false},
    {"app.copyDiagnostics", "Copy Diagnostics", "", "doc.on.doc", "App", true},
};

// Six tiles start disabled because nothing is open for them to act on: four under Pins & Capture,
// Hide Video Window and Unlock Click-Through Windows.
TEST(CommandPaletteItemsTest, TwentyEightTilesWithTheirTextsShortcutsAndStateWhenNothingIsOpen) {
    const auto items = CommandPaletteItems::build(LauncherActivity{}, AppSettings::defaults(), anySymbol);
    // Fatal, because the loop below indexes the table by the item count; a longer list would read
    // past its end.
    ASSERT_EQ(items.size(), std::size(kDefaultTiles));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TileRow& row = kDefaultTiles[i];
        const CommandPaletteItem& item = items[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(item.id, QString::fromUtf8(row.id));
        EXPECT_EQ(item.title, QString::fromUtf8(row.title));
        EXPECT_EQ(item.shortcut, QString::fromUtf8(row.shortcut));
        EXPECT_EQ(item.icon, QString::fromUtf8(row.icon));
        EXPECT_EQ(item.category, QString::fromUtf8(row.category));
        EXPECT_EQ(item.isEnabled, row.enabled);
        EXPECT_FALSE(item.isActive);
        EXPECT_FALSE(item.detail.isEmpty());
        // asHotkey gives null for a palette-only action. In both branches the id must be the
        // prefix plus the raw value of the action, such as "hotkey." and "snip", so changing a raw
        // value changes the id with it.
        if (const HotkeyAction* a = item.action.asHotkey()) {
            EXPECT_EQ(QStringLiteral("hotkey.") + a->rawValue(), item.id);
            EXPECT_EQ(item.detail, a->detail());
            // The shortcut that opens the palette gets no tile inside it.
            EXPECT_NE(*a, HotkeyAction::commandLauncher);
        } else {
            ASSERT_NE(item.action.asApp(), nullptr);
            EXPECT_EQ(QStringLiteral("app.") + LauncherAppActions::rawValue(*item.action.asApp()), item.id);
        }
    }
}

// The live state of every tile that has one, for one field of the activity
// switched on at a time: title, active, enabled.
struct LiveRow {
    const char* what;
    LauncherActivity activity;
    const char* id;
    const char* title;
    bool active;
    bool enabled;
};

// Builds an activity with a single change, so a table row names the field it sets and leaves the
// others at their defaults. The parameter is a plain function pointer, which a lambda converts to
// only if it captures nothing.
LauncherActivity with(void (*set)(LauncherActivity&)) {
    LauncherActivity a;
    set(a);
    return a;
}

// Active and enabled are independent. Click-through set alone marks its tile active yet leaves it
// disabled, and a video that is hidden but not open does the same to hotkey.hideMedia. A pin, a
// drawing or an open video each enables the click-through tile. A count of -3 is treated as no
// pins.
const LiveRow kLiveTiles[] = {
    {"a pin", with([](LauncherActivity& a) { a.pinCount = 1; }), "hotkey.closePin", "Close Focused Pin",
     false, true},
    {"a pin", with([](LauncherActivity& a) { a.pinCount = 1; }), "hotkey.closeAllPins", "Close All Pins",
     false, true},
    {"a pin", with([](LauncherActivity& a) { a.pinCount = 1; }), "hotkey.toggleClickThrough",
     "Enable Click-Through", false, true},
    {"a pin", with([](LauncherActivity& a) { a.pinCount = 1; }), "hotkey.toggleAnnotation",
     "Annotate Focused Pin", false, true},
    {"a negative count", with([](LauncherActivity& a) { a.pinCount = -3; }), "hotkey.closePin",
     "Close Focused Pin", false, false},
    {"click-through", with([](LauncherActivity& a) { a.isClickThrough = true; }), "hotkey.toggleClickThrough",
     "Disable Click-Through", true, false},
    {"click-through", with([](LauncherActivity& a) { a.isClickThrough = true; }), "app.unlockClickThrough",
     "Unlock Click-Through Windows", false, true},
    {"drawing", with([](LauncherActivity& a) { a.isDrawing = true; }), "hotkey.toggleClickThrough",
     "Enable Click-Through", false, true},
    {"drawing", with([](LauncherActivity& a) { a.isDrawing = true; }), "hotkey.screenDraw",
     "Exit Screen Drawing", true, true},
    {"annotating", with([](LauncherActivity& a) { a.isAnnotating = true; }), "hotkey.toggleAnnotation",
     "Hide Annotation Tools", true, false},
    {"video open", with([](LauncherActivity& a) { a.isMediaOpen = true; }), "hotkey.openMedia",
     "Close Video Window", true, true},
    {"video open", with([](LauncherActivity& a) { a.isMediaOpen = true; }), "hotkey.hideMedia",
     "Hide Video Window", false, true},
    {"video open", with([](LauncherActivity& a) { a.isMediaOpen = true; }), "hotkey.toggleClickThrough",
     "Enable Click-Through", false, true},
    {"video slid off", with([](LauncherActivity& a) { a.isMediaHidden = true; }), "hotkey.hideMedia",
     "Show Video Window", true, false},
    {"placing", with([](LauncherActivity& a) { a.isPlacing = true; }), "hotkey.placementMode",
     "Cancel Placement", true, true},
    {"notes", with([](LauncherActivity& a) { a.isNotesOpen = true; }), "hotkey.notes", "Hide Notes", true,
     true},
    {"calendar", with([](LauncherActivity& a) { a.isCalendarOpen = true; }), "hotkey.calendar",
     "Hide Mini Calendar", true, true},
};

TEST(CommandPaletteItemsTest, EachTileFollowsTheLiveState) {
    for (const LiveRow& row : kLiveTiles) {
        // Several rows share one label, so the trace adds the tile id.
        SCOPED_TRACE(std::string(row.what) + " / " + row.id);
        const auto items = CommandPaletteItems::build(row.activity, AppSettings::defaults(), anySymbol);
        const CommandPaletteItem& item = byId(items, QString::fromUtf8(row.id));
        EXPECT_EQ(item.title, QString::fromUtf8(row.title));
        EXPECT_EQ(item.isActive, row.active);
        EXPECT_EQ(item.isEnabled, row.enabled);
    }
    // Palette-only tiles are never active, whatever is on.
    LauncherActivity all{5, true, true, true, true, true, true, true, true};
    // The activity is filled by position: five pins, then all eight flags on. Click-through is
    // among them, so the unlock tile is enabled like the other palette-only ones.
    for (const CommandPaletteItem& item :
         CommandPaletteItems::build(all, AppSettings::defaults(), anySymbol)) {
        if (item.action.asApp()) {
            EXPECT_FALSE(item.isActive) << item.id.toStdString();
            EXPECT_TRUE(item.isEnabled) << item.id.toStdString();
        }
    }
}

// Shortcut texts are worked out from the settings passed to build, so unbinding or rebinding an
// action shows up in the next list. A hotkey action without a combo reads "Not set", whereas
// palette-only tiles such as Welcome Tour have an empty text.
TEST(CommandPaletteItemsTest, ShortcutsComeFromTheSettingsOfTheMomentAndMissingSymbolsShowACircle) {
    AppSettings settings = AppSettings::defaults();
    settings.setCombo(std::nullopt, HotkeyAction::notes);
    settings.setCombo(KeyCombo(49, ModifierSet(8)), HotkeyAction::snip);  // Command+Space
    settings.setCombo(std::nullopt, HotkeyAction::commandLauncher);
    // The symbol test rejects just the icon of app.unlockClickThrough, which must then come out as
    // "circle".
    const auto items = CommandPaletteItems::build(LauncherActivity{}, settings,
                                                  [](const QString& name) { return name != "lock.open"; });
    EXPECT_EQ(byId(items, "hotkey.notes").shortcut, "Not set");
    EXPECT_EQ(byId(items, "hotkey.snip").shortcut, "Super+Space");
    EXPECT_EQ(byId(items, "app.settings").shortcut, "Ctrl+,") << "fixed, whatever is bound";
    EXPECT_EQ(byId(items, "app.unlockClickThrough").icon, "circle");
    EXPECT_EQ(byId(items, "hotkey.toggleClickThrough").icon, "cursorarrow.click")
        << "shared tiles are unchecked";
    EXPECT_EQ(CommandPaletteItems::shortcutText(settings, HotkeyAction::commandLauncher), "Not set");
    EXPECT_EQ(CommandPaletteItems::shortcutText(settings, HotkeyAction::placementMode), "Ctrl+Alt+X");

    // A shortcut the desktop refused is marked as the tray menu marks it; an
    // action with none has nothing to mark.
    const auto refused = CommandPaletteItems::build(LauncherActivity{}, settings, anySymbol,
                                                    {QStringLiteral("screenDraw"), QStringLiteral("notes")});
    // The refused set holds raw values, without the "hotkey." prefix of the ids. notes is in it
    // too but has no combo in these settings, so it gets no mark.
    EXPECT_EQ(byId(refused, "hotkey.screenDraw").shortcut, "Ctrl+Alt+D (unavailable)");
    EXPECT_EQ(byId(refused, "hotkey.notes").shortcut, "Not set");
    EXPECT_EQ(byId(refused, "hotkey.snip").shortcut, "Super+Space");
}

// The id names a tile across rebuilds, while == also compares its state. Old and new items can
// thus be paired by id and still be seen to differ.
TEST(CommandPaletteItemsTest, ItemsDifferingOnlyInStateShareTheirIdentity) {
    const auto off = CommandPaletteItems::build(LauncherActivity{}, AppSettings::defaults(), anySymbol);
    LauncherActivity drawing;
    drawing.isDrawing = true;
    const auto on = CommandPaletteItems::build(drawing, AppSettings::defaults(), anySymbol);
    const CommandPaletteItem& a = byId(off, "hotkey.screenDraw");
    const CommandPaletteItem& b = byId(on, "hotkey.screenDraw");
    EXPECT_EQ(a.id, b.id);
    EXPECT_FALSE(a == b);
    // a and b differ in their titles as well, so this copy changes isActive alone to show that ==
    // looks at it.
    CommandPaletteItem onlyActive = a;
    onlyActive.isActive = true;
    EXPECT_FALSE(onlyActive == a);
    EXPECT_TRUE(a == byId(off, "hotkey.screenDraw"));
}

// Case i has the numeric value i, so the list and the enum must be changed together.
TEST(LauncherAppActionsTest, ElevenCasesInOrderAndExactRawValues) {
    const auto& cases = LauncherAppActions::allCases();
    ASSERT_EQ(cases.size(), 11u);
    EXPECT_EQ(cases.front(), LauncherAppAction::settings);
    EXPECT_EQ(cases.back(), LauncherAppAction::copyDiagnostics);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(std::size_t(cases[i]), i);
    EXPECT_EQ(LauncherAppActions::fromRawValue(u"settings"), LauncherAppAction::settings);
    EXPECT_EQ(LauncherAppActions::fromRawValue(u"saveLastSnipAsPreset"),
              LauncherAppAction::saveLastSnipAsPreset);
    // Raw values are matched exactly: a capital letter or an empty text gives no action.
    EXPECT_EQ(LauncherAppActions::fromRawValue(u"Settings"), std::nullopt);
    EXPECT_EQ(LauncherAppActions::fromRawValue(u""), std::nullopt);
    for (LauncherAppAction a : cases) {
        // These three titles end in the single character U+2026; three full stops look much the
        // same but fail here.
        if (a == LauncherAppAction::changeVideoURL || a == LauncherAppAction::pinFile ||
            a == LauncherAppAction::saveLastSnipAsPreset) {
            EXPECT_TRUE(LauncherAppActions::info(a).title.endsWith(QChar(0x2026)));
            EXPECT_FALSE(LauncherAppActions::info(a).title.endsWith(QStringLiteral("...")));
        }
    }
}

// Until something sets them, the texts equal the default shortcuts: Ctrl+Alt+X is also what the
// default table lists for placement mode.
TEST(CommandPaletteModelTest, StartsEmptyWithTheDefaultShortcutTexts) {
    CommandPaletteModel model;
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.launcherShortcut(), "Ctrl+Alt+L");
    EXPECT_EQ(model.placementShortcut(), "Ctrl+Alt+X");
}

}  // namespace
}  // namespace tolva
