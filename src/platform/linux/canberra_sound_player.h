#pragma once

#include <memory>

#include "platform/sound_player.h"

namespace tolva {

// Sounds from the desktop's sound theme through libcanberra. The sound
// server is reached on a worker thread of its own, so a slow or missing
// device never holds up the caller. The first failure (no device, no theme)
// is logged, and the player stays silent for the rest of the run.
class CanberraSoundPlayer final : public ISoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    // The theme's "screen-capture" sound, else its "camera-shutter".
    void playShutter() override;

    // Waits until every sound asked for so far was handed to the sound server.
    void waitForIdle();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tolva
