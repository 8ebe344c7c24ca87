#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QDateTime>
#include <QString>

#include "common/i_screenshot_watcher.h"
#include "platform/scheduler.h"
#include "screenshot/screenshot_scan.h"

class QScreen;

namespace tolva {

class HUD;
class IBackgroundWork;
class IDirectoryEvents;
class ScreenshotThumbnailController;
class SettingsStore;

// Notices every new file the desktop's screenshot tool saves and floats it as
// a thumbnail: folder events, a debounced scan off the main thread for the
// newest screenshot not shown yet, a read off the main thread, a short wait,
// then the card. Main thread only.
class ScreenshotWatcher final : public IScreenshotWatcher {
public:
    static constexpr double kDebounceSeconds = 0.55;
    static constexpr double kStartAllowanceSeconds = 1.5;
    static constexpr double kShowDelaySeconds = 0.25;
    static constexpr double kSystemThumbnailSeconds = 5.1;

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        HUD& hud;
        ScreenshotThumbnailController& thumbnail;
        IDirectoryEvents& events;
        IBackgroundWork& background;
        // The folder the screenshot tool saves into; none when there is none.
        std::function<std::optional<QString>()> screenshotFolder;
        // The screen under the pointer, else the primary; may give none.
        std::function<QScreen*()> screenForThumbnail;
        // Whether the desktop shows its own floating thumbnail first.
        std::function<bool()> systemShowsThumbnail;
        // A name the desktop's tool was told to give its screenshots.
        QString customName;
    };

    explicit ScreenshotWatcher(Services services);
    ~ScreenshotWatcher() override;

    void start() override;
    void stop() override;
    bool isWatching() const override { return watching_; }
    void finishThumbnailDismiss() override;

    const std::optional<QString>& folder() const { return folder_; }
    // The seconds to wait before showing a screenshot dated `date`.
    double showDelay(const QDateTime& date) const;

private:
    bool enabled() const;
    void handleBatch(const QStringList& names);
    void scheduleScan();
    void scan();
    void present(const ScreenshotScan::Candidate& candidate);
    void showWhenReady();
    void reportAccessFailure();

    Services s_;
    bool watching_ = false;
    std::optional<QString> folder_;
    QDateTime startedAt_;
    std::set<QString> seen_;
    bool didReportAccessFailure_ = false;
    ScheduledTask scanTask_;
    ScheduledTask showTask_;
    // Late answers of a scan or read that a newer one or stop() replaced
    // are dropped by these.
    std::uint64_t scanGeneration_ = 0;
    std::uint64_t showGeneration_ = 0;

    struct Pending;
    std::unique_ptr<Pending> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
