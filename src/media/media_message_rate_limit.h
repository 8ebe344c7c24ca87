#pragma once

#include <algorithm>

namespace tolva {

// Caps how many page messages the window acts on: a page that posts in a
// tight loop cannot keep the GUI thread busy. A budget of `burst` messages
// refills at `perSecond`; a message beyond it is dropped.
class MediaMessageRateLimit {
public:
    MediaMessageRateLimit(double perSecond = 20, double burst = 40)
        : perSecond_(perSecond), burst_(burst), tokens_(burst) {}

    // True when a message arriving at `now` (seconds) may be handled.
    bool admit(double now) {
        if (last_ >= 0 && now > last_) tokens_ = std::min(burst_, tokens_ + (now - last_) * perSecond_);
        last_ = now;
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }

private:
    double perSecond_;
    double burst_;
    double tokens_;
    double last_ = -1;
};

}  // namespace tolva
