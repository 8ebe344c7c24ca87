// Key combinations as the settings store them: what reads writes back to
// the same combination, and every combination has both texts the user may
// read and a key position or none, whatever its numbers.

#include "core/key_combo.h"
#include "core/key_code_names.h"
#include "platform/x11/mac_key_table.h"
#include "support/round_trip.h"

using namespace tolva;
using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = fuzz::parseJson(fuzz::bytes(data, size));
    if (!json) return 0;
    const auto readCombo = [](const Json& j) { return keyComboFromJson(j); };
    fuzz::checkRoundTrip(*json, readCombo, keyComboToJson, "key combination");
    const auto combo = readCombo(*json);
    if (!combo) return 0;
    (void)combo->displayString();
    (void)combo->nativeText();
    (void)KeyCodeNames::name(combo->keyCode);
    if (const char* position = MacKeyTable::xkbKeyName(combo->keyCode)) {
        const auto back = MacKeyTable::macKeyCode(position);
        FUZZ_CHECK(back.has_value(), "a key position maps back to a key code");
    }
    return 0;
}
