/*
 * Tracks the one active recorder, whose finish() calls back into clearIfActive() to release the
 * slot.
 */
#include "ui/shortcut_recording_coordinator.h"

#include "ui/shortcut_recorder_model.h"

namespace tolva {

void ShortcutRecordingCoordinator::begin(ShortcutRecorderModel* model) {
    if (active_ == model) return;
    // Runs before the slot is taken: the old finish() empties active_ through clearIfActive().
    if (ShortcutRecorderModel* previous = active_) previous->finish();
    active_ = model;
}

void ShortcutRecordingCoordinator::finishActiveRecording() {
    if (ShortcutRecorderModel* active = active_) active->finish();
    active_ = nullptr;
}

void ShortcutRecordingCoordinator::clearIfActive(ShortcutRecorderModel* model) {
    if (active_ == model) active_ = nullptr;
}

}  // namespace tolva
