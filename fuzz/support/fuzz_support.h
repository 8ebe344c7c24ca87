#pragma once

// Shared by the fuzz targets: the checks of the properties a target asserts
// (a failed one aborts, so libFuzzer keeps the input as a crash), a private
// folder for targets that go through files, and JSON parsing without
// exceptions.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// Aborts with the property's text when `condition` is false.
#define FUZZ_CHECK(condition, what)                                                    \
    do {                                                                               \
        if (!(condition)) ::tolva::fuzz::failed(what, #condition, __FILE__, __LINE__); \
    } while (0)

namespace tolva::fuzz {

[[noreturn]] void failed(const char* what, const char* condition, const char* file, int line);

// The input as bytes (no copy; valid for the call).
inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The same folder for the whole run, emptied by each call: a target that
// reads and writes files starts every input from nothing.
QString freshFolder();

bool writeFile(const QString& path, const QByteArray& bytes);
std::optional<QByteArray> readFile(const QString& path);

// Every file in `folder` whose name starts with `prefix`.
QStringList filesStartingWith(const QString& folder, const QString& prefix);

// nullopt when the bytes are not JSON; never throws.
std::optional<nlohmann::ordered_json> parseJson(const QByteArray& bytes);

}  // namespace tolva::fuzz
