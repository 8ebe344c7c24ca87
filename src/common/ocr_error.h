#pragma once

#include <optional>

#include <QString>

namespace tolva {

// Why text recognition gave nothing, with the texts the user reads.
class OcrError {
public:
    enum class Kind { noText, engineUnavailable };

    // Neither text nor a barcode was found.
    static OcrError noText() { return {Kind::noText, {}}; }
    // The recogniser could not start; `cause` says why (for example the
    // language data that is missing).
    static OcrError engineUnavailable(QString cause) { return {Kind::engineUnavailable, std::move(cause)}; }

    Kind kind() const { return kind_; }
    const QString& cause() const { return cause_; }

    QString message() const;
    // The cause of an engine failure; none for `noText`.
    std::optional<QString> failureReason() const;

    friend bool operator==(const OcrError&, const OcrError&) = default;

private:
    OcrError(Kind kind, QString cause) : kind_(kind), cause_(std::move(cause)) {}

    Kind kind_;
    QString cause_;
};

}  // namespace tolva
