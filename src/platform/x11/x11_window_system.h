#pragma once

#include <vector>

#include <QAbstractNativeEventFilter>
#include <QString>

#include "platform/window_system.h"
#include "platform/x11/x11_compositor_selection.h"

struct xcb_connection_t;

namespace tolva {

// The window system through EWMH on the X server named by $DISPLAY, on a
// connection of its own (so it never competes with Qt's event queue). Without
// a display every query answers "none" and every request fails. Whether a
// compositing manager runs is followed on the toolkit's connection, whose
// events Qt reads anyway, so its starts and stops are heard of as they
// happen.
class X11WindowSystem final : public IWindowSystem, private QAbstractNativeEventFilter {
public:
    X11WindowSystem();
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    bool isConnected() const { return connection_ != nullptr; }

    std::optional<RunningApplication> frontmostApplication() override;
    bool activate(const RunningApplication& app) override;
    bool isTerminated(const RunningApplication& app) override;
    void activateOwnWindow(QWindow* window) override;
    void focusOwnOverlay(QWindow* window) override;
    bool compositorRunning() override;
    std::shared_ptr<void> observeCompositor(std::function<void()> changed) override;
    std::int64_t ownProcessId() const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::uint32_t atom(const char* name);
    std::uint32_t serverTime();
    void sendActivation(std::uint32_t window);
    QString applicationName(std::uint32_t window, std::int64_t pid);

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    std::uint32_t root_ = 0;
    // A hidden window whose property changes tell us the server's time.
    std::uint32_t timeWindow_ = 0;
    X11CompositorSelection compositor_;
    bool filtering_ = false;
    std::vector<std::weak_ptr<std::function<void()>>> compositorObservers_;
};

}  // namespace tolva
