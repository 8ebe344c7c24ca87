#pragma once

#include <optional>

#include <QPointer>
#include <QWindow>

#include "platform/running_application.h"

namespace tolva {

class IWindowSystem;

// Who had the keyboard before a question of ours took it: another program,
// or one of our own windows.
struct FocusHolder {
    std::optional<RunningApplication> app;
    QPointer<QWindow> own;
};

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

    // Before a question of ours takes the focus: the program in front, or,
    // when one of our windows is, that window.
    FocusHolder rememberHolder();
    // After the question: the focus goes back to that program (unless it
    // has quit) or to that window of ours (while it still shows). Left to
    // the window manager, it would often go to whatever program comes next
    // in its own order.
    void giveBack(const FocusHolder& holder);

private:
    IWindowSystem& windowSystem_;
};

}  // namespace tolva
