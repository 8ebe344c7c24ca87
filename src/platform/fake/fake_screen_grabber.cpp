/*
 * Plays back a scripted screen to the code that captures it. The test sets up monitors, windows
 * and failures; grabMonitors() and grabWindow() then answer from that state and record that they
 * were asked. One mutex guards all of it, and the getters return copies, so a result stays usable
 * after the lock is released.
 */
#include "platform/fake/fake_screen_grabber.h"

#include <QColor>

namespace tolva {

void FakeScreenGrabber::addMonitor(std::uint32_t id, QRect geometry, QColor color) {
    QImage img(geometry.size(), QImage::Format_RGB32);
    img.fill(color);
    // No lock is held here, because the overload called takes the mutex itself and std::mutex is
    // not recursive.
    addMonitor(id, geometry, std::move(img));
}

void FakeScreenGrabber::addMonitor(std::uint32_t id, QRect geometry, QImage image) {
    std::lock_guard lock(mutex_);
    // The last field of the info is true for the first monitor added only: monitors_ is still
    // empty while the argument is built.
    monitors_.push_back(
        {{id, QStringLiteral("M%1").arg(id), geometry, monitors_.empty()}, std::move(image), {}});
}

void FakeScreenGrabber::failMonitor(std::uint32_t id, const QString& description) {
    std::lock_guard lock(mutex_);
    for (auto& m : monitors_)
        if (m.info.id == id) m.failure = description;
}

void FakeScreenGrabber::failPass(const QString& description) {
    std::lock_guard lock(mutex_);
    passFailure_ = description;
}

void FakeScreenGrabber::setAccess(bool granted) {
    std::lock_guard lock(mutex_);
    access_ = granted;
}

void FakeScreenGrabber::revokeAccessDuringNextPass() {
    std::lock_guard lock(mutex_);
    revokeNext_ = true;
}

void FakeScreenGrabber::setWindow(std::uint32_t id, WindowGrabOutcome outcome) {
    std::lock_guard lock(mutex_);
    windows_[id] = std::move(outcome);
}

std::vector<GrabRequest> FakeScreenGrabber::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeScreenGrabber::passCount() const {
    std::lock_guard lock(mutex_);
    return int(requests_.size());
}

int FakeScreenGrabber::windowRequestCount() const {
    std::lock_guard lock(mutex_);
    return windowRequests_;
}

bool FakeScreenGrabber::hasAccess() const {
    std::lock_guard lock(mutex_);
    return access_;
}

std::vector<GrabMonitor> FakeScreenGrabber::monitors() {
    std::lock_guard lock(mutex_);
    std::vector<GrabMonitor> out;
    for (const auto& m : monitors_) out.push_back(m.info);
    return out;
}

GrabOutcome FakeScreenGrabber::grabMonitors(const GrabRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before any failure is decided, so passCount() includes the passes that fail.
    requests_.push_back(request);
    // Works once: the flag clears itself, but access stays withdrawn until setAccess(true). The
    // pass still goes on to answer.
    if (revokeNext_) {
        revokeNext_ = false;
        access_ = false;
    }
    GrabOutcome out;
    if (passFailure_) {
        out.error = passFailure_;
        return out;
    }
    bool any = false;
    for (const auto& m : monitors_) {
        if (request.ids && !request.ids->count(m.info.id)) continue;
        any = true;
        if (m.failure) {
            out.failures.push_back({m.info.id, *m.failure});
        } else if (request.part) {
            // The callback's answer is clipped to the image: for a 100x80 image, 20x20 at (90, 70)
            // becomes 10x10. It runs with the mutex held, so it must not call back into this
            // object.
            const QRect part = request.part(m.image.size()).intersected(m.image.rect());
            // Needs its own branch, since QImage::copy() takes a null rectangle to mean the whole
            // image.
            if (part.isEmpty())
                out.images.push_back({m.info.id, QImage()});
            else
                out.images.push_back({m.info.id, m.image.copy(part)});
        } else {
            out.images.push_back({m.info.id, m.image});
        }
    }
    // A monitor that failed still counts as found; this is set when the request matched none.
    out.noMonitors = !any;
    return out;
}

WindowGrabOutcome FakeScreenGrabber::grabWindow(std::uint32_t window) {
    std::lock_guard lock(mutex_);
    ++windowRequests_;
    const auto it = windows_.find(window);
    if (it == windows_.end()) return {WindowGrabOutcome::Status::windowUnavailable, {}, {}, {}};
    return it->second;
}

}  // namespace tolva
