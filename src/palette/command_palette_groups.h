#pragma once

#include <optional>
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

// How well the tile answers `query` (case and accents aside): every word
// must stand in the title or start a word of the category; each word counts
// most as a whole word of the title, then as the start of a title word, then
// anywhere in the title, least as the start of a category word. Nothing when
// a word is missing; 0 for an empty query.
std::optional<int> score(const CommandPaletteItem& item, const QString& query);

// True when `score` gives a value.
bool matches(const CommandPaletteItem& item, const QString& query);

// The items that match, best first; equal scores keep their order.
std::vector<CommandPaletteItem> filtered(const std::vector<CommandPaletteItem>& items, const QString& query);

}  // namespace CommandPaletteGroups

}  // namespace tolva
