#pragma once

#include <cstddef>
#include <string>

namespace tolva::test {

// A readable, stable name for the `index`th case of a table from its text:
// the position (names stay unique), then the text's ASCII letters and digits
// with every other run as one '_', cut at 40 characters.
inline std::string caseName(std::size_t index, const char* text) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (const char* c = text ? text : ""; *c && name.size() < 40; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        const bool plain = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (plain) {
            if (gap) name += '_';
            name += char(u);
        }
        gap = !plain;
    }
    return name;
}

}  // namespace tolva::test
