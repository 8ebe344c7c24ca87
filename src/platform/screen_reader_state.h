#pragma once

namespace tolva {

// Whether a screen reader runs now. Read without waiting: implementations
// keep the last answer and follow its changes.
class IScreenReaderState {
public:
    virtual ~IScreenReaderState() = default;
    virtual bool isRunning() const = 0;
};

}  // namespace tolva
