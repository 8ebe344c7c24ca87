#pragma once

#include <QPointer>

#include "ui/shortcut_recorder_model.h"

namespace tolva {

// Keeps at most one shortcut recording running in a window: starting one
// finishes the one before.
class ShortcutRecordingCoordinator {
public:
    void begin(ShortcutRecorderModel* model);
    void finishActiveRecording();
    ShortcutRecorderModel* activeRecorder() const { return active_; }
    void clearIfActive(ShortcutRecorderModel* model);

private:
    QPointer<ShortcutRecorderModel> active_;
};

}  // namespace tolva
