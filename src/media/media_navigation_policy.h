#pragma once

#include <QUrl>

#include "media/media_web_page.h"

namespace tolva {

// Where the video window lets its page go. Only web addresses load; a link
// the user follows away from the video service opens in the default browser;
// a page may ask for a new window only on a click of the user.
class MediaNavigationPolicy {
public:
    enum class Action { allow, cancel, loadHere, openExternally };

    MediaNavigationPolicy() = delete;

    static Action decide(const IMediaWebPage::NavigationRequest& request);
    static Action decideNewWindow(const QUrl& url, bool userGesture);
};

}  // namespace tolva
