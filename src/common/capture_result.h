/*
 * Carries either a value or an error in one variant, so callers test ok() before reading.
 */
#pragma once

#include <utility>
#include <variant>

#include "common/capture_error.h"

namespace tolva {

// A value or the CaptureError that prevented it.
template <typename T>
class CaptureResult {
public:
    // Both constructors are implicit, so a function can return either a plain value or a
    // CaptureError.
    CaptureResult(T value) : v_(std::move(value)) {}
    CaptureResult(CaptureError error) : v_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    // Throws std::bad_variant_access when an error is held.
    const T& value() const { return std::get<T>(v_); }
    T& value() { return std::get<T>(v_); }
    const CaptureError& error() const { return std::get<CaptureError>(v_); }

private:
    std::variant<T, CaptureError> v_;
};

}  // namespace tolva
