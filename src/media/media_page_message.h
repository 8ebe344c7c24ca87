#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>
#include <QUrl>

namespace tolva {

// One message a page posted to the video window, checked. Pages are
// untrusted: only the two handler names count, a body that is not text is
// empty text, anything longer than a web address can sensibly be is dropped
// whole, and ids and addresses are held to what the window can use.
struct MediaPageMessage {
    enum class Kind { ready, video, url, error };

    // Longest body accepted (a long web address fits).
    static constexpr qsizetype kMaxBodyLength = 8192;
    // Longest error text kept for the log; a player's codes are short numbers.
    static constexpr qsizetype kMaxErrorLength = 64;

    Kind kind = Kind::ready;
    // The video id (video), the address (url) or the error text (error).
    QString videoId;
    QUrl url;
    QString error;

    static constexpr const char* kStatusHandler = "mediaStatus";
    static constexpr const char* kErrorHandler = "mediaError";

    // Nothing for a message the window ignores.
    static std::optional<MediaPageMessage> parse(const QJsonValue& name, const QJsonValue& body);

    // Letters, digits, "_" and "-", at least one.
    static bool isValidVideoId(const QString& id);
};

}  // namespace tolva
