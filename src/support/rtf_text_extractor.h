#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace tolva {

// Pulls the plain text out of an RTF document: paragraphs, line breaks, tabs,
// escaped and Unicode characters; font tables, pictures and other hidden
// destinations are skipped. Works in one pass with bounded memory, whatever
// the input (unbalanced braces, deep nesting, oversized numbers).
class RtfTextExtractor {
public:
    // Documents longer than this are not read.
    static constexpr qsizetype kMaxInputBytes = 8 * 1024 * 1024;

    // The text, or nothing when `rtf` is not an RTF document or too long.
    static std::optional<QString> plainText(const QByteArray& rtf);
};

}  // namespace tolva
