#pragma once

#include <string>

#include <QString>

namespace tolva {

// Why the settings document could not be read or written.
struct SettingsCodingError {
    enum class Kind {
        notJson,          // the bytes are not a JSON document we accept
        notAnObject,      // the document is not a JSON object
        unreadableValue,  // a value of a section that fails the whole document
        nonFiniteNumber,  // writing: not-a-number or infinity in the record
    };

    Kind kind = Kind::notJson;
    // Where: a top-level key when reading, a path such as
    // "capture.presets[0].region.selection[1][0]" when writing.
    std::string where;

    QString message() const;
};

}  // namespace tolva
