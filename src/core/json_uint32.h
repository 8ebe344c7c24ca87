#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace tolva {

// Reads a whole number that fits 32 unsigned bits. An integral floating value
// such as 5.0 is accepted (it is the same number); fractions, negatives,
// values above 4294967295, non-finite values and non-numbers fail.
std::optional<std::uint32_t> uint32FromJson(const nlohmann::ordered_json& j);
std::optional<std::uint32_t> uint32FromJson(const nlohmann::json& j);

}  // namespace tolva
