#pragma once

#include <optional>

#include "platform/running_application.h"

namespace tolva {

class IWindowSystem;

// Remembers the program in front before one of ours takes the focus, and
// gives the focus back to it afterwards.
class FocusRestorer {
public:
    explicit FocusRestorer(IWindowSystem& windowSystem) : windowSystem_(windowSystem) {}

    // The program in front now; none when nothing is in front or it is us.
    std::optional<RunningApplication> remember();
    // Activates the remembered program unless it has quit meanwhile.
    void restore(const std::optional<RunningApplication>& app);
    // The same, but only while nothing or one of ours is in front: a program
    // the user switched to meanwhile keeps the focus.
    void restoreUnlessAnotherIsInFront(const std::optional<RunningApplication>& app);

private:
    IWindowSystem& windowSystem_;
};

}  // namespace tolva
