#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace tolva {

// Link handling for the video window: turning typed text into a web address,
// recognising the video service's links and the video ids in them, and
// building the service's embed and search addresses. Typed and pasted text,
// and links from other programs, are untrusted: only http and https addresses
// with a clean host come out of webUrl().
class MediaLink {
public:
    MediaLink() = delete;

    // The video service's hosts and the addresses formed from them.
    static QString mainDomain();     // "youtube.com"
    static QString shortLinkHost();  // "youtu.be"
    static QString embedBase();      // "https://www.youtube.com/embed/"
    static QString resultsPage();    // "https://www.youtube.com/results"

    // Trimmed text as an http or https address ("https://" put in front when
    // the text has no "://", spaces written as %20); nothing for other
    // schemes, an empty host or a host with a space or "%".
    static std::optional<QUrl> webUrl(const QString& text);

    // The address is on the service: its short-link host (with or without
    // "www.") or its main domain and any subdomain of it.
    static bool isYouTube(const QUrl& url);

    // The video id of a watch link ("v" query item), a share link of the
    // short-link host, or a /shorts/, /embed/, /live/ or /v/ path on the main
    // domain or its www., m. and music. hosts. An id is letters, digits, "_"
    // and "-".
    static std::optional<QString> youtubeId(const QUrl& url);
    // Letters, digits, "_" and "-", at least one.
    static bool isVideoId(const QString& id);

    // The embed address of the address's video, or the address itself when it
    // names none.
    static QUrl playbackUrl(const QUrl& url);

    // The service's results page for the trimmed text; nothing for empty text.
    static std::optional<QUrl> searchUrl(const QString& query);
};

}  // namespace tolva
