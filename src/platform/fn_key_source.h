#pragma once

#include <functional>

namespace tolva {

// A key event as far as the Fn-alone shortcut cares about it.
struct FnKeyEvent {
    enum class Type { flagsChanged, keyDown, other };
    Type type = Type::other;
    // Whether the event's modifier flags hold the function flag.
    bool function = false;
};

// Watches key-down and modifier-change events of every application, for the
// shortcut that is the Fn key held by itself.
class IFnKeySource {
public:
    enum class Availability {
        available,
        needsPermission,  // the user has to grant access first
        unsupported,      // the window system never reports the Fn key
    };

    virtual ~IFnKeySource() = default;

    virtual Availability availability() const = 0;
    // Installs the watchers; does nothing when they are installed already.
    // onEvent runs on the GUI thread.
    virtual void start(std::function<void(const FnKeyEvent&)> onEvent) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace tolva
