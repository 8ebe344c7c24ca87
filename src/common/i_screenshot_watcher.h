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

    std::function<void(const QString& filePath)> onEdit;
};

}  // namespace tolva
