#pragma once

#include <QString>

namespace tolva {

// Why a translation failed, with the texts the user reads.
class TranslationError {
public:
    enum class Kind { network, textTooLong, invalidResponse };

    // `detail` says what failed (the transport's text, or "HTTP 503.").
    static TranslationError network(QString detail) { return {Kind::network, std::move(detail)}; }
    static TranslationError textTooLong() { return {Kind::textTooLong, {}}; }
    static TranslationError invalidResponse() { return {Kind::invalidResponse, {}}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString message() const;

    friend bool operator==(const TranslationError&, const TranslationError&) = default;

private:
    TranslationError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    QString detail_;
};

}  // namespace tolva
