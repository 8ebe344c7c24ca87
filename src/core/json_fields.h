#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>

// Readers for the value forms of the settings document. Each returns nullopt
// when the value has the wrong JSON type or does not fit the field; none of
// them throws.
namespace tolva::json_fields {

using Json = nlohmann::ordered_json;

// The value under `key` of an object, or nullptr when the key is absent or
// holds null (null counts as absent for optional keys).
inline const Json* present(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::optional<bool> readBool(const Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

// Whole numbers: a JSON number without a fractional part that fits the field.
// An integral decimal such as 5.0 is the same number and is accepted, as the
// key combination's reader does; 5.5, negatives in unsigned fields and values
// out of range cannot be read.
std::optional<std::int64_t> readInt64(const Json& v);
std::optional<std::uint32_t> readUInt32(const Json& v);

// Any JSON number; a value that is not finite does not fit a double field.
inline std::optional<double> readDouble(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

inline std::optional<QString> readString(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return QString::fromStdString(v.get_ref<const std::string&>());
}

// The canonical 36-character form, digits in either case.
std::optional<QUuid> readUuid(const Json& v);
// Upper-case digits, no braces.
std::string uuidText(const QUuid& id);

// Reads the optional key into `field` with `reader`: an absent or null key
// leaves the field as it is (its default); false when the value is present but
// cannot be read.
template <typename T, typename Reader>
bool readOptional(const Json& object, const char* key, T& field, Reader reader) {
    const Json* v = present(object, key);
    if (!v) return true;
    auto read = reader(*v);
    if (!read) return false;
    field = std::move(*read);
    return true;
}

}  // namespace tolva::json_fields
