#pragma once

#include <vector>

#include <QString>

#include "palette/command_palette_item.h"

namespace tolva {

// The palette's tiles grouped by category, and the typed filter.
namespace CommandPaletteGroups {

struct Group {
    QString category;
    std::vector<CommandPaletteItem> items;
};

// One group per category, in the order the categories first appear; each
// keeps its items in their order, also when they are not adjacent.
std::vector<Group> groups(const std::vector<CommandPaletteItem>& items);

// True when every word of `query` (case and accents aside) stands in the
// tile's title or starts a word of its category; an empty query matches
// everything.
bool matches(const CommandPaletteItem& item, const QString& query);

// The items that match, in their order.
std::vector<CommandPaletteItem> filtered(const std::vector<CommandPaletteItem>& items, const QString& query);

}  // namespace CommandPaletteGroups

}  // namespace tolva
