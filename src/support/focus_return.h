#pragma once

#include <optional>

#include "platform/running_application.h"

namespace tolva {

class FocusRestorer;

// The program that was in front when one of our windows opened, given the
// focus back once when that window goes.
class FocusReturn {
public:
    explicit FocusReturn(FocusRestorer& focus) : focus_(focus) {}

    // Before our window takes the focus: the program in front now (none when
    // nothing is, or it is us).
    void remember();
    void remember(std::optional<RunningApplication> app) { app_ = std::move(app); }
    void forget() { app_.reset(); }
    const std::optional<RunningApplication>& app() const { return app_; }

    // Gives the focus back to the remembered program, unless it has quit,
    // and forgets it.
    void restore();
    // The same, but only while nothing or one of ours is in front: a program
    // the user switched to meanwhile keeps the focus. Forgets it either way.
    void restoreUnlessAnotherIsInFront();

private:
    FocusRestorer& focus_;
    std::optional<RunningApplication> app_;
};

}  // namespace tolva
