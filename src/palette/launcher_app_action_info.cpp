/*
 * Keeps the texts, icon and shortcut of the palette-only actions in one table, indexed by the
 * enum's numeric value. info() is the lookup the conversions go through: rawValue() reads a row's
 * identifier, and fromRawValue() walks allCases() to find the action that has it.
 */
#include "palette/launcher_app_action_info.h"

#include <QKeySequence>

namespace tolva::LauncherAppActions {

namespace {

using P = LauncherAppAction;

// Opening the settings is the application menu's Ctrl+, (written the way the
// desktop writes it).
QString settingsShortcut() {
    return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma))
        .toString(QKeySequence::NativeText);
}

// Row n describes the action with the numeric value n, so the rows must follow the order of the
// enum; swapping two would silently exchange their texts and identifiers. Too many rows fail to
// compile, but a forgotten one leaves an empty row at the end.
const std::array<LauncherAppActionInfo, count>& table() {
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid. The shortcut's text is fixed at that moment too.
    static const std::array<LauncherAppActionInfo, count> rows = {{
        {"settings", QStringLiteral("Settings"), QStringLiteral("Preferences, permissions, and shortcuts."),
         QStringLiteral("gearshape"), settingsShortcut()},
        {"welcome",
         QStringLiteral("Welcome Tour"),
         QStringLiteral("Replay the first-run tour."),
         QStringLiteral("sparkles"),
         {}},
        {"quickStart",
         QStringLiteral("Quick Start"),
         QStringLiteral("How pinning, video, and window placement work."),
         QStringLiteral("questionmark.circle"),
         {}},
        {"changeVideoURL",
         QStringLiteral("Change Video URL\u2026"),
         QStringLiteral("Paste a YouTube link or any video page."),
         QStringLiteral("link"),
         {}},
        {"translator",
         QStringLiteral("Open Translator"),
         QStringLiteral("Open the floating Google Translate window and type or paste text."),
         QStringLiteral("character.bubble"),
         {}},
        {"pinClipboard",
         QStringLiteral("Pin from Clipboard"),
         QStringLiteral("Pin an image, image file, or text from the clipboard."),
         QStringLiteral("doc.on.clipboard"),
         {}},
        {"pinFile",
         QStringLiteral("Pin a File\u2026"),
         QStringLiteral("Choose an image or text file to pin."),
         QStringLiteral("folder"),
         {}},
        {"saveLastSnipAsPreset",
         QStringLiteral("Save Last Snip as Preset\u2026"),
         QStringLiteral("Name the last snip region so it can be captured again with one click."),
         QStringLiteral("bookmark"),
         {}},
        {"comparePins",
         QStringLiteral("Compare Last Two Pins"),
         QStringLiteral("Open the two most recent pins side by side with shared zoom and pan."),
         QStringLiteral("rectangle.split.2x1"),
         {}},
        {"unlockClickThrough",
         QStringLiteral("Unlock Click-Through Windows"),
         QStringLiteral("Make every floating window interactive again."),
         QStringLiteral("lock.open"),
         {}},
        {"copyDiagnostics",
         QStringLiteral("Copy Diagnostics"),
         QStringLiteral("Copy app, permission, and shortcut status."),
         QStringLiteral("doc.on.doc"),
         {}},
    }};
    return rows;
}

}  // namespace

// This order is the one in which the tiles are built; lookups in the table do not depend on it. An
// action left out gets no tile and is not found by fromRawValue(), and the unfilled last entry
// becomes the action numbered 0 a second time.
const std::array<LauncherAppAction, count>& allCases() {
    static const std::array<LauncherAppAction, count> cases = {
        P::settings,        P::welcome, P::quickStart,           P::changeVideoURL, P::translator,
        P::pinClipboard,    P::pinFile, P::saveLastSnipAsPreset, P::comparePins,    P::unlockClickThrough,
        P::copyDiagnostics,
    };
    return cases;
}

// The index is not checked, so `action` must be numbered below `count`.
const LauncherAppActionInfo& info(LauncherAppAction action) { return table()[std::size_t(action)]; }

QString rawValue(LauncherAppAction action) { return QString::fromLatin1(info(action).rawValue); }

// The comparison is exact and case-sensitive: "pinFile" finds its action, while "pinfile" or an
// unknown name gives nullopt, which the caller has to handle.
std::optional<LauncherAppAction> fromRawValue(QStringView raw) {
    for (LauncherAppAction a : allCases()) {
        if (raw == QLatin1String(info(a).rawValue)) return a;
    }
    return std::nullopt;
}

}  // namespace tolva::LauncherAppActions
