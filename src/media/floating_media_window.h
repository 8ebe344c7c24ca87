#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include "common/floating_snip_panel_command_handling.h"
#include "core/rect.h"
#include "media/floating_media_geometry.h"
#include "media/media_message_rate_limit.h"
#include "media/media_page_message.h"
#include "media/media_page_scripts.h"
#include "media/media_web_page.h"
#include "platform/scheduler.h"

class QPropertyAnimation;

namespace tolva {

class FloatingSnipPanel;
class HUD;
class IDefaultsStore;
class IWindowSystem;
class MediaContentView;
class SettingsStore;

// The floating video window: one panel with a web page that shows a video in
// the service's embedded player (video mode) or any web page (browse mode).
// It floats above ordinary windows on every desktop, can slide off past the
// right edge of the displays and back, can let clicks through, and makes its
// web content translucent. Made once, on the first link, then only hidden.
class FloatingMediaWindow final : public QObject, public FloatingSnipPanelCommandHandling {
    Q_OBJECT
public:
    enum class Mode { video, browse };

    using PageFactory = std::function<std::unique_ptr<IMediaWebPage>(const IMediaWebPage::Config&,
                                                                     const IMediaWebPage::Host&)>;

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        HUD& hud;
        IWindowSystem& windowSystem;
        IDefaultsStore& defaults;
        PageFactory makePage;
        // Where the persistent profile lives.
        QString storagePath;
        MediaServiceAddresses addresses;
        // Hands an address to the default browser; `done` learns, maybe
        // later, whether that worked (false: nothing took it).
        std::function<void(const QUrl&, std::function<void(bool opened)> done)> openExternally;
        std::function<bool()> anyMouseButtonPressed;
        // The displays, the main one first, in the model's space.
        std::function<std::vector<FloatingMediaGeometry::Display>()> displays;
        // Asks the user for a link (prefilled with `current`), modal to
        // `window` when given, and hands it to `done`; none on cancel.
        using LinkAnswer = std::function<void(std::optional<QUrl>)>;
        std::function<void(const QString& current, QWidget* window, LinkAnswer done)> askForLink;
        // Why the engine cannot run here (empty when it can); asked before
        // the window is first made.
        std::function<QString()> engineRefusal;
    };

    // The window's saved frame in the user defaults.
    static const QString frameKey;
    static constexpr double kSlideOffDuration = 0.28;
    static constexpr double kRevealDuration = 0.3;
    static constexpr double kFallbackDelay = 15;
    static constexpr double kRescueDelay = 0.45;
    // A load that makes no progress for this long is stopped and fails.
    static constexpr double kRequestTimeout = 60;
    // Renderer crashes answered by a reload within kCrashWindow seconds.
    static constexpr int kMaxCrashReloads = 3;
    static constexpr double kCrashWindow = 60;
    // A page's alerts shown before the rest from the same document are
    // dropped.
    static constexpr int kMaxPageDialogs = 3;
    // How long a closed window's frozen page keeps its renderer.
    static constexpr double kDiscardDelay = 5;

    // Null when the page cannot be made (the engine module is missing).
    static std::unique_ptr<FloatingMediaWindow> make(Services services);
    ~FloatingMediaWindow() override;

    void load(const QUrl& url);
    void show(bool activate);
    void reveal(bool activate);
    void hideTemporarily();
    void close();
    void makeInteractive();
    void setClickThrough(bool on);

    FloatingSnipPanel* panel() const { return panel_.get(); }
    bool isVisible() const;
    bool isSlidOff() const { return slidOff_; }
    bool isSliding() const { return sliding_; }
    bool isClickThrough() const { return clickThrough_; }
    bool isKey() const;
    Mode mode() const { return mode_; }
    std::optional<QString> currentVideoId() const { return currentId_; }
    bool usingPlayerPage() const { return usingWrapper_; }
    bool didFallBack() const { return didFallback_; }
    bool isMuted() const { return muted_; }
    bool fallbackPending() const { return fallbackTask_.isPending(); }
    // Whether a load is under way and would time out without progress.
    bool loadTimeoutPending() const { return loadTimeoutTask_.isPending(); }
    // The page's state: frozen once closed, discarded kDiscardDelay later.
    IMediaWebPage::Lifecycle pageLifecycle() const { return lifecycle_; }
    int pageDialogsShown() const { return pageDialogs_; }
    MediaContentView* content() const { return content_; }
    IMediaWebPage* page() const { return page_.get(); }

    std::function<void()> onChange;

    // The content's actions, also reached from the toolbar.
    void enterBrowseMode();
    void enterVideoMode();
    void searchYouTube();
    void performSearch(const QString& query);
    void requestNewURL();
    void applyOpacity(double value);
    void toggleMute();

    // A message a page posted (what the page bridge hands on).
    void receivePageMessage(const QJsonValue& name, const QJsonValue& body);
    void handleMediaMessage(const MediaPageMessage& message);
    void fallbackToWatchPage(const QString& reason);

    bool floatingSnipPanelHandleKeyEquivalent(FloatingSnipPanel* panel, QKeyEvent* event) override;
    bool floatingSnipPanelDidRequestEscape(FloatingSnipPanel* panel) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FloatingMediaWindow(Services services);
    bool build();

    void setBrowsing(bool browsing, bool canBrowse);
    std::vector<FloatingMediaGeometry::Display> displays() const;
    void moveOnscreenIfNeeded();
    void setPanelFrame(const Rect& frame);
    void animatePanel(const Rect& to, double seconds, bool easeIn);
    void loadYouTubeWrapper(const QString& id);
    void scheduleWrapperFallback(const QString& id);
    void applyMute();
    void refreshNavigationButtons();
    void tellBrowsing();
    void pageLoadFinished(bool ok, bool cancelled, const QString& error);
    // Every load but the player page's goes through here: the page draws its
    // own background and a new document may show its own dialogs.
    void loadPage(const QUrl& url);
    void newDocument();
    // (Re)starts the wait for the current load's next progress.
    void watchLoad();
    void showUnreachable(const QUrl& url);
    void openExternally(const QUrl& url);
    void pageAlert(const QString& message);
    void wakePage();
    void rendererGone();
    void decideNewWindow(const QUrl& url, bool userGesture);
    IMediaWebPage::NavigationDecision decideNavigation(const IMediaWebPage::NavigationRequest& request);
    void scheduleRescue();
    void rescueIfOffscreen();
    void panelWillClose();
    void changed();
    // The page's opacity decided again for whether a compositor runs now.
    void applyPageOpacity();

    Services s_;
    // The page's callbacks; they outlive the page.
    IMediaWebPage::Host host_;
    std::unique_ptr<IMediaWebPage> page_;
    std::unique_ptr<FloatingSnipPanel> panel_;
    MediaContentView* content_ = nullptr;
    QPointer<QPropertyAnimation> animation_;

    Mode mode_ = Mode::video;
    std::optional<Rect> videoModeFrame_;
    std::optional<QString> currentId_;
    bool usingWrapper_ = false;
    bool didFallback_ = false;
    ScheduledTask fallbackTask_;
    ScheduledTask rescueTask_;
    ScheduledTask slideTask_;
    bool clickThrough_ = false;
    bool muted_ = false;
    bool slidOff_ = false;
    std::optional<Rect> savedFrame_;
    bool sliding_ = false;
    bool promptOpen_ = false;
    MediaMessageRateLimit messageLimit_;
    ScheduledTask discardTask_;
    ScheduledTask loadTimeoutTask_;
    // The address last asked for, until its load ends.
    QUrl requestedUrl_;
    IMediaWebPage::Lifecycle lifecycle_ = IMediaWebPage::Lifecycle::active;
    int pageDialogs_ = 0;
    bool dialogsSuppressedNoted_ = false;
    std::deque<double> crashTimes_;
    // Kept while the window lives: a compositor that starts or stops
    // changes how the page is made translucent.
    std::shared_ptr<void> compositorWatch_;
};

}  // namespace tolva
