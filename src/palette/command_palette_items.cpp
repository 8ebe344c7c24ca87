/*
 * Turns the launcher's live states and the stored shortcuts into the flat list of tiles the
 * palette shows. The shared actions come first, in the order the catalog gives them, and the
 * palette-only actions follow. Ids carry a "hotkey." or "app." prefix, so equal raw values in the
 * two sets cannot collide.
 */
#include "palette/command_palette_items.h"

#include "core/app_settings.h"
#include "core/launcher_catalog.h"
#include "palette/launcher_app_action_info.h"

namespace tolva::CommandPaletteItems {

QString shortcutText(const AppSettings& settings, HotkeyAction action) {
    const std::optional<KeyCombo> combo = settings.combo(action);
    return combo ? combo->nativeText() : notSet;
}

std::vector<CommandPaletteItem> build(const LauncherActivity& activity, const AppSettings& settings,
                                      const std::function<bool(const QString&)>& symbolExists,
                                      const std::set<QString>& unavailable) {
    std::vector<CommandPaletteItem> items;
    const std::vector<LauncherActionState> states = LauncherCatalog::states(activity);
    items.reserve(states.size() + LauncherAppActions::count);
    for (const LauncherActionState& state : states) {
        const HotkeyAction a = state.action;
        QString shortcut = shortcutText(settings, a);
        // The mark needs a bound combo: an unbound action stays "Not set" even when its raw value
        // is in `unavailable`.
        if (settings.combo(a) && unavailable.count(a.rawValue()))
            shortcut += QStringLiteral(" (unavailable)");
        items.push_back({QStringLiteral("hotkey.") + a.rawValue(), state.title, a.detail(), shortcut,
                         a.symbolName(), a.category().title(), state.isActive, state.isEnabled,
                         LauncherAction::hotkey(a)});
    }
    const QString app = HotkeyAction::Category(HotkeyAction::Category::app).title();
    for (LauncherAppAction a : LauncherAppActions::allCases()) {
        const LauncherAppActionInfo& info = LauncherAppActions::info(a);
        // Among the palette-only actions just unlockClickThrough can be disabled, namely while
        // `activity` reports no click-through.
        const bool enabled = a != LauncherAppAction::unlockClickThrough || activity.isClickThrough;
        // An empty `symbolExists` is tested first because calling an empty std::function throws;
        // the icon is then "circle".
        const QString icon =
            symbolExists && symbolExists(info.symbolName) ? info.symbolName : QStringLiteral("circle");
        items.push_back({QStringLiteral("app.") + LauncherAppActions::rawValue(a), info.title, info.detail,
                         info.shortcut, icon, app, false, enabled, LauncherAction::app(a)});
    }
    return items;
}

}  // namespace tolva::CommandPaletteItems
