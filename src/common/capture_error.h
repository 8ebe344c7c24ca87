#pragma once

#include <optional>

#include <QString>

namespace tolva {

// The failures of every capture, with their fixed user-facing texts.
class CaptureError {
public:
    enum class Kind { captureFailed, permissionDenied, noDisplays, windowUnavailable };

    // `underlying` is the platform's description of what went wrong.
    static CaptureError captureFailed(QString underlying) {
        return {Kind::captureFailed, std::move(underlying)};
    }
    static CaptureError permissionDenied() { return {Kind::permissionDenied, {}}; }
    static CaptureError noDisplays() { return {Kind::noDisplays, {}}; }
    static CaptureError windowUnavailable() { return {Kind::windowUnavailable, {}}; }

    Kind kind() const { return kind_; }
    // The platform's text carried by `captureFailed`.
    const QString& underlying() const { return underlying_; }

    // What the user reads first.
    QString errorDescription() const;
    // The underlying text of a `captureFailed` that has one; none otherwise.
    std::optional<QString> failureReason() const;
    // The description, as every error reads when nothing else is known of it.
    QString message() const { return errorDescription(); }

    friend bool operator==(const CaptureError&, const CaptureError&) = default;

private:
    CaptureError(Kind kind, QString underlying) : kind_(kind), underlying_(std::move(underlying)) {}

    Kind kind_;
    QString underlying_;
};

}  // namespace tolva
