/*
 * Writes a modifier set as symbols for display and as its raw number in JSON.
 */
#include "core/modifier_set.h"

#include <nlohmann/json.hpp>

#include "core/json_uint32.h"

namespace tolva {

QString ModifierSet::symbols() const {
    QString s;
    // The order is fixed by these lines, so equal sets give the same text.
    if (contains(function)) s += QStringLiteral("fn");
    if (contains(control)) s += QChar(0x2303);
    if (contains(option)) s += QChar(0x2325);
    if (contains(shift)) s += QChar(0x21E7);
    if (contains(command)) s += QChar(0x2318);
    return s;
}

nlohmann::ordered_json modifierSetToJson(ModifierSet m) { return m.rawValue(); }

std::optional<ModifierSet> modifierSetFromJson(const nlohmann::ordered_json& j) {
    // Tests that a number was read, not that it is non-zero: 0 gives a set, while a failed read
    // gives none.
    if (auto raw = uint32FromJson(j)) return ModifierSet(*raw);
    return std::nullopt;
}

std::optional<ModifierSet> modifierSetFromJson(const nlohmann::json& j) {
    if (auto raw = uint32FromJson(j)) return ModifierSet(*raw);
    return std::nullopt;
}

}  // namespace tolva
