#pragma once

#include <functional>

#include <QString>

namespace tolva {

// Watches the desktop's screenshot folder and floats new screenshots.
class IScreenshotWatcher {
public:
    virtual ~IScreenshotWatcher() = default;
    // Stops a running watch, then watches only when the setting is on.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
    // Closes a thumbnail that is up at once (the feature was switched off).
    virtual void finishThumbnailDismiss() = 0;
    // The program is about to write `path` itself, and has finished: a file
    // of ours is no new screenshot.
    virtual void beginOwnSave(const QString& path) { (void)path; }
    virtual void endOwnSave(const QString& path) { (void)path; }

    std::function<void(const QString& filePath)> onEdit;
};

}  // namespace tolva
