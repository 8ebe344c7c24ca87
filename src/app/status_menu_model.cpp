/*
 * Turns a snapshot of the program's state and settings into the rows of the status menu, and the
 * same state into the tray tooltip. Small helpers fill in one row each. `build` appends their
 * results top to bottom, so the order of its statements is the order of the menu. Rows that cannot
 * act now mostly stay in place but disabled; only the status lines and the two warning rows come
 * and go. Nothing is kept between calls, so a change of state shows only after another call.
 */
#include "app/status_menu_model.h"

#include "support/tolva_theme.h"

namespace tolva {

namespace {

using Kind = StatusMenuItem::Kind;
using Cmd = StatusMenuCommand;

// Shared by the status line and the tooltip, so both word the count alike: 1 gives "1 pin
// floating", 3 gives "3 pins floating".
QString pinsFloating(int count) {
    return count == 1 ? QStringLiteral("1 pin floating") : QString::number(count) + QStringLiteral(" pins floating");
}

StatusMenuItem separator() {
    StatusMenuItem item;
    item.kind = Kind::separator;
    return item;
}

// Leaves `enabled` false and the command at none, which is what makes the row plain text that
// can't be chosen.
StatusMenuItem label(const QString& title) {
    StatusMenuItem item;
    item.kind = Kind::label;
    item.title = title;
    return item;
}

// The tint passed here always fills the optional, even when the colour is invalid; a row meant to
// be untinted has to reset it afterwards.
StatusMenuItem action(const QString& text, const QString& symbol, const QColor& tint, bool enabled, Cmd command) {
    StatusMenuItem item;
    item.kind = Kind::action;
    item.title = text;
    item.symbolName = symbol;
    item.tint = tint;
    item.enabled = enabled;
    item.command = command;
    return item;
}

}  // namespace

// Both callbacks in `settings` may be unset. The rows then simply carry no shortcut text or no
// unavailable mark.
std::vector<StatusMenuItem> StatusMenuModel::build(const StatusMenuState& s, const StatusMenuSettings& settings) {
    std::vector<StatusMenuItem> menu;

    // Each line brings its own separator, so the lines need not know of one another. With notes
    // open and two pins the menu starts "Notes open", separator, "2 pins floating", separator;
    // with nothing going on it starts directly at the first command.
    auto statusLine = [&](bool shown, const QString& title) {
        if (!shown) return;
        menu.push_back(label(title));
        menu.push_back(separator());
    };
    statusLine(s.screenDrawActive, s.screenDrawClickThrough ? QStringLiteral("Screen drawing active — click-through")
                                                            : QStringLiteral("Screen drawing active"));
    statusLine(s.notesOpen, QStringLiteral("Notes open"));
    statusLine(s.miniCalendarOpen, QStringLiteral("Mini calendar open"));
    statusLine(s.translatorOpen, QStringLiteral("Translator open"));
    // The title is put together even for zero pins, but the line is then dropped.
    statusLine(s.pinCount > 0, pinsFloating(s.pinCount));

    // A row bound to a shortcut action: its symbol is the action's, and the
    // bound combination goes to the shortcut column.
    auto bound = [&](const QString& text, HotkeyAction hotkey, const QColor& tint, bool enabled, Cmd command) {
        StatusMenuItem item = action(text, hotkey.symbolName(), tint, enabled, command);
        // An empty `std::function` throws when called, hence the test before the call. An unset
        // callback and a cleared shortcut end the same way, with an empty shortcut column.
        const std::optional<KeyCombo> combo = settings.combo ? settings.combo(hotkey) : std::nullopt;
        if (combo) {
            item.shortcutText = combo->nativeText();
            // Asked only when a combination exists, so a cleared shortcut is never marked. A
            // failed Ctrl+Alt+S reads "Ctrl+Alt+S (unavailable)"; the row itself stays enabled,
            // since the menu can still run the command.
            if (settings.unavailable && settings.unavailable(hotkey))
                item.shortcutText += QStringLiteral(" (unavailable)");
        }
        return item;
    };
    auto add = [&](StatusMenuItem item) { menu.push_back(std::move(item)); };

    const bool anyPin = s.pinCount > 0;
    add(bound(QStringLiteral("Show All Actions"), HotkeyAction::commandLauncher, TolvaTheme::appNS(), true,
              Cmd::showActions));
    add(separator());
    add(bound(QStringLiteral("Snip and Pin"), HotkeyAction::snip, TolvaTheme::pinsNS(), true, Cmd::snip));
    add(bound(QStringLiteral("Live Pin…"), HotkeyAction::livePin, TolvaTheme::pinsNS(), true, Cmd::livePin));
    add(bound(QStringLiteral("Snip in 3 Seconds"), HotkeyAction::delayedSnip, TolvaTheme::pinsNS(), true,
              Cmd::delayedSnip));
    add(bound(QStringLiteral("Scrolling Screenshot…"), HotkeyAction::scrollingSnip, TolvaTheme::pinsNS(), true,
              Cmd::scrollingSnip));
    add(bound(QStringLiteral("Repeat Last Snip"), HotkeyAction::repeatSnip, TolvaTheme::pinsNS(), true,
              Cmd::repeatSnip));
    add(bound(QStringLiteral("Pin from Clipboard"), HotkeyAction::pinClipboard, TolvaTheme::pinsNS(), true,
              Cmd::pinClipboard));
    add(action(QStringLiteral("Pin a File…"), QStringLiteral("folder"), TolvaTheme::appNS(), true, Cmd::pinFile));

    // Filled by hand because a submenu runs nothing itself: its command stays none and only its
    // children act.
    StatusMenuItem presets;
    presets.kind = Kind::submenu;
    presets.title = QStringLiteral("Capture Presets");
    presets.symbolName = QStringLiteral("bookmark");
    presets.enabled = true;
    for (const CapturePreset& preset : settings.presets) {
        StatusMenuItem item = action(preset.name, QString(), QColor(), true, Cmd::runCapturePreset);
        // `action` has stored the invalid colour as a tint. Without the reset the row would count
        // as tinted instead of having none.
        item.tint.reset();
        // All preset rows share one command, so this copy is what tells them apart when one is
        // chosen.
        item.preset = preset;
        presets.children.push_back(std::move(item));
    }
    // The placeholder keeps the separator below from being the first child. No presets give three
    // children: placeholder, separator, save row. Two presets give four.
    if (settings.presets.empty()) presets.children.push_back(label(QStringLiteral("No saved presets")));
    presets.children.push_back(separator());
    presets.children.push_back(action(QStringLiteral("Save Last Snip as Preset…"), QStringLiteral("bookmark.fill"),
                                      TolvaTheme::captureNS(), true, Cmd::saveLastSnipAsPreset));
    // `presets` is moved from here, so any further child must be added above this line.
    add(std::move(presets));

    add(bound(QStringLiteral("Copy Text from Screen"), HotkeyAction::ocrRegion, TolvaTheme::pinsNS(), true,
              Cmd::ocrRegion));
    // The title names what a click will do, not the present state. The command is the same toggle
    // in both cases, as for the notes and calendar rows below.
    add(bound(s.screenDrawActive ? QStringLiteral("Stop Screen Drawing") : QStringLiteral("Start Screen Drawing"),
              HotkeyAction::screenDraw, TolvaTheme::drawNS(), true, Cmd::toggleScreenDraw));
    add(bound(s.notesOpen ? QStringLiteral("Hide Notes") : QStringLiteral("Show Notes"), HotkeyAction::notes,
              TolvaTheme::notesNS(), true, Cmd::toggleNotes));
    add(bound(s.miniCalendarOpen ? QStringLiteral("Hide Mini Calendar") : QStringLiteral("Show Mini Calendar"),
              HotkeyAction::calendar, TolvaTheme::notesNS(), true, Cmd::toggleCalendar));
    // Uses `action` rather than `bound`, so the symbol is named here and the shortcut column stays
    // empty.
    add(action(QStringLiteral("Open Translator"), QStringLiteral("character.bubble.fill"), TolvaTheme::translateNS(),
               true, Cmd::openTranslator));
    // "The focused pin" is the one with the keyboard, else the newest one
    // shown: with any pin open there is one, as for the shortcuts.
    add(bound(QStringLiteral("Close Focused Pin"), HotkeyAction::closePin, TolvaTheme::pinsNS(), anyPin,
              Cmd::closeFocused));
    add(bound(QStringLiteral("Annotate Focused Pin"), HotkeyAction::toggleAnnotation, TolvaTheme::pinsNS(),
              anyPin, Cmd::toggleAnnotation));
    add(bound(QStringLiteral("Close All Pins"), HotkeyAction::closeAllPins, TolvaTheme::pinsNS(), anyPin,
              Cmd::closeAll));
    // Needs two pins, not just one: with a count of 1 the closing and annotating rows above are
    // enabled while this one is grey.
    add(action(QStringLiteral("Compare Last Two Pins"), QStringLiteral("rectangle.split.2x1"), TolvaTheme::videoNS(),
               s.pinCount > 1, Cmd::comparePins));
    add(bound(QStringLiteral("Watch Video"), HotkeyAction::openMedia, TolvaTheme::videoNS(), true, Cmd::watchVideo));
    // `mediaHidden` picks the title and `mediaOpen` decides whether the row can be used. A hidden
    // video window must therefore still be reported as open, or it could not be shown again from
    // here.
    add(bound(s.mediaHidden ? QStringLiteral("Show Video Window") : QStringLiteral("Hide Video Window"),
              HotkeyAction::hideMedia, TolvaTheme::videoNS(), s.mediaOpen, Cmd::toggleMediaVisibility));
    add(action(QStringLiteral("Close Video Window"), QStringLiteral("xmark.circle.fill"), TolvaTheme::dangerNS(),
               s.mediaOpen, Cmd::closeMedia));
    add(action(QStringLiteral("Bring Floating Windows Onscreen"), QStringLiteral("rectangle.on.rectangle"),
               TolvaTheme::windowsNS(), anyPin || s.mediaOpen, Cmd::gatherPins));
    // Any one of the three sources is enough, so the row is enabled for a click-through video or
    // drawing layer even with no pins at all.
    add(action(QStringLiteral("Unlock Click-Through Windows"), QStringLiteral("cursorarrow.click.2"),
               TolvaTheme::soundNS(), s.clickThroughCount > 0 || s.mediaClickThrough || s.screenDrawClickThrough,
               Cmd::makePinsInteractive));
    add(separator());
    add(bound(QStringLiteral("Place Window with Mouse"), HotkeyAction::placementMode, TolvaTheme::windowsNS(), true,
              Cmd::placeWindow));
    add(separator());
    // The two warning rows are left out, not greyed, when there is nothing to report. The
    // separator above still has rows under it, because the update row always follows.
    if (s.permissionsMissing) {
        add(action(QStringLiteral("Permissions Needed…"), QStringLiteral("lock.shield.fill"), TolvaTheme::dangerNS(),
                   true, Cmd::permissions));
    }
    // Runs the same command as the Settings row, so a command does not identify a single row. Two
    // failures read "Shortcuts Unavailable (2)…".
    if (settings.failedHotkeyCount > 0) {
        add(action(QStringLiteral("Shortcuts Unavailable (") + QString::number(settings.failedHotkeyCount) +
                       QStringLiteral(")…"),
                   QStringLiteral("keyboard.fill"), TolvaTheme::drawNS(), true, Cmd::settings));
    }
    add(action(QStringLiteral("Check for Updates…"), QStringLiteral("arrow.triangle.2.circlepath"),
               TolvaTheme::appNS(), true, Cmd::checkForUpdates));
    add(action(QStringLiteral("Settings…"), QStringLiteral("gearshape.fill"), TolvaTheme::appNS(), true,
               Cmd::settings));
    add(action(QStringLiteral("Welcome Tour"), QStringLiteral("sparkles"), TolvaTheme::appNS(), true,
               Cmd::onboarding));
    add(separator());
    add(action(QStringLiteral("Quit Tarnwick"), QStringLiteral("power"), TolvaTheme::dangerNS(), true, Cmd::quit));
    return menu;
}

// The first match wins, so screen drawing hides the pin count: three pins while drawing still read
// "Tarnwick — screen drawing". The click-through case must be tested before the plain one, which
// would also match it.
QString StatusMenuModel::tooltip(const StatusMenuState& s) {
    if (s.screenDrawActive && s.screenDrawClickThrough) return QStringLiteral("Tarnwick — screen drawing (click-through)");
    if (s.screenDrawActive) return QStringLiteral("Tarnwick — screen drawing");
    if (s.pinCount <= 0) return QStringLiteral("Tarnwick");
    return QStringLiteral("Tarnwick — ") + pinsFloating(s.pinCount);
}

}  // namespace tolva
