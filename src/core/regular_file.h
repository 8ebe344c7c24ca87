#pragma once

#include <cstdint>

#include <QString>

#include "core/regular_file_content.h"

namespace tolva {

// Reads a file the program keeps (notes, defaults) without ever blocking: a
// FIFO or a device put in its place is reported, not waited on.
class RegularFile {
public:
    static constexpr std::int64_t kNoLimit = INT64_MAX;

    static RegularFileContent read(const QString& path, std::int64_t maximumBytes = kNoLimit);
};

}  // namespace tolva
