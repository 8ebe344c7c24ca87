#pragma once

#include "platform/sound_player.h"

namespace tolva {

// Counts the sounds asked for.
class FakeSoundPlayer final : public ISoundPlayer {
public:
    int shutters = 0;
    void playShutter() override { ++shutters; }
};

}  // namespace tolva
