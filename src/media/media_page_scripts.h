#pragma once

#include <QString>
#include <QUrl>

namespace tolva {

// The addresses of the video service the window uses, and the origin of the
// player page it builds. Tests point them at a local server.
struct MediaServiceAddresses {
    QUrl playerScript{QStringLiteral("https://www.youtube.com/iframe_api")};
    QUrl watchPage{QStringLiteral("https://www.youtube.com/watch")};
    // The player page's own origin, also handed to the player.
    QUrl playerPageBase{QStringLiteral("https://localhost/")};

    // The watch page of `id` ("v" query item).
    QUrl watchUrl(const QString& id) const;
};

// The scripts and the player page of the video window. Pages post their
// messages through `window.tarnwickMedia.post(handler, body)`.
class MediaPageScripts {
public:
    MediaPageScripts() = delete;

    // Reports address changes that load no new document, once every 800 ms.
    static QString urlMonitor();
    // Pauses the player and every video element.
    static QString pause();
    static QString mute(bool muted);

    // The embedded-player page for `id`; empty when the id is not one the
    // page may hold (letters, digits, "_" and "-"). Its background is
    // see-through (the window's container shows its opacity), and it reports
    // "mediaError" "network" when the player's script cannot be fetched.
    static QString playerPage(const QString& id, const MediaServiceAddresses& addresses);
};

}  // namespace tolva
