#pragma once

#include <functional>

#include <QImage>
#include <QString>

#include "core/rect.h"

namespace tolva {

struct DisplayGeometry;

// A scrolling screenshot in progress: frames added by the user, stitched on
// Finish.
class IScrollingCaptureController {
public:
    virtual ~IScrollingCaptureController() = default;

    // Silently ends a running scrolling capture, then starts a new one.
    virtual void begin(const QImage& initialImage, const Rect& selection, const DisplayGeometry& display) = 0;
    // Ends a running capture; calls onCancel unless silently.
    virtual void cancel(bool silently) = 0;

    std::function<void(const QImage& stitched, const Rect& selection, const DisplayGeometry& display,
                       int frameCount)>
        onFinish;
    std::function<void(const QString& message)> onError;
    std::function<void()> onCancel;
};

}  // namespace tolva
