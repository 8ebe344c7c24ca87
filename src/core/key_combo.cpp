#include "core/key_combo.h"

#include <nlohmann/json.hpp>

#include "core/json_uint32.h"
#include "core/key_code_names.h"

namespace tolva {

QString KeyCombo::displayString() const {
    if (isFunctionKeyAlone()) return QStringLiteral("fn");
    return modifiers.symbols() + KeyCodeNames::name(keyCode);
}

nlohmann::ordered_json keyComboToJson(const KeyCombo& combo) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["keyCode"] = combo.keyCode;
    j["modifiers"] = combo.modifiers.rawValue();
    return j;
}

namespace {

template <typename Json>
std::optional<KeyCombo> readCombo(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto code = j.find("keyCode");
    const auto mods = j.find("modifiers");
    if (code == j.end() || mods == j.end()) return std::nullopt;
    const auto keyCode = uint32FromJson(*code);
    const auto raw = uint32FromJson(*mods);
    if (!keyCode || !raw) return std::nullopt;
    return KeyCombo(*keyCode, ModifierSet(*raw));
}

}  // namespace

std::optional<KeyCombo> keyComboFromJson(const nlohmann::ordered_json& j) { return readCombo(j); }
std::optional<KeyCombo> keyComboFromJson(const nlohmann::json& j) { return readCombo(j); }

}  // namespace tolva
