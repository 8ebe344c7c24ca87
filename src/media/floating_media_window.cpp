/*
 * Runs the floating video window: a panel around one web page that shows either a bare player
 * (video mode) or an ordinary site (browse mode). Page callbacks and toolbar actions arrive
 * through handlers wired up in build, which must succeed before anything else is called. Links,
 * searches and mode switches change the mode, load the page and then resize the panel, with the
 * current video id and the last video frame shared between them. Timers cover a player that never
 * starts, a stalled load, slides, rescues and giving up a closed page. Frames use the model's
 * screen space; the stored geometry uses Qt's.
 */
#include "media/floating_media_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QWindow>

#include "common/floating_snip_panel.h"
#include "common/pin_closure_button.h"
#include "common/pin_geometry.h"
#include "core/hotkey_action.h"
#include "core/media_link.h"
#include "media/media_browse_bar.h"
#include "media/media_content_view.h"
#include "media/media_navigation_policy.h"
#include "media/media_toolbar_view.h"
#include "platform/defaults_store.h"
#include "platform/screen_space.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_group.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"

namespace tolva {

// The same key is read in build and written on closing and after a settled move, so changing it
// loses the remembered place.
const QString FloatingMediaWindow::frameKey = QStringLiteral("Tarnwick.MediaWindow");

namespace {

constexpr double kToastFade = 0.18;
constexpr double kOpacityTolerance = 1e-9;

}  // namespace

// When build fails, the half-built window is destroyed here and the caller gets null; the
// destructor therefore has to cope with a missing panel.
std::unique_ptr<FloatingMediaWindow> FloatingMediaWindow::make(Services services) {
    std::unique_ptr<FloatingMediaWindow> window(new FloatingMediaWindow(std::move(services)));
    if (!window->build()) return nullptr;
    return window;
}

// The tasks are constructed from s_.scheduler, so s_ has to be declared before them in the class:
// members are initialised in declaration order.
FloatingMediaWindow::FloatingMediaWindow(Services services)
    : s_(std::move(services)),
      fallbackTask_(s_.scheduler),
      rescueTask_(s_.scheduler),
      slideTask_(s_.scheduler),
      discardTask_(s_.scheduler),
      loadTimeoutTask_(s_.scheduler) {}

FloatingMediaWindow::~FloatingMediaWindow() {
    // The watch goes first because its callback uses the page and the content view, which are
    // about to be destroyed.
    compositorWatch_.reset();
    // The animation writes to the panel's geometry and is stopped while the panel still exists.
    if (animation_) animation_->stop();
    if (panel_) {
        panel_->setCommandHandler(nullptr);
        panel_->removeEventFilter(this);
    }
    // The page's view sits inside the panel: the panel goes first, then the
    // page object with its profile.
    panel_.reset();
    page_.reset();
}

bool FloatingMediaWindow::build() {
    // The callbacks are in place before host_ is handed to makePage, so a page that reports
    // something early finds them set.
    host_.onMessage = [this](const QJsonValue& name, const QJsonValue& body) {
        receivePageMessage(name, body);
    };
    host_.decideNavigation = [this](const IMediaWebPage::NavigationRequest& r) {
        return decideNavigation(r);
    };
    host_.onNewWindowRequest = [this](const QUrl& url, bool gesture) { decideNewWindow(url, gesture); };
    host_.onLoadStarted = [this] {
        newDocument();
        refreshNavigationButtons();
        watchLoad();
    };
    host_.onLoadProgress = [this](int) {
        // Progress renews the timeout only while one is running; a late report after the load has
        // finished must not start a new one.
        if (loadTimeoutTask_.isPending()) watchLoad();
    };
    host_.onUrlChanged = [this] { refreshNavigationButtons(); };
    host_.onLoadFinished = [this](bool ok, bool cancelled, const QString& error) {
        loadTimeoutTask_.cancel();
        // A cancelled load may have been replaced by a newer one whose address loadPage has
        // already stored, so the address is kept in that case.
        if (!cancelled) requestedUrl_.clear();
        pageLoadFinished(ok, cancelled, error);
    };
    host_.onRendererGone = [this] { rendererGone(); };
    host_.onJavaScriptAlert = [this](const QString& message) { pageAlert(message); };

    IMediaWebPage::Config config;
    config.storagePath = s_.storagePath;
    config.profileName = QStringLiteral("video");
    // Pages keep the backgrounds their authors gave them; only the player
    // page of our own is see-through.
    config.pageScripts = {MediaPageScripts::urlMonitor()};
    // Without a factory, a page or its widget there is nothing to show, and build gives up before
    // the panel is made.
    if (!s_.makePage) return false;
    page_ = s_.makePage(config, host_);
    if (!page_ || !page_->widget()) return false;

    content_ = new MediaContentView(page_->widget());
    panel_ = std::make_unique<FloatingSnipPanel>(FloatingMediaGeometry::defaultFrame(displays()));
    panel_->setMinimumSize(320, 180);
    panel_->setWindowTitle(QStringLiteral("Video"));
    panel_->setAccessibleName(QStringLiteral("Floating video window"));
    panel_->setEdgeDragEnabled(true);
    panel_->setContentView(content_);
    panel_->setCommandHandler(this);
    panel_->installEventFilter(this);
    panel_->setFocusProxy(page_->widget());
    // Its own window group: windows of ours opened while its link prompt is
    // up take the keyboard and come in front as anywhere else.
    X11WindowGroup::standAlone(panel_->windowHandle());

    // The stored value is a QRect in Qt's coordinates, so it goes back through setGeometry and not
    // through setPanelFrame, which takes screen space. An invalid or missing rectangle leads to
    // the default frame.
    const QVariant saved = s_.defaults.value(frameKey);
    if (saved.canConvert<QRect>() && saved.toRect().isValid()) {
        panel_->setGeometry(saved.toRect());
    } else {
        setPanelFrame(FloatingMediaGeometry::defaultFrame(displays()));
    }
    // The display the window was last on may be gone or smaller by now.
    moveOnscreenIfNeeded();

    content_->onClose = [this] { close(); };
    content_->onBack = [this] { page_->back(); };
    content_->onForward = [this] { page_->forward(); };
    content_->onReload = [this] { page_->reload(); };
    content_->onOpenURL = [this] { requestNewURL(); };
    content_->onToggleBrowse = [this] { mode_ == Mode::browse ? enterVideoMode() : enterBrowseMode(); };
    content_->onSearch = [this] { searchYouTube(); };
    content_->onBrowseSearch = [this](const QString& q) { performSearch(q); };
    content_->onVideoOnly = [this] { enterVideoMode(); };
    content_->onToggleMute = [this] { toggleMute(); };
    content_->onOpacity = [this](double v) { applyOpacity(v); };
    content_->onToggleClickThrough = [this] { setClickThrough(!clickThrough_); };
    content_->onHide = [this] { hideTemporarily(); };

    content_->toolbar()->setMuted(false);
    setBrowsing(false, false);
    // Needs the content view and the page, so it comes after both. A stored value outside the
    // permitted range is also corrected in the settings here.
    applyOpacity(s_.settings.settings().media.opacity);
    content_->setClickThrough(false);
    content_->toolbar()->backButton->setEnabled(false);
    content_->toolbar()->forwardButton->setEnabled(false);
    // Watched last, as the callback relies on everything set up above.
    compositorWatch_ = s_.windowSystem.observeCompositor([this] {
        qCDebug(Log::app, "A compositor %s; the video page's opacity is applied again",
                s_.windowSystem.compositorRunning() ? "started" : "stopped");
        applyPageOpacity();
    });
    return true;
}

void FloatingMediaWindow::setBrowsing(bool browsing, bool canBrowse) {
    content_->setBrowsing(browsing, canBrowse);
    // A drag on the video moves the window; a page being browsed keeps its
    // drags (selecting text, scrolling).
    page_->setDragsWindow(!browsing);
}

std::vector<FloatingMediaGeometry::Display> FloatingMediaWindow::displays() const {
    return s_.displays ? s_.displays() : std::vector<FloatingMediaGeometry::Display>{};
}

bool FloatingMediaWindow::isVisible() const { return panel_ && panel_->isVisible(); }

bool FloatingMediaWindow::isKey() const { return panel_ && panel_->isActiveWindow(); }

void FloatingMediaWindow::changed() {
    if (onChange) onChange();
}

void FloatingMediaWindow::setPanelFrame(const Rect& frame) { panel_->setFrame(frame); }

void FloatingMediaWindow::moveOnscreenIfNeeded() {
    // A frame comes back only when the panel has to move; otherwise it is left untouched.
    if (const auto moved = PinGeometry::fullyOnscreenFrame(panel_->frame(),
                                                           FloatingMediaGeometry::visibleFrames(displays())))
        setPanelFrame(*moved);
}

// MARK: Loading

void FloatingMediaWindow::load(const QUrl& url) {
    // An address that is not accepted as a web link changes nothing: neither the settings nor the
    // page nor the mode.
    const auto web = MediaLink::webUrl(url.toString());
    if (!web) return;
    AppSettings next = s_.settings.settings();
    next.media.lastURL = web->toString(QUrl::FullyEncoded);
    s_.settings.setSettings(next);

    fallbackTask_.cancel();
    usingWrapper_ = false;
    didFallback_ = false;
    // Kept before mode_ changes below, since the frame to restore or remember depends on the mode
    // being left.
    const Mode previous = mode_;
    currentId_ = MediaLink::youtubeId(*web);
    if (currentId_) {
        // Only a return from browsing resizes the panel: to the last video frame, or to 720 by 405
        // under the same top edge when there is none. A new video loaded in video mode keeps the
        // user's size.
        if (previous == Mode::browse)
            setPanelFrame(videoModeFrame_
                              ? *videoModeFrame_
                              : FloatingMediaGeometry::videoFrame(panel_->frame(), 720, displays()));
        mode_ = Mode::video;
        setBrowsing(false, true);
        loadYouTubeWrapper(*currentId_);
    } else {
        // Saved only when leaving video mode; while already browsing, the panel has its larger
        // browsing size, which would overwrite the video frame.
        if (previous == Mode::video) videoModeFrame_ = panel_->frame();
        mode_ = Mode::browse;
        // There is no video id for this link, so the way back to video mode is not offered.
        setBrowsing(true, false);
        loadPage(*web);
        setPanelFrame(FloatingMediaGeometry::browseFrame(panel_->frame(), displays()));
    }
    content_->toolbar()->backButton->setEnabled(false);
    content_->toolbar()->forwardButton->setEnabled(false);
}

void FloatingMediaWindow::loadYouTubeWrapper(const QString& id) {
    const QString html = MediaPageScripts::playerPage(id, s_.addresses);
    // With no player page to show, the current page and its state stay as they are.
    if (html.isEmpty()) return;
    usingWrapper_ = true;
    didFallback_ = false;
    wakePage();
    content_->clearMessage();
    page_->setSeeThrough(true);
    // The page is set from text and was not requested by address, so a stall must not be reported
    // with the address of an earlier load.
    requestedUrl_.clear();
    page_->setHtml(html, s_.addresses.playerPageBase);
    scheduleWrapperFallback(id);
}

void FloatingMediaWindow::scheduleWrapperFallback(const QString& id) {
    fallbackTask_.start(kFallbackDelay, [this, id] {
        // Checked again when the delay ends: by then the user may have switched to browsing,
        // fallen back already or moved to another video, whose own id no longer matches the
        // captured one.
        if (usingWrapper_ && mode_ == Mode::video && !didFallback_ && currentId_ == id)
            fallbackToWatchPage(QStringLiteral("player did not initialize"));
    });
}

void FloatingMediaWindow::fallbackToWatchPage(const QString& reason) {
    // Both the start delay and a player error can lead here. The flags changed below make the
    // second arrival do nothing, so the watch page is loaded once per player page.
    if (!usingWrapper_ || mode_ != Mode::video || didFallback_ || !currentId_) return;
    didFallback_ = true;
    usingWrapper_ = false;
    fallbackTask_.cancel();
    // Taken before the panel grows for browsing, so that enterVideoMode can restore it.
    videoModeFrame_ = panel_->frame();
    mode_ = Mode::browse;
    setBrowsing(true, true);
    qCInfo(Log::app, "Falling back to the YouTube watch page: %s", qUtf8Printable(reason));
    loadPage(s_.addresses.watchUrl(*currentId_));
    setPanelFrame(FloatingMediaGeometry::browseFrame(panel_->frame(), displays()));
    s_.hud.show(QStringLiteral("Opening the full YouTube page"), 2.4, kToastFade);
}

// MARK: Page messages

void FloatingMediaWindow::receivePageMessage(const QJsonValue& name, const QJsonValue& body) {
    // The limit comes before parsing, so a page that floods the window with messages is cut off
    // before their contents are examined.
    if (!messageLimit_.admit(s_.scheduler.now())) return;
    const auto message = MediaPageMessage::parse(name, body);
    if (!message) return;
    // Handled after the current event, as a message never acts inside the
    // engine's own call.
    QPointer<FloatingMediaWindow> alive(this);
    s_.scheduler.schedule(0, [alive, m = *message] {
        if (alive) alive->handleMediaMessage(m);
    });
}

void FloatingMediaWindow::handleMediaMessage(const MediaPageMessage& message) {
    switch (message.kind) {
        case MediaPageMessage::Kind::ready:
            // The player has started, so the fallback is no longer wanted. The mute state lives in
            // this window and has to be given to each new player.
            fallbackTask_.cancel();
            applyMute();
            break;
        case MediaPageMessage::Kind::video:
            // The page can move to another video by itself; following its id makes a later mode
            // switch open the video now playing.
            currentId_ = message.videoId;
            setBrowsing(mode_ == Mode::browse, true);
            break;
        case MediaPageMessage::Kind::url:
            // An address without a video id keeps the last known one, so returning to video mode
            // stays possible while the user looks around the site.
            if (const auto id = MediaLink::youtubeId(message.url)) {
                currentId_ = *id;
                setBrowsing(mode_ == Mode::browse, true);
            }
            break;
        case MediaPageMessage::Kind::error:
            qCWarning(Log::app, "YouTube player error %s", qUtf8Printable(message.error));
            if (usingWrapper_ && message.error == QLatin1String("network")) {
                // The player's script could not be fetched: the watch page
                // would not load either.
                fallbackTask_.cancel();
                showUnreachable(s_.addresses.playerScript);
                break;
            }
            // Has an effect only while the player page is in use in video mode; an error reported
            // during browsing is logged and then dropped by the checks in fallbackToWatchPage.
            fallbackToWatchPage(QStringLiteral("player error ") + message.error);
            break;
    }
}

void FloatingMediaWindow::toggleMute() {
    muted_ = !muted_;
    // The toolbar is updated from the window's own flag without asking the page, which receives
    // the same flag next.
    content_->toolbar()->setMuted(muted_);
    applyMute();
}

void FloatingMediaWindow::applyMute() { page_->runScript(MediaPageScripts::mute(muted_)); }

// MARK: Modes and search

void FloatingMediaWindow::enterBrowseMode() {
    // The watch page is addressed by video id, so without one there is nothing to switch to.
    if (mode_ != Mode::video || !currentId_) return;
    fallbackTask_.cancel();
    // Must come before the resize below, otherwise the browsing size would be remembered as the
    // video frame.
    videoModeFrame_ = panel_->frame();
    mode_ = Mode::browse;
    setBrowsing(true, true);
    loadPage(s_.addresses.watchUrl(*currentId_));
    setPanelFrame(FloatingMediaGeometry::browseFrame(panel_->frame(), displays()));
}

void FloatingMediaWindow::enterVideoMode() {
    if (mode_ != Mode::browse || !currentId_) return;
    mode_ = Mode::video;
    setBrowsing(false, true);
    loadYouTubeWrapper(*currentId_);
    Rect frame = videoModeFrame_ ? *videoModeFrame_
                                 : FloatingMediaGeometry::videoFrame(panel_->frame(), 720, displays());
    // The remembered frame may date from before a display was removed or rearranged, so it is
    // moved back into view before use.
    if (const auto moved =
            PinGeometry::fullyOnscreenFrame(frame, FloatingMediaGeometry::visibleFrames(displays())))
        frame = *moved;
    setPanelFrame(frame);
}

void FloatingMediaWindow::searchYouTube() {
    // Without a current video this does nothing, and the window stays in video mode; hence the
    // isBrowsing check before the search field is used.
    if (mode_ == Mode::video) enterBrowseMode();
    show(true);
    if (content_->isBrowsing()) {
        QLineEdit* field = content_->browseBar()->searchField;
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    }
}

void FloatingMediaWindow::performSearch(const QString& query) {
    const auto url = MediaLink::searchUrl(query);
    // A query that gives no address leaves the page and the mode alone.
    if (!url) return;
    fallbackTask_.cancel();
    // A second search from browse mode must not replace the video frame with the browsing one.
    if (mode_ == Mode::video) videoModeFrame_ = panel_->frame();
    mode_ = Mode::browse;
    // The way back to video mode is offered only when a video is known.
    setBrowsing(true, currentId_.has_value());
    content_->browseBar()->searchField->setText(query.trimmed());
    loadPage(*url);
    setPanelFrame(FloatingMediaGeometry::browseFrame(panel_->frame(), displays()));
}

void FloatingMediaWindow::requestNewURL() {
    // The prompt answers through a callback, so the window can be asked again while it is open;
    // the flag keeps it to one at a time.
    if (promptOpen_) {
        s_.hud.show(QStringLiteral("Finish the open dialog first"), 2.2, kToastFade);
        return;
    }
    if (!s_.askForLink) return;
    promptOpen_ = true;
    QPointer<FloatingMediaWindow> alive(this);
    s_.askForLink(s_.settings.settings().media.lastURL.value_or(QString()), panel_.get(),
                  [this, alive](std::optional<QUrl> link) {
                      // The answer can come after the window is destroyed, so this check must stay
                      // ahead of any use of its members.
                      if (!alive) return;
                      // Cleared before the link is examined, so that a dismissed prompt also
                      // allows the next one.
                      promptOpen_ = false;
                      if (!link) return;
                      load(*link);
                      makeInteractive();
                  });
}

// MARK: Navigation

IMediaWebPage::NavigationDecision FloatingMediaWindow::decideNavigation(
    const IMediaWebPage::NavigationRequest& r) {
    // loadHere is carried out only for new windows; for a navigation of the page itself it ends in
    // a cancel like the rest.
    switch (MediaNavigationPolicy::decide(r)) {
        case MediaNavigationPolicy::Action::allow:
            return IMediaWebPage::NavigationDecision::allow;
        case MediaNavigationPolicy::Action::openExternally:
            openExternally(r.url);
            return IMediaWebPage::NavigationDecision::cancel;
        case MediaNavigationPolicy::Action::loadHere:
        case MediaNavigationPolicy::Action::cancel:
            break;
    }
    return IMediaWebPage::NavigationDecision::cancel;
}

void FloatingMediaWindow::decideNewWindow(const QUrl& url, bool userGesture) {
    switch (MediaNavigationPolicy::decideNewWindow(url, userGesture)) {
        case MediaNavigationPolicy::Action::loadHere: {
            // Loaded after the engine's own call has returned.
            QPointer<FloatingMediaWindow> alive(this);
            s_.scheduler.schedule(0, [alive, url] {
                if (alive) alive->loadPage(url);
            });
            break;
        }
        case MediaNavigationPolicy::Action::openExternally:
            openExternally(url);
            break;
        default:
            break;
    }
}

void FloatingMediaWindow::refreshNavigationButtons() {
    // The page's own history decides, so this is called again after starts, address changes,
    // finishes and timeouts.
    content_->toolbar()->backButton->setEnabled(page_->canGoBack());
    content_->toolbar()->forwardButton->setEnabled(page_->canGoForward());
}

void FloatingMediaWindow::pageLoadFinished(bool ok, bool cancelled, const QString& error) {
    refreshNavigationButtons();
    if (ok) {
        // The final address may differ from the requested one after redirects. When it holds no
        // video id, the previous one is kept.
        if (const auto id = MediaLink::youtubeId(page_->url())) currentId_ = *id;
        setBrowsing(mode_ == Mode::browse, currentId_.has_value());
        // The earlier script ran in the previous document, so the mute state is applied again to
        // the new one.
        applyMute();
        return;
    }
    // A load that was stopped or replaced is not a failure, and showing a message would cover the
    // page that follows it.
    if (cancelled) return;
    qCWarning(Log::app, "Video load failed: %s", qUtf8Printable(error));
    fallbackTask_.cancel();
    showUnreachable(page_->url());
    s_.hud.show(QStringLiteral("Could not load the video"), 2.4, kToastFade);
}

// Called on each start and again on progress, so the time limit applies to silence and not to the
// whole load: a slow page that keeps moving is not stopped.
void FloatingMediaWindow::watchLoad() {
    // The engine itself waits on a silent server for as long as the
    // connection stays open; a load that has not moved for the request
    // timeout is given up and said like any other failed load.
    loadTimeoutTask_.start(kRequestTimeout, [this] {
        // The engine may not show the address yet while nothing has come.
        const QUrl url = requestedUrl_.isValid() ? requestedUrl_ : page_->url();
        // The address has been copied for the message by now. It is cleared before the stop so
        // that the next stall cannot report it again.
        requestedUrl_.clear();
        page_->stop();
        refreshNavigationButtons();
        qCWarning(Log::app, "Video load failed: no progress for %d s", int(kRequestTimeout));
        fallbackTask_.cancel();
        showUnreachable(url);
        s_.hud.show(QStringLiteral("Could not load the video"), 2.4, kToastFade);
    });
}

// The common way to load an ordinary address. The page is woken first, because a frozen or
// discarded one is not ready to load, and the see-through look of the player is switched off.
void FloatingMediaWindow::loadPage(const QUrl& url) {
    wakePage();
    content_->clearMessage();
    page_->setSeeThrough(false);
    // Stored before the load begins, since watchLoad may need it before the page shows any address
    // of its own.
    requestedUrl_ = url;
    page_->load(url);
}

void FloatingMediaWindow::newDocument() {
    // The allowance for dialogs belongs to a document, so a new one starts from zero and may show
    // its dialogs even if the last one was silenced.
    pageDialogs_ = 0;
    dialogsSuppressedNoted_ = false;
    content_->clearNote();
}

void FloatingMediaWindow::showUnreachable(const QUrl& url) {
    const QString host = url.host();
    // An address without a host, as a page set from text may have, is described as YouTube instead
    // of leaving a gap in the sentence.
    const QString site = MediaLink::isYouTube(url) || host.isEmpty() ? QStringLiteral("YouTube") : host;
    content_->showMessage(QStringLiteral("Can\u2019t reach %1. Check your connection.").arg(site));
    qCInfo(Log::app, "Video window shows that %s cannot be reached", qUtf8Printable(site));
}

void FloatingMediaWindow::openExternally(const QUrl& url) {
    if (!s_.openExternally) return;
    QPointer<FloatingMediaWindow> alive(this);
    s_.openExternally(url, [alive](bool opened) {
        // The answer may arrive after the window has gone; success needs no notice.
        if (opened || !alive) return;
        qCWarning(Log::app, "No program took a link handed over by the video window");
        alive->s_.hud.show(QStringLiteral("Couldn\u2019t open the link: no web browser is set up to open it"),
                           3.2, kToastFade);
    });
}

void FloatingMediaWindow::pageAlert(const QString& message) {
    // A page's dialogs belong to this window only, and a page that keeps
    // asking is stopped after a few.
    if (pageDialogs_ >= kMaxPageDialogs) {
        // The note and the log line appear once per document, not once for each suppressed dialog.
        if (!dialogsSuppressedNoted_) {
            dialogsSuppressedNoted_ = true;
            qCInfo(Log::app, "Further dialogs of the video window's page are suppressed");
            content_->showNote(QStringLiteral("This page keeps opening dialogs; the rest are not shown."));
        }
        return;
    }
    ++pageDialogs_;
    // The text comes from the page, so it is cut to 2000 characters and shown as plain text below,
    // which keeps markup in it from being rendered. The box deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Video"), message.left(2000),
                                QMessageBox::Ok, panel_.get());
    box->setWindowFlags(alertWindowFlags());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Unlike exec, open returns at once, so the page's call is not held up by a nested event loop.
    box->open();
}

void FloatingMediaWindow::wakePage() {
    // Cancelled even when the page is already active, so that no earlier request to discard it
    // survives a new use.
    discardTask_.cancel();
    if (lifecycle_ == IMediaWebPage::Lifecycle::active) return;
    lifecycle_ = IMediaWebPage::Lifecycle::active;
    page_->setLifecycle(lifecycle_);
}

void FloatingMediaWindow::rendererGone() {
    // A page that brings its renderer down every time it loads is not
    // reloaded for ever: a few reloads a minute, then it stays blank.
    const double now = s_.scheduler.now();
    while (!crashTimes_.empty() && now - crashTimes_.front() > kCrashWindow) crashTimes_.pop_front();
    // Only crashes within the window are left in the queue, so the allowance comes back as old
    // ones age out. A refused reload is not recorded and does not lengthen the wait.
    if (int(crashTimes_.size()) >= kMaxCrashReloads) {
        qCWarning(Log::app, "Video web content process terminated again; not reloading");
        s_.hud.show(QStringLiteral("Could not load the video"), 2.4, kToastFade);
        return;
    }
    crashTimes_.push_back(now);
    qCWarning(Log::app, "Video web content process terminated; reloading");
    QPointer<FloatingMediaWindow> alive(this);
    // Put off until the engine's call about the lost renderer has returned, by which time the
    // window may be gone.
    s_.scheduler.schedule(0, [alive] {
        if (alive) alive->page_->reload();
    });
}

// MARK: Showing, closing, sliding

void FloatingMediaWindow::show(bool activate) {
    // A slide in progress sets the final frame and flags itself; showing the panel in the middle
    // would conflict with it.
    if (sliding_) return;
    if (slidOff_) {
        // A window slid off the screen has to return to its saved frame, which only reveal does.
        reveal(activate);
        return;
    }
    moveOnscreenIfNeeded();
    // Comes before the panel appears, because a closed window's page is frozen or discarded.
    wakePage();
    // A compositor may have started or gone since the opacity was set
    // (where its changes are not heard of).
    applyPageOpacity();
    panel_->show();
    panel_->raise();
    if (activate) {
        s_.windowSystem.activateOwnWindow(panel_->windowHandle());
        page_->widget()->setFocus(Qt::OtherFocusReason);
    }
    changed();
}

void FloatingMediaWindow::close() {
    // Read before the flags are cleared: a window slid off the screen is hidden but still counts
    // as open, and its page must be stopped too.
    const bool wasShown = panel_->isVisible() || slidOff_;
    sliding_ = false;
    slidOff_ = false;
    savedFrame_.reset();
    // Without this, the end of a slide could still move or hide the panel after it was closed and
    // shown again.
    slideTask_.cancel();
    if (animation_) animation_->stop();
    if (!wasShown) return;
    fallbackTask_.cancel();
    // The script has to run before the page is frozen below, since a frozen page runs none.
    page_->runScript(MediaPageScripts::pause());
    page_->stop();
    panel_->hide();
    panelWillClose();
    // A closed window gives its cost back: the page stops at once and lets
    // its renderer go a little later; showing the window again brings the
    // same address back.
    lifecycle_ = IMediaWebPage::Lifecycle::frozen;
    page_->setLifecycle(lifecycle_);
    QPointer<FloatingMediaWindow> alive(this);
    discardTask_.start(kDiscardDelay, [alive] {
        // Checked again at the end of the delay: a window that is back in use, on screen or slid
        // aside, must keep its page.
        if (!alive || alive->isVisible() || alive->slidOff_) return;
        alive->lifecycle_ = IMediaWebPage::Lifecycle::discarded;
        alive->page_->setLifecycle(alive->lifecycle_);
        qCDebug(Log::app, "Video window's page discarded");
    });
}

void FloatingMediaWindow::panelWillClose() {
    sliding_ = false;
    slidOff_ = false;
    savedFrame_.reset();
    fallbackTask_.cancel();
    page_->runScript(MediaPageScripts::pause());
    // Qt's own geometry is stored, matching what build reads back.
    s_.defaults.setValue(frameKey, panel_->geometry());
    changed();
}

void FloatingMediaWindow::animatePanel(const Rect& to, double seconds, bool easeIn) {
    // Two animations of the same property would fight over the panel, so the earlier one ends
    // first.
    if (animation_) animation_->stop();
    const QRect target = ScreenSpace::current().toQtAligned(to);
    // No start value is set, so the movement begins wherever the panel is at that moment.
    auto* animation = new QPropertyAnimation(panel_.get(), "geometry", this);
    animation->setDuration(int(seconds * 1000));
    animation->setEndValue(target);
    animation->setEasingCurve(easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Slides the window past the right edge and hides it. Unlike close, it neither pauses nor freezes
// the page, so playback can go on and reveal finds it as it was.
void FloatingMediaWindow::hideTemporarily() {
    if (!isVisible() || slidOff_ || sliding_) return;
    // Taken before any movement: this is the frame reveal brings back, and a set value marks that
    // there is one.
    savedFrame_ = panel_->frame();
    sliding_ = true;
    const auto combo = s_.settings.settings().combo(HotkeyAction::hideMedia);
    // Without a shortcut there is no key to name.
    const QString hint =
        combo ? QStringLiteral("Video hidden — ") + combo->nativeText() + QStringLiteral(" to bring it back")
              : QStringLiteral("Video hidden — bring it back from the tray menu");
    s_.hud.show(hint, 2.8, kToastFade);
    Rect target = *savedFrame_;
    // Only x changes, so the slide is level. With the rightmost display ending at 1920, the panel
    // goes to 1944.
    target.origin.x = FloatingMediaGeometry::offscreenX(target, displays());
    animatePanel(target, kSlideOffDuration, true);
    slideTask_.start(kSlideOffDuration, [this, target] {
        // The timer and not the animation completes the slide. close clears the flag, so a late
        // call does nothing to a closed window.
        if (!sliding_) return;
        if (animation_) animation_->stop();
        // Sets the exact end position, whether or not the animation had reached its last step.
        setPanelFrame(target);
        panel_->hide();
        slidOff_ = true;
        sliding_ = false;
        changed();
    });
}

void FloatingMediaWindow::reveal(bool activate) {
    if (slidOff_ && savedFrame_) {
        if (sliding_) return;
        // slidOff_ stays true until the slide ends; together the two flags keep the rescue and
        // another hide away from a panel that is still outside the displays.
        sliding_ = true;
        Rect start = *savedFrame_;
        // Worked out anew, because the displays may have changed while the window was hidden; the
        // old position could now lie on one of them.
        start.origin.x = FloatingMediaGeometry::offscreenX(start, displays());
        setPanelFrame(start);
        wakePage();
        panel_->show();
        panel_->raise();
        if (activate) {
            s_.windowSystem.activateOwnWindow(panel_->windowHandle());
            page_->widget()->setFocus(Qt::OtherFocusReason);
        }
        Rect target = *savedFrame_;
        // For the same reason the saved frame may no longer be in view, so the slide ends at a
        // corrected one.
        if (const auto moved =
                PinGeometry::fullyOnscreenFrame(target, FloatingMediaGeometry::visibleFrames(displays())))
            target = *moved;
        animatePanel(target, kRevealDuration, false);
        changed();
        slideTask_.start(kRevealDuration, [this, target] {
            if (!sliding_) return;
            if (animation_) animation_->stop();
            setPanelFrame(target);
            slidOff_ = false;
            sliding_ = false;
            // Dropped once the panel is back, so the next hide records a fresh frame.
            savedFrame_.reset();
            changed();
        });
        return;
    }
    // A window that is merely covered is raised; one that was closed stays closed.
    if (isVisible()) show(activate);
}

void FloatingMediaWindow::makeInteractive() {
    if (slidOff_) {
        reveal(true);
        return;
    }
    if (clickThrough_) {
        // Cleared before the window is brought forward, so that it can take clicks once it is
        // active.
        clickThrough_ = false;
        panel_->setClickThrough(false);
        content_->setClickThrough(false);
        changed();
    }
    wakePage();
    panel_->show();
    panel_->raise();
    s_.windowSystem.activateOwnWindow(panel_->windowHandle());
}

void FloatingMediaWindow::setClickThrough(bool on) {
    clickThrough_ = on;
    panel_->setClickThrough(on);
    content_->setClickThrough(on);
    // The hint is needed because the window no longer receives the clicks that would reach its own
    // button.
    if (on) s_.hud.show(QStringLiteral("Click-through on — turn it off from the tray menu"), 2.8, kToastFade);
    changed();
}

void FloatingMediaWindow::applyOpacity(double value) {
    // The check for a finite number comes first, as clamping leaves not-a-number as it is.
    // Not-a-number gives 0.9, 0.05 gives 0.2 and 1.7 gives 1.0.
    const double clamped = std::clamp(std::isfinite(value) ? value : 0.9, 0.2, 1.0);
    content_->setOpacity(clamped);
    page_->setBackdrop(QColor::fromRgbF(0, 0, 0, float(clamped)));
    // Reads the opacity back from the content view, so it must follow setOpacity above.
    applyPageOpacity();
    content_->toolbar()->setOpacityPercent(int(std::round(clamped * 100)));
    // Saving only a real difference avoids a settings write when the stored value is merely
    // applied, as build does.
    if (std::abs(s_.settings.settings().media.opacity - clamped) > kOpacityTolerance) {
        AppSettings next = s_.settings.settings();
        next.media.opacity = clamped;
        s_.settings.setSettings(next);
    }
}

void FloatingMediaWindow::applyPageOpacity() {
    // The page is told whether a compositor runs, because on X11 real window transparency depends
    // on one.
    page_->setOpacity(content_->opacity(), s_.windowSystem.compositorRunning());
}

// MARK: Keys, moves and the rescue

bool FloatingMediaWindow::floatingSnipPanelHandleKeyEquivalent(FloatingSnipPanel* panel, QKeyEvent* event) {
    // Only the Control bit is tested, so the shortcuts also work with Shift or Alt held as well.
    if (panel != panel_.get() || !(event->modifiers() & Qt::ControlModifier)) return false;
    switch (event->key()) {
        case Qt::Key_W:
            close();
            return true;
        case Qt::Key_R:
            page_->reload();
            return true;
        case Qt::Key_F:
            searchYouTube();
            return true;
        default:
            return false;
    }
}

bool FloatingMediaWindow::floatingSnipPanelDidRequestEscape(FloatingSnipPanel*) { return false; }

bool FloatingMediaWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_.get()) return false;
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // The slides move the panel too and so schedule checks; rescueIfOffscreen ignores them
            // by its flags. Moves of a hidden panel are not followed.
            if (panel_->isVisible()) scheduleRescue();
            break;
        case QEvent::Close:
            // The window manager's close only orders the panel out; a close
            // the program asks for (quitting) goes ahead.
            if (event->spontaneous()) {
                // Ignored so that Qt does not close the panel as well; close then stops the page
                // and saves the frame.
                event->ignore();
                close();
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

void FloatingMediaWindow::scheduleRescue() {
    // Each move or resize asks again, so the check is meant for the time after the movement and
    // not for every step of it.
    rescueTask_.start(kRescueDelay, [this] { rescueIfOffscreen(); });
}

void FloatingMediaWindow::rescueIfOffscreen() {
    // A panel sliding or slid off is outside the displays on purpose, and its position must not be
    // stored as the user's choice.
    if (slidOff_ || sliding_) return;
    // A pressed button may mean a drag is still going on; moving the panel now would pull it from
    // under the pointer, so the check is put off.
    if (s_.anyMouseButtonPressed && s_.anyMouseButtonPressed()) {
        scheduleRescue();
        return;
    }
    if (const auto rescued =
            PinGeometry::rescueFrame(panel_->frame(), FloatingMediaGeometry::visibleFrames(displays())))
        setPanelFrame(*rescued);
    // Saved after the rescue, so the remembered place is the corrected one. It also keeps the
    // place if the program ends without the window being closed.
    s_.defaults.setValue(frameKey, panel_->geometry());
}

}  // namespace tolva
