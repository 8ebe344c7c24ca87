/*
 * Turns a key combination into text, either with modifier symbols or with modifier words, and
 * converts it to and from JSON. Both texts treat the function key alone as a special case and
 * otherwise put the modifiers before the key's name.
 */
#include "core/key_combo.h"

#include <nlohmann/json.hpp>

#include "core/json_uint32.h"
#include "core/key_code_names.h"

namespace tolva {

QString KeyCombo::displayString() const {
    if (isFunctionKeyAlone()) return QStringLiteral("fn");
    return modifiers.symbols() + KeyCodeNames::name(keyCode);
}

namespace {

// Keys whose model name is a Mac glyph get the word Qt shows for them.
QString nativeKeyName(std::uint32_t keyCode) {
    // Codes not listed fall through to the shared table, so 1 gives "S" and 49 gives "Space".
    switch (keyCode) {
        case 36:
            return QStringLiteral("Return");
        case 48:
            return QStringLiteral("Tab");
        case 51:
            return QStringLiteral("Backspace");
        case 53:
            return QStringLiteral("Esc");
        case 63:
            return QStringLiteral("Fn");
        case 115:
            return QStringLiteral("Home");
        case 116:
            return QStringLiteral("PgUp");
        case 117:
            return QStringLiteral("Del");
        case 119:
            return QStringLiteral("End");
        case 121:
            return QStringLiteral("PgDown");
        case 123:
            return QStringLiteral("Left");
        case 124:
            return QStringLiteral("Right");
        case 125:
            return QStringLiteral("Down");
        case 126:
            return QStringLiteral("Up");
        default:
            return KeyCodeNames::name(keyCode);
    }
}

}  // namespace

QString KeyCombo::nativeText() const {
    if (isFunctionKeyAlone()) return QStringLiteral("Fn");
    QString text;
    // The order of the calls below fixes the order of the words: key 1 with control and shift
    // becomes "Ctrl+Shift+S".
    const auto add = [&](ModifierSet m, const char* word) {
        if (modifiers.contains(m)) text += QLatin1String(word) + QLatin1Char('+');
    };
    // When the key is the function key itself, its modifier is left out so that it is not named
    // twice.
    if (keyCode != functionKeyCode) add(ModifierSet::function, "Fn");
    add(ModifierSet::control, "Ctrl");
    add(ModifierSet::option, "Alt");
    add(ModifierSet::shift, "Shift");
    add(ModifierSet::command, "Super");
    return text + nativeKeyName(keyCode);
}

// The ordered type keeps insertion order, so keyCode is written before modifiers.
nlohmann::ordered_json keyComboToJson(const KeyCombo& combo) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["keyCode"] = combo.keyCode;
    j["modifiers"] = combo.modifiers.rawValue();
    return j;
}

namespace {

// Shared by both JSON types. Further keys in the object are ignored.
template <typename Json>
std::optional<KeyCombo> readCombo(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto code = j.find("keyCode");
    const auto mods = j.find("modifiers");
    // Neither key has a default: {"keyCode": 1} gives nothing, while {"keyCode": 1.0, "modifiers":
    // 3} reads as key 1 with raw modifiers 3.
    if (code == j.end() || mods == j.end()) return std::nullopt;
    const auto keyCode = uint32FromJson(*code);
    const auto raw = uint32FromJson(*mods);
    if (!keyCode || !raw) return std::nullopt;
    // Any 32-bit key code is accepted, even one without a name; display then falls back to "Key "
    // and the number.
    return KeyCombo(*keyCode, ModifierSet(*raw));
}

}  // namespace

std::optional<KeyCombo> keyComboFromJson(const nlohmann::ordered_json& j) { return readCombo(j); }
std::optional<KeyCombo> keyComboFromJson(const nlohmann::json& j) { return readCombo(j); }

}  // namespace tolva
