#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace tolva {

// A set of modifier keys held as a 32-bit raw value. Bits without a member
// (above 16) are kept whole: they take part in comparisons but have no symbol
// and no effect on any rule.
class ModifierSet {
public:
    constexpr ModifierSet() = default;
    constexpr explicit ModifierSet(std::uint32_t rawValue) : raw_(rawValue) {}
    // The union of the members' bits.
    constexpr ModifierSet(std::initializer_list<ModifierSet> members) {
        for (ModifierSet m : members) raw_ |= m.raw_;
    }

    static const ModifierSet control;
    static const ModifierSet option;
    static const ModifierSet shift;
    static const ModifierSet command;
    static const ModifierSet function;

    constexpr std::uint32_t rawValue() const { return raw_; }
    constexpr bool isEmpty() const { return raw_ == 0; }

    constexpr ModifierSet unioned(ModifierSet o) const { return ModifierSet(raw_ | o.raw_); }
    constexpr ModifierSet intersected(ModifierSet o) const { return ModifierSet(raw_ & o.raw_); }
    constexpr ModifierSet symmetricDifference(ModifierSet o) const { return ModifierSet(raw_ ^ o.raw_); }
    constexpr ModifierSet subtracting(ModifierSet o) const { return ModifierSet(raw_ & ~o.raw_); }

    constexpr void insert(ModifierSet o) { raw_ |= o.raw_; }
    constexpr void remove(ModifierSet o) { raw_ &= ~o.raw_; }
    constexpr void update(ModifierSet o) { raw_ |= o.raw_; }

    // True when every bit of `o` is present (an empty `o` is always contained).
    constexpr bool contains(ModifierSet o) const { return (raw_ & o.raw_) == o.raw_; }
    constexpr bool isSubset(ModifierSet o) const { return (raw_ & ~o.raw_) == 0; }
    constexpr bool isSuperset(ModifierSet o) const { return o.isSubset(*this); }
    constexpr bool isDisjoint(ModifierSet o) const { return (raw_ & o.raw_) == 0; }

    // "fn" first, then ⌃ ⌥ ⇧ ⌘, without separators; unknown bits show nothing.
    QString symbols() const;

    friend constexpr bool operator==(ModifierSet, ModifierSet) = default;
    friend constexpr ModifierSet operator|(ModifierSet a, ModifierSet b) { return a.unioned(b); }
    friend constexpr ModifierSet operator&(ModifierSet a, ModifierSet b) { return a.intersected(b); }
    friend constexpr ModifierSet operator^(ModifierSet a, ModifierSet b) { return a.symmetricDifference(b); }
    friend constexpr ModifierSet operator-(ModifierSet a, ModifierSet b) { return a.subtracting(b); }

private:
    std::uint32_t raw_ = 0;
};

inline constexpr ModifierSet ModifierSet::control(1u);
inline constexpr ModifierSet ModifierSet::option(2u);
inline constexpr ModifierSet ModifierSet::shift(4u);
inline constexpr ModifierSet ModifierSet::command(8u);
inline constexpr ModifierSet ModifierSet::function(16u);

// JSON form: a bare number, the raw value. Reading fails unless the value is a
// number that is a whole value fitting an unsigned 32-bit integer.
nlohmann::ordered_json modifierSetToJson(ModifierSet m);
std::optional<ModifierSet> modifierSetFromJson(const nlohmann::ordered_json& j);
std::optional<ModifierSet> modifierSetFromJson(const nlohmann::json& j);

}  // namespace tolva
