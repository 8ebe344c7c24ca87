#pragma once

namespace tolva {

// The program's few sounds. Playing never fails loudly: without a sound
// device or theme nothing is heard.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;

    // The camera-shutter sound after a capture.
    virtual void playShutter() = 0;
};

}  // namespace tolva
