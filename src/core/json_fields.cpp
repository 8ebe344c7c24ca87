/*
 * Converts JSON values of the settings document into integers and UUIDs, checking type and range
 * before each conversion so that a bad value gives nothing.
 */
#include "core/json_fields.h"

namespace tolva::json_fields {

namespace {
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

std::optional<std::int64_t> readInt64(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(INT64_MAX)) return std::nullopt;
        return std::int64_t(u);
    }
    // Also true for unsigned values, so the unsigned test has to come first to catch those above
    // INT64_MAX.
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is exactly representable; every double below it converts.
        if (!std::isfinite(d) || d != std::floor(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

// Narrows the result of readInt64(), so 5.0 reads as 5 and 4294967296 fails.
std::optional<std::uint32_t> readUInt32(const Json& v) {
    const auto whole = readInt64(v);
    if (!whole || *whole < 0 || *whole > std::int64_t(UINT32_MAX)) return std::nullopt;
    return std::uint32_t(*whole);
}

std::optional<QUuid> readUuid(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 36) return std::nullopt;
    // QUuid::fromString also takes other spellings, such as braces, so the 8-4-4-4-12 shape is
    // checked beforehand.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? s[i] != '-' : !isHexDigit(s[i])) return std::nullopt;
    }
    const QUuid id = QUuid::fromString(QLatin1String(s.data(), qsizetype(s.size())));
    return id;
}

// readUuid() accepts this form, so written ids read back.
std::string uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

}  // namespace tolva::json_fields
