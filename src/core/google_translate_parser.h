#pragma once

#include <optional>

#include <QByteArray>

#include "core/translation_result.h"

namespace tolva {

// Reads the reply body of the web translation endpoint, a JSON array such as
// [[["Hallo Welt","Hello world",null,null,1]],null,"en"]: the first element
// lists the translated segments, the third (when a string) is the detected
// source language.
//
// The body comes from the network: any shape that is not the expected one
// gives nothing, never an error. The reply is read in one streaming pass that
// keeps only the pieces it needs, so work and memory grow linearly with the
// body whatever its nesting.
class GoogleTranslateParser {
public:
    GoogleTranslateParser() = delete;

    // The joined segments, trimmed, with the detected language; nothing when
    // the body is not JSON, not of that shape, or carries only white space.
    static std::optional<TranslationResult> parse(const QByteArray& body);
};

}  // namespace tolva
