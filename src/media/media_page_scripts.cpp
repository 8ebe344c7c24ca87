/*
 * Builds the watch address, the scripts run inside pages and the embedded-player page. The player
 * page keeps its player in a global variable, which is how pause() and mute() find it later; on
 * other pages they fall back on the video elements. Reports go out in the "mediaStatus" and
 * "mediaError" forms that MediaPageMessage::parse() accepts.
 */
#include "media/media_page_scripts.h"

#include <QUrlQuery>

#include "media/media_page_message.h"

namespace tolva {

// setQuery() replaces the whole query, so items already in watchPage are lost.
QUrl MediaServiceAddresses::watchUrl(const QString& id) const {
    QUrl url = watchPage;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), id);
    url.setQuery(query);
    return url;
}

// The flag on window keeps a second run in the same document from starting another timer. The
// address found at the start is only remembered, not reported; later ones are sent as "url:" plus
// the address.
QString MediaPageScripts::urlMonitor() {
    return QStringLiteral(R"JS((function () {
  if (window.__tolvaURLMonitor) return;
  window.__tolvaURLMonitor = true;
  var last = location.href;
  setInterval(function () {
    var now = location.href;
    if (now === last) return;
    last = now;
    try { window.tarnwickMedia.post('mediaStatus', 'url:' + now); } catch (e) {}
  }, 800);
})();)JS");
}

// Each step has its own try, so a failing player call does not keep the video elements from being
// paused.
QString MediaPageScripts::pause() {
    return QStringLiteral(R"JS((function () {
  try { if (window.player && typeof window.player.pauseVideo === 'function') window.player.pauseVideo(); } catch (e) {}
  document.querySelectorAll('video').forEach(function (v) { try { v.pause(); } catch (e) {} });
})();)JS");
}

// The flag is written into the script as a bare true or false, so it has to be one of those two
// words.
QString MediaPageScripts::mute(bool muted) {
    return QStringLiteral(R"JS((function () {
  var muted = %1;
  try { if (window.player) { if (muted) window.player.mute(); else window.player.unMute(); } } catch (e) {}
  document.querySelectorAll('video').forEach(function (v) { v.muted = muted; });
})();)JS")
        .arg(muted ? QStringLiteral("true") : QStringLiteral("false"));
}

QString MediaPageScripts::playerPage(const QString& id, const MediaServiceAddresses& addresses) {
    if (!MediaPageMessage::isValidVideoId(id)) return {};
    QString origin = addresses.playerPageBase.toString(QUrl::FullyEncoded);
    if (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    const QString script = addresses.playerScript.toString(QUrl::FullyEncoded);
    // The inline script stands before the service's script because that one calls the global
    // onYouTubeIframeAPIReady once loaded, and its onerror needs tolvaPost. The @...@ marks are
    // filled in below.
    QString page = QStringLiteral(R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="origin">
<style>
html, body { margin: 0; padding: 0; height: 100%; background: transparent; overflow: hidden; }
#player { position: absolute; inset: 0; overflow: hidden; background: transparent; }
#player iframe { display: block !important; width: 100% !important; height: 100% !important; border: 0; background: transparent; }
</style></head>
<body><div id="player"></div>
<script>
var player;
function tolvaPost(handler, body) { try { window.tarnwickMedia.post(handler, body); } catch (e) {} }
function onYouTubeIframeAPIReady() {
  player = new YT.Player('player', {
    videoId: '@ID@',
    playerVars: { rel: 0, playsinline: 1, modestbranding: 1, enablejsapi: 1, origin: '@ORIGIN@', widget_referrer: '@ORIGIN@' },
    events: {
      onReady: function () { tolvaPost('mediaStatus', 'ready'); },
      onError: function (e) { tolvaPost('mediaError', String(e && e.data)); },
      onStateChange: function (e) {
        if (!e || e.data !== 1) return;
        try { var d = player.getVideoData(); if (d && d.video_id) tolvaPost('mediaStatus', 'video:' + d.video_id); } catch (x) {}
      }
    }
  });
}
</script>
<script src="@SCRIPT@" onerror="tolvaPost('mediaError', 'network')"></script>
</body></html>
)HTML");
    // Addresses come from our own configuration; escape what could end an
    // attribute or a string all the same.
    auto escaped = [](QString s) {
        // Percent escapes keep the address readable as a URL while a quote can no longer end the
        // string or attribute, nor "<" start a tag: "a'b" becomes "a%27b".
        return s.replace(QLatin1Char('\''), QStringLiteral("%27"))
            .replace(QLatin1Char('"'), QStringLiteral("%22"))
            .replace(QLatin1Char('<'), QStringLiteral("%3C"));
    };
    // The id goes in unescaped: the check at the top has already limited it to characters that
    // cannot end the quoted string.
    page.replace(QStringLiteral("@ID@"), id);
    page.replace(QStringLiteral("@ORIGIN@"), escaped(origin));
    page.replace(QStringLiteral("@SCRIPT@"), escaped(script));
    return page;
}

}  // namespace tolva
