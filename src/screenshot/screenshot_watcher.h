#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QDateTime>
#include <QSize>
#include <QString>

#include "common/i_screenshot_watcher.h"
#include "platform/scheduler.h"
#include "screenshot/screenshot_folder_locator.h"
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
// then the card. When a folder a tool would save into appears, or a tool's
// setting changes, the folders are found again and the watch moves to them.
// Files the program saves itself never come back as cards. Main thread only.
class ScreenshotWatcher final : public IScreenshotWatcher {
public:
    static constexpr double kDebounceSeconds = 0.55;
    static constexpr double kStartAllowanceSeconds = 1.5;
    static constexpr double kShowDelaySeconds = 0.25;
    static constexpr double kSystemThumbnailSeconds = 5.1;
    // A change to the folders or settings is acted on once it settles.
    static constexpr double kRelocateSeconds = 0.5;
    // The card's picture is decoded to fit this many pixels (a card at
    // twice its size in points), never at the file's full size.
    static constexpr QSize kThumbnailDecodeSize{480, 320};

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        HUD& hud;
        ScreenshotThumbnailController& thumbnail;
        IDirectoryEvents& events;
        IBackgroundWork& background;
        // The folders screenshot tools save into and the paths whose change
        // may move them. Runs at start on the main thread, and off it when
        // a watched path changed.
        std::function<ScreenshotFolderLocator::Result()> locate;
        // The screen under the pointer, else the primary; may give none.
        std::function<QScreen*()> screenForThumbnail;
        // Whether the desktop shows its own floating thumbnail first.
        std::function<bool()> systemShowsThumbnail;
    };

    explicit ScreenshotWatcher(Services services);
    ~ScreenshotWatcher() override;

    void start() override;
    void stop() override;
    bool isWatching() const override { return watching_; }
    void finishThumbnailDismiss() override;
    void beginOwnSave(const QString& path) override;
    void endOwnSave(const QString& path) override;

    // The first folder watched (the desktop tool's), if any.
    std::optional<QString> folder() const;
    const std::vector<ScreenshotPlace>& places() const { return places_; }
    // The seconds to wait before showing a screenshot dated `date`.
    double showDelay(const QDateTime& date) const;

private:
    bool enabled() const;
    void handleBatch(const QStringList& names);
    void scheduleRelocate();
    void relocated(const ScreenshotFolderLocator::Result& result);
    bool isOwnFile(const ScreenshotScan::Candidate& candidate) const;
    void scheduleScan();
    void scan();
    void present(const ScreenshotScan::Candidate& candidate);
    void showWhenReady();
    void reportAccessFailure();

    Services s_;
    bool watching_ = false;
    std::vector<ScreenshotPlace> places_;
    // Saves of ours under way (by file), and the date each finished one left.
    std::map<QString, int> ownSaving_;
    std::map<QString, QDateTime> ownSaved_;
    QDateTime startedAt_;
    std::set<QString> seen_;
    bool didReportAccessFailure_ = false;
    ScheduledTask scanTask_;
    ScheduledTask showTask_;
    ScheduledTask relocateTask_;
    // Late answers of a scan or read that a newer one or stop() replaced
    // are dropped by these.
    std::uint64_t scanGeneration_ = 0;
    std::uint64_t showGeneration_ = 0;
    std::uint64_t relocateGeneration_ = 0;

    struct Pending;
    std::unique_ptr<Pending> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
