#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringView>

#include "common/launcher_action.h"

namespace tolva {

// The fixed texts of one palette-only action.
struct LauncherAppActionInfo {
    const char* rawValue;
    QString title;
    QString detail;
    // The icon's name in our symbol set.
    QString symbolName;
    // The shortcut the tile shows (empty for most).
    QString shortcut;
};

namespace LauncherAppActions {

inline constexpr std::size_t count = 11;

// In the palette's order, settings first.
const std::array<LauncherAppAction, count>& allCases();
const LauncherAppActionInfo& info(LauncherAppAction action);
QString rawValue(LauncherAppAction action);
// The action with exactly this case name (case-sensitive), or none.
std::optional<LauncherAppAction> fromRawValue(QStringView raw);

}  // namespace LauncherAppActions

}  // namespace tolva
