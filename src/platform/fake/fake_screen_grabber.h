#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/screen_grabber.h"

namespace tolva {

// A grabber for tests: monitors and their images are set by the test, single
// monitors can be made to fail, and every request is recorded. Thread-safe,
// since the service calls it from its worker thread.
class FakeScreenGrabber final : public IScreenGrabber {
public:
    // A monitor that answers with a solid image of its size in `color`.
    void addMonitor(std::uint32_t id, QRect geometry, QColor color);
    // A monitor answering with this exact image.
    void addMonitor(std::uint32_t id, QRect geometry, QImage image);
    void failMonitor(std::uint32_t id, const QString& description);
    // Makes the next passes fail as a whole.
    void failPass(const QString& description);
    void setAccess(bool granted);
    // Access is withdrawn by the next pass (as when it is revoked while a
    // capture runs).
    void revokeAccessDuringNextPass();
    void setWindow(std::uint32_t id, WindowGrabOutcome outcome);

    std::vector<GrabRequest> requests() const;
    int passCount() const;
    int windowRequestCount() const;

    bool hasAccess() const override;
    std::vector<GrabMonitor> monitors() override;
    GrabOutcome grabMonitors(const GrabRequest& request) override;
    WindowGrabOutcome grabWindow(std::uint32_t window) override;

private:
    struct Monitor {
        GrabMonitor info;
        QImage image;
        std::optional<QString> failure;
    };
    mutable std::mutex mutex_;
    std::vector<Monitor> monitors_;
    std::optional<QString> passFailure_;
    bool access_ = true;
    bool revokeNext_ = false;
    std::map<std::uint32_t, WindowGrabOutcome> windows_;
    std::vector<GrabRequest> requests_;
    int windowRequests_ = 0;
};

}  // namespace tolva
