#pragma once

#include <utility>
#include <variant>

#include <QString>
#include <QStringList>

#include "common/ocr_error.h"

namespace tolva {

// What one image shows: its text lines in reading order, joined with line
// feeds and trimmed at both ends, and the distinct barcode payloads in
// ascending order. At least one of the two is non-empty when it is delivered
// as a success.
struct OcrResult {
    QString text;
    QStringList barcodes;

    friend bool operator==(const OcrResult&, const OcrResult&) = default;
};

// A recognition's answer: a value or the OcrError that prevented it.
template <typename T>
class OcrOutcome {
public:
    OcrOutcome(T value) : v_(std::move(value)) {}
    OcrOutcome(OcrError error) : v_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(v_); }
    const OcrError& error() const { return std::get<OcrError>(v_); }

private:
    std::variant<T, OcrError> v_;
};

}  // namespace tolva
