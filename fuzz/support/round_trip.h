#pragma once

// Decode → encode → decode through the stored text, for JSON readers.

#include <optional>
#include <string>

#include "support/fuzz_support.h"

namespace tolva::fuzz {

inline const nlohmann::ordered_json& unwrap(const nlohmann::ordered_json& j) { return j; }
inline const nlohmann::ordered_json& unwrap(const std::optional<nlohmann::ordered_json>& j) {
    FUZZ_CHECK(j.has_value(), "a value that was read can be written");
    return *j;
}

// When `read` accepts `json`, what `write` makes of the value must read back
// (after a trip through its text, as the file stores it) as the same value.
template <class Read, class Write>
void checkRoundTrip(const nlohmann::ordered_json& json, Read read, Write write, const char* what) {
    const auto value = read(json);
    if (!value) return;
    const std::string text = unwrap(write(*value)).dump();
    const auto reparsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (reparsed.is_discarded()) failed(what, "written JSON parses", __FILE__, __LINE__);
    const auto again = read(reparsed);
    if (!again) failed(what, "written value reads back", __FILE__, __LINE__);
    if (!(*again == *value)) failed(what, "written value reads back as the same value", __FILE__, __LINE__);
    if (unwrap(write(*again)).dump() != text) failed(what, "writing is a fixed point", __FILE__, __LINE__);
}

}  // namespace tolva::fuzz
