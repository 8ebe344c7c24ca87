/*
 * Reads a 32-bit unsigned number from either JSON type, with one range check for each way the
 * library stores numbers.
 */
#include "core/json_uint32.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tolva {
namespace {

// Kept at 64 bits so that values are compared before they are narrowed.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();

template <typename Json>
std::optional<std::uint32_t> read(const Json& j) {
    if (j.is_number_unsigned()) {
        const auto v = j.template get<std::uint64_t>();
        if (v > kMax) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.template get<std::int64_t>();
        // The sign test comes first, since a negative number cast to unsigned would turn huge.
        if (v < 0 || static_cast<std::uint64_t>(v) > kMax) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    }
    if (j.is_number_float()) {
        const double v = j.template get<double>();
        // The limit is exact as a double: 4294967295.0 passes, 4294967296.0 and 5.5 fail.
        if (!std::isfinite(v) || v < 0 || v > double(kMax) || std::floor(v) != v) return std::nullopt;
        return static_cast<std::uint32_t>(v);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> uint32FromJson(const nlohmann::ordered_json& j) { return read(j); }
std::optional<std::uint32_t> uint32FromJson(const nlohmann::json& j) { return read(j); }

}  // namespace tolva
