/*
 * Checks how StatusMenuModel turns a state and the settings into menu rows and a tooltip, without
 * creating a menu or a tray icon. Each test builds a vector of StatusMenuItem and reads it in one
 * of two ways: outline() flattens it to text for checks of order and wording, while find() and
 * item() pick a row by its command for checks of its fields. The settings come from two helpers,
 * one with the default shortcuts and one with none, and a test changes only what it is about.
 */
#include <gtest/gtest.h>

#include <QUuid>

#include "app/status_menu_model.h"
#include "support/tolva_theme.h"

namespace tolva {
namespace {

using Kind = StatusMenuItem::Kind;
using Cmd = StatusMenuCommand;

// The settings as a fresh install has them: every action on its default.
StatusMenuSettings defaults() {
    StatusMenuSettings s;
    s.combo = [](HotkeyAction a) -> std::optional<KeyCombo> { return HotkeyAction::defaultCombos().at(a); };
    return s;
}

// With no shortcuts, each row of outline() is just its title, so tests can look for whole rows
// without knowing the default keys.
StatusMenuSettings noShortcuts() {
    StatusMenuSettings s;
    s.combo = [](HotkeyAction) -> std::optional<KeyCombo> { return std::nullopt; };
    return s;
}

// The menu's titles top to bottom, a separator as "-", a submenu's rows
// indented under it, a shortcut after a tab as its column shows it.
QStringList outline(const std::vector<StatusMenuItem>& items, const QString& indent = {}) {
    // Calls itself for submenus, so the children's rows come directly after their parent, two
    // spaces further in.
    QStringList out;
    for (const StatusMenuItem& item : items) {
        // A row titled Snip and Pin with the shortcut Ctrl+Alt+S becomes both texts with a tab
        // between them. Without a shortcut there is no tab either.
        const QString text = item.shortcutText.isEmpty() ? item.title : item.title + "\t" + item.shortcutText;
        // The indent goes before separators too, so one inside a submenu reads as two spaces and a
        // dash.
        out << indent + (item.kind == Kind::separator ? QStringLiteral("-") : text);
        if (item.kind == Kind::submenu) out << outline(item.children, indent + QStringLiteral("  "));
    }
    return out;
}

// Goes depth first and returns the first match, which matters for a command that several rows
// share, such as Cmd::settings. The pointer leads into the vector passed in, so that vector must
// outlive it.
const StatusMenuItem* find(const std::vector<StatusMenuItem>& items, Cmd command) {
    for (const StatusMenuItem& item : items) {
        // The kind is compared as well, so a label, a separator or a submenu row is never
        // returned, whatever its command.
        if (item.kind == Kind::action && item.command == command) return &item;
        if (const StatusMenuItem* inner = find(item.children, command)) return inner;
    }
    return nullptr;
}

// Lets a test read a row's fields without a null check. A missing row is recorded as a failure,
// and the caller then goes on with an empty item instead of crashing.
const StatusMenuItem& item(const std::vector<StatusMenuItem>& items, Cmd command) {
    const StatusMenuItem* found = find(items, command);
    EXPECT_NE(found, nullptr);
    // Static because the function returns a reference, which a local item would leave dangling.
    static const StatusMenuItem none;
    return found ? *found : none;
}

TEST(StatusMenuModelTest, IdleMenuFromTopToBottom) {
    const QStringList expected = {
        "Show All Actions\tCtrl+Alt+L",
        "-",
        "Snip and Pin\tCtrl+Alt+S",
        "Live Pin…\tCtrl+Alt+Shift+S",
        "Snip in 3 Seconds\tCtrl+Alt+Shift+D",
        "Scrolling Screenshot…\tCtrl+Alt+Shift+G",
        "Repeat Last Snip\tCtrl+Alt+R",
        "Pin from Clipboard\tCtrl+Alt+Shift+V",
        "Pin a File…",
        "Capture Presets",
        "  No saved presets",
        "  -",
        "  Save Last Snip as Preset…",
        "Copy Text from Screen\tCtrl+Alt+O",
        "Start Screen Drawing\tCtrl+Alt+D",
        "Show Notes\tCtrl+Alt+N",
        "Show Mini Calendar\tCtrl+Alt+C",
        "Open Translator",
        "Close Focused Pin\tCtrl+Alt+W",
        "Annotate Focused Pin\tCtrl+Alt+A",
        "Close All Pins\tCtrl+Alt+Shift+X",
        "Compare Last Two Pins",
        "Watch Video\tCtrl+Alt+V",
        "Hide Video Window\tCtrl+Alt+H",
        "Close Video Window",
        "Bring Floating Windows Onscreen",
        "Unlock Click-Through Windows",
        "-",
        "Place Window with Mouse\tCtrl+Alt+X",
        "-",
        "Check for Updates…",
        "Settings…",
        "Welcome Tour",
        "-",
        "Quit Tarnwick",
    };
    // The empty braces give a default state: no pins, no video window, no widgets and no drawing.
    const auto menu = StatusMenuModel::build({}, defaults());
    const QStringList got = outline(menu);
    // Print both on failure so a changed default shortcut is easy to see.
    EXPECT_EQ(got.join(QLatin1Char(10)).toStdString(), expected.join(QLatin1Char(10)).toStdString());

    // Nothing is open: every pin and video row is off.
    for (Cmd off : {Cmd::closeFocused, Cmd::toggleAnnotation, Cmd::closeAll, Cmd::comparePins,
                    Cmd::toggleMediaVisibility, Cmd::closeMedia, Cmd::gatherPins, Cmd::makePinsInteractive}) {
        // The number of the command is printed because the loop would otherwise not tell which row
        // failed.
        EXPECT_FALSE(item(menu, off).enabled) << static_cast<int>(off);
    }
    EXPECT_TRUE(item(menu, Cmd::snip).enabled);
    EXPECT_EQ(item(menu, Cmd::snip).symbolName, "viewfinder");
    // Compared with the theme's own colour, so changing that colour in the theme does not break
    // the test.
    EXPECT_EQ(item(menu, Cmd::snip).tint, TolvaTheme::pinsNS());
    EXPECT_EQ(item(menu, Cmd::snip).shortcutText, "Ctrl+Alt+S");
    EXPECT_EQ(item(menu, Cmd::quit).tint, TolvaTheme::dangerNS());
    EXPECT_EQ(item(menu, Cmd::quit).symbolName, "power");
}

TEST(StatusMenuModelTest, AShortcutThatCouldNotBeRegisteredIsShownAsUnavailable) {
    StatusMenuSettings settings = defaults();
    // Reports a single action as not registered, to show that the mark stays on its own row.
    settings.unavailable = [](HotkeyAction a) { return a == HotkeyAction::screenDraw; };
    const auto menu = StatusMenuModel::build({}, settings);
    // The combination is still shown in front of the mark, so the user can see which keys failed.
    EXPECT_EQ(item(menu, Cmd::toggleScreenDraw).shortcutText, "Ctrl+Alt+D (unavailable)");
    EXPECT_EQ(item(menu, Cmd::snip).shortcutText, "Ctrl+Alt+S");
}

TEST(StatusMenuModelTest, ClearedShortcutLeavesTheBareTitle) {
    const auto menu = StatusMenuModel::build({}, noShortcuts());
    // The title is checked with and without a shortcut, because the keys belong in shortcutText
    // and must not be added to the title.
    EXPECT_EQ(item(menu, Cmd::repeatSnip).title, "Repeat Last Snip");
    EXPECT_TRUE(item(menu, Cmd::repeatSnip).shortcutText.isEmpty());
    const auto withDefault = StatusMenuModel::build({}, defaults());
    EXPECT_EQ(item(withDefault, Cmd::repeatSnip).title, "Repeat Last Snip");
    EXPECT_EQ(item(withDefault, Cmd::repeatSnip).shortcutText, "Ctrl+Alt+R");
}

// One state with what the menu and the tooltip should make of it. Commands in neither list are not
// checked, so a case names only the rows it is about, and an empty list checks nothing.
struct StateCase {
    const char* name;
    StatusMenuState state;
    QStringList statusLines;  // the disabled lines above the actions
    QString tooltip;
    std::vector<Cmd> enabled;
    std::vector<Cmd> disabled;
    // Has a default so that cases without a changed title can leave it out.
    std::vector<std::pair<Cmd, QString>> titles = {};
};

TEST(StatusMenuModelTest, StatusLinesTooltipAndEnabling) {
    StatusMenuState onePin;
    onePin.pinCount = 1;
    StatusMenuState twoPins;
    twoPins.pinCount = 2;
    // Pins and drawing together: the menu lists both, while the tooltip has room for the drawing
    // only.
    StatusMenuState drawingThreePins;
    drawingThreePins.pinCount = 3;
    drawingThreePins.screenDrawActive = true;
    // No pins here, so it is the drawing alone that must enable the row for unlocking
    // click-through windows.
    StatusMenuState drawingClickThrough;
    drawingClickThrough.screenDrawActive = true;
    drawingClickThrough.screenDrawClickThrough = true;
    // One of two pins lets clicks through, which is enough to enable unlocking. The status line
    // still counts both pins.
    StatusMenuState clickThroughPin;
    clickThroughPin.pinCount = 2;
    clickThroughPin.clickThroughCount = 1;
    // The video window adds no status line and leaves the tooltip bare, yet it counts as a window
    // to gather and to unlock.
    StatusMenuState mediaClickThroughOnly;
    mediaClickThroughOnly.mediaOpen = true;
    mediaClickThroughOnly.mediaClickThrough = true;
    // A hidden video window is still open, so it can be closed or gathered, and its row offers to
    // show it again.
    StatusMenuState mediaSlidOff;
    mediaSlidOff.mediaOpen = true;
    mediaSlidOff.mediaHidden = true;
    // These three each have a status line but are not counted as floating windows, so gathering
    // stays disabled.
    StatusMenuState widgets;
    widgets.notesOpen = true;
    widgets.miniCalendarOpen = true;
    widgets.translatorOpen = true;

    const StateCase cases[] = {
        // Whichever window has the keyboard: the focused pin is then the
        // newest, and the shortcuts act on it too.
        {"one pin", onePin, {"1 pin floating"}, "Tarnwick — 1 pin floating",
         {Cmd::closeFocused, Cmd::toggleAnnotation, Cmd::closeAll, Cmd::gatherPins},
         {Cmd::comparePins, Cmd::makePinsInteractive, Cmd::closeMedia}},
        {"two pins", twoPins, {"2 pins floating"}, "Tarnwick — 2 pins floating", {Cmd::comparePins}, {}},
        {"drawing with three pins", drawingThreePins, {"Screen drawing active", "3 pins floating"},
         "Tarnwick — screen drawing", {Cmd::comparePins}, {Cmd::makePinsInteractive},
         {{Cmd::toggleScreenDraw, "Stop Screen Drawing"}}},
        {"drawing click-through", drawingClickThrough, {"Screen drawing active — click-through"},
         "Tarnwick — screen drawing (click-through)", {Cmd::makePinsInteractive}, {Cmd::gatherPins}},
        {"a click-through pin", clickThroughPin, {"2 pins floating"}, "Tarnwick — 2 pins floating",
         {Cmd::makePinsInteractive}, {}},
        {"only the video window click-through", mediaClickThroughOnly, {}, "Tarnwick",
         {Cmd::makePinsInteractive, Cmd::gatherPins, Cmd::closeMedia, Cmd::toggleMediaVisibility},
         {Cmd::closeFocused}, {{Cmd::toggleMediaVisibility, "Hide Video Window"}}},
        {"video slid off", mediaSlidOff, {}, "Tarnwick",
         {Cmd::toggleMediaVisibility, Cmd::closeMedia, Cmd::gatherPins}, {Cmd::makePinsInteractive},
         {{Cmd::toggleMediaVisibility, "Show Video Window"}}},
        {"notes, calendar and translator open", widgets, {"Notes open", "Mini calendar open", "Translator open"},
         "Tarnwick", {}, {Cmd::gatherPins},
         {{Cmd::toggleNotes, "Hide Notes"}, {Cmd::toggleCalendar, "Hide Mini Calendar"}}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = StatusMenuModel::build(c.state, noShortcuts());
        EXPECT_EQ(StatusMenuModel::tooltip(c.state), c.tooltip);

        // Each status line is a disabled label followed by its own separator;
        // the first action follows them.
        QStringList lines;
        std::size_t i = 0;
        // Steps over a label and its separator together and stops at the first row that is not a
        // label. Drawing with three pins has labels at 0 and 2, so i ends at 4. With no status
        // lines it stays 0.
        for (; i < menu.size() && menu[i].kind == Kind::label; i += 2) {
            EXPECT_FALSE(menu[i].enabled);
            EXPECT_EQ(menu[i].command, Cmd::none);
            // Stops the test before the next line could read past the end of the menu.
            ASSERT_LT(i + 1, menu.size());
            EXPECT_EQ(menu[i + 1].kind, Kind::separator);
            lines << menu[i].title;
        }
        EXPECT_EQ(lines, c.statusLines);
        ASSERT_LT(i, menu.size());
        // Also shows that no other row has slipped in between the status lines and the actions.
        EXPECT_EQ(menu[i].command, Cmd::showActions);

        for (Cmd on : c.enabled) EXPECT_TRUE(item(menu, on).enabled) << static_cast<int>(on);
        for (Cmd off : c.disabled) EXPECT_FALSE(item(menu, off).enabled) << static_cast<int>(off);
        for (const auto& [cmd, title] : c.titles) EXPECT_EQ(item(menu, cmd).title, title);
    }
}

TEST(StatusMenuModelTest, PermissionsAndFailedShortcutRowsOnlyWhenNeeded) {
    StatusMenuState missing;
    missing.permissionsMissing = true;
    StatusMenuSettings failed = noShortcuts();
    failed.failedHotkeyCount = 2;

    const auto plain = StatusMenuModel::build({}, noShortcuts());
    EXPECT_EQ(find(plain, Cmd::permissions), nullptr);
    // Searches for part of the title, so the row would be found whatever number it carries.
    EXPECT_FALSE(outline(plain).join('\n').contains("Shortcuts Unavailable"));

    const auto menu = StatusMenuModel::build(missing, failed);
    const QStringList rows = outline(menu);
    // Finds whole rows only, which works because noShortcuts() leaves no tab and keys after the
    // title.
    const qsizetype permissions = rows.indexOf("Permissions Needed…");
    // indexOf gives -1 for a missing row, and the lines below would then read outside the list.
    ASSERT_GE(permissions, 0);
    // The rows around it fix its place: the separator after the window row comes first, then
    // permissions, failed shortcuts and updates in one group.
    EXPECT_EQ(rows[permissions - 1], "-");
    EXPECT_EQ(rows[permissions - 2], "Place Window with Mouse");
    EXPECT_EQ(rows[permissions + 1], "Shortcuts Unavailable (2)…");
    EXPECT_EQ(rows[permissions + 2], "Check for Updates…");
    EXPECT_TRUE(item(menu, Cmd::permissions).enabled);
    EXPECT_EQ(item(menu, Cmd::permissions).symbolName, "lock.shield.fill");

    // The failed-shortcuts row opens the settings, like "Settings…".
    int settingsRows = 0;
    // Counts instead of using find(), which would stop at the first of the two rows.
    for (const StatusMenuItem& row : menu) settingsRows += row.command == Cmd::settings ? 1 : 0;
    EXPECT_EQ(settingsRows, 2);
}

TEST(StatusMenuModelTest, PresetsEachRunTheirOwnCopy) {
    StatusMenuSettings settings = noShortcuts();
    CapturePreset first;
    first.id = QUuid::createUuid();
    first.name = "Header";
    // A copy with the same name and a new id, so the two rows look alike and only the id tells
    // which preset a row runs.
    CapturePreset second = first;
    second.id = QUuid::createUuid();
    settings.presets = {first, second};

    const auto menu = StatusMenuModel::build({}, settings);
    const StatusMenuItem* presets = nullptr;
    // The loop would keep the last submenu it meets, and this menu has just one. The pointer leads
    // into menu.
    for (const StatusMenuItem& row : menu) {
        if (row.kind == Kind::submenu) presets = &row;
    }
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->title, "Capture Presets");
    EXPECT_EQ(presets->symbolName, "bookmark");
    EXPECT_FALSE(presets->tint.has_value());
    EXPECT_EQ(outline(presets->children), QStringList({"Header", "Header", "-", "Save Last Snip as Preset…"}));
    // Two presets come first, then the separator at 2 and the saving row at 3.
    const auto& kids = presets->children;
    EXPECT_EQ(kids[0].command, Cmd::runCapturePreset);
    EXPECT_EQ(kids[1].command, Cmd::runCapturePreset);
    // Both copies must be present before the next lines read their ids.
    ASSERT_TRUE(kids[0].preset && kids[1].preset);
    EXPECT_EQ(kids[0].preset->id, first.id);
    EXPECT_EQ(kids[1].preset->id, second.id);
    EXPECT_TRUE(kids[0].enabled);
    EXPECT_TRUE(kids[0].symbolName.isEmpty());
    EXPECT_EQ(kids[3].command, Cmd::saveLastSnipAsPreset);
    EXPECT_EQ(kids[3].symbolName, "bookmark.fill");
    EXPECT_EQ(kids[3].tint, TolvaTheme::captureNS());
}

}  // namespace
}  // namespace tolva
