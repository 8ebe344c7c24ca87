/*
 * Sorts page navigations and new-window requests by scheme first and only then by how they came
 * about and where they lead. A clicked link with a scheme such as "mailto" is therefore cancelled,
 * not handed to the default browser.
 */
#include "media/media_navigation_policy.h"

#include "core/media_link.h"

namespace tolva {

namespace {

bool isWeb(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

MediaNavigationPolicy::Action MediaNavigationPolicy::decide(const IMediaWebPage::NavigationRequest& request) {
    using K = IMediaWebPage::NavigationKind;
    if (request.url.isEmpty()) return Action::allow;
    const QString scheme = request.url.scheme().toLower();
    if (scheme == QLatin1String("about")) return Action::allow;
    // The engine loads a page given as text through a data address; only the
    // window itself starts such a load.
    if (scheme == QLatin1String("data"))
        return request.kind == K::typed && request.isMainFrame ? Action::allow : Action::cancel;
    if (!isWeb(scheme)) return Action::cancel;
    // Typed addresses, redirects and the like may go to any web site; only clicked links are held
    // to the video service.
    if (request.kind != K::linkClicked) return Action::allow;
    if (MediaLink::isYouTube(request.url)) return Action::allow;
    return Action::openExternally;
}

// Unlike decide(), an empty address is refused here.
MediaNavigationPolicy::Action MediaNavigationPolicy::decideNewWindow(const QUrl& url, bool userGesture) {
    if (!userGesture || url.isEmpty()) return Action::cancel;
    if (!isWeb(url.scheme().toLower())) return Action::cancel;
    return MediaLink::isYouTube(url) ? Action::loadHere : Action::openExternally;
}

}  // namespace tolva
