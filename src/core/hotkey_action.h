#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include <QString>
#include <QStringView>
#include <nlohmann/json_fwd.hpp>

#include "core/key_combo.h"

namespace tolva {
class HotkeyAction;
}

template <>
struct std::hash<tolva::HotkeyAction> {
    std::size_t operator()(tolva::HotkeyAction a) const noexcept;
};

namespace tolva {

// Everything the user can trigger by keyboard, wheel, palette or menu. The raw
// value is the case name ("snip", "livePin", …). Usable in a switch:
//   switch (action) { case HotkeyAction::snip: … }
class HotkeyAction {
public:
    enum Value : std::uint8_t {
        snip,
        livePin,
        delayedSnip,
        scrollingSnip,
        repeatSnip,
        pinClipboard,
        ocrRegion,
        closePin,
        closeAllPins,
        toggleClickThrough,
        toggleAnnotation,
        openMedia,
        hideMedia,
        screenDraw,
        notes,
        calendar,
        placementMode,
        commandLauncher,
    };
    static constexpr std::size_t count = 18;

    // The groups of the shortcut list and the palette; the raw value is the
    // case name.
    class Category {
    public:
        enum Value : std::uint8_t { pins, media, screen, notes, window, app };
        static constexpr std::size_t count = 6;

        constexpr Category(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static std::optional<Category> fromRawValue(QStringView raw);
        static const std::array<Category, count>& allCases();
        QString rawValue() const;
        QString title() const;

    private:
        Value value_;
    };

    constexpr HotkeyAction(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The action with exactly this case name (case-sensitive), or none.
    static std::optional<HotkeyAction> fromRawValue(QStringView raw);
    // snip first, commandLauncher last.
    static const std::array<HotkeyAction, count>& allCases();
    // One default combination per action.
    static const std::unordered_map<HotkeyAction, KeyCombo>& defaultCombos();

    QString rawValue() const;
    QString title() const;
    // The help sentence of the shortcut list and the palette tiles.
    QString detail() const;
    // The icon's name in our symbol set.
    QString symbolName() const;
    Category category() const;
    // The action wheel shows the first sixteen actions.
    bool appearsInRadialMenu() const;

private:
    Value value_;
};

// JSON form: the raw value string; a string that names no action fails.
nlohmann::ordered_json hotkeyActionToJson(HotkeyAction action);
std::optional<HotkeyAction> hotkeyActionFromJson(const nlohmann::ordered_json& j);
std::optional<HotkeyAction> hotkeyActionFromJson(const nlohmann::json& j);

}  // namespace tolva

inline std::size_t std::hash<tolva::HotkeyAction>::operator()(tolva::HotkeyAction a) const noexcept {
    return static_cast<std::size_t>(static_cast<tolva::HotkeyAction::Value>(a));
}
