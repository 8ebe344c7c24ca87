#pragma once

#include <functional>

#include <QString>

namespace tolva {

// Watches the key presses made while Control is held, in every application,
// without grabbing the keyboard: what it serves is recognising a Control
// shortcut (copy), and typing without Control costs nothing. Only what a
// caller needs to recognise a shortcut is passed on; key presses are never
// logged or kept. Modifier keys themselves are not reported.
class IKeyDownMonitor {
public:
    struct KeyDown {
        bool shift = false;
        bool control = false;
        bool alt = false;
        bool super = false;
        // The key at the position of C on a US keyboard.
        bool isCPosition = false;
        // What the key types without modifiers (empty when nothing).
        QString characters;
    };

    virtual ~IKeyDownMonitor() = default;

    // Starts delivering key presses on the GUI thread; false when the display
    // cannot report them (the handler is then never called).
    virtual bool start(std::function<void(const KeyDown&)> handler) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace tolva
