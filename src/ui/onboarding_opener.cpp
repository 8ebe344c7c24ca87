/*
 * Owns at most one tour window at a time and frees it once it is hidden or its native window is
 * destroyed. show() either raises the visible window or builds a new controller, then hooks up
 * both ways of noticing the end: an event filter for hiding and a watch on the native window. Both
 * do their cleanup through queued calls, so the controller is not destroyed inside its own event
 * handling.
 */
#include "ui/onboarding_opener.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "platform/linux/memory_return.h"
#include "platform/window_system.h"
#include "support/permissions_service.h"
#include "ui/onboarding_window_controller.h"

namespace tolva {

OnboardingOpener::OnboardingOpener(SettingsWindowServices services) : services_(services) {}

OnboardingOpener::~OnboardingOpener() = default;

bool OnboardingOpener::isWindowVisible() const { return current_ && current_->window()->isVisible(); }

void OnboardingOpener::show() {
    if (isWindowVisible()) {
        QWidget* window = current_->window();
        window->raise();
        window->activateWindow();
        if (QWindow* handle = window->windowHandle()) services_.windowSystem.activateOwnWindow(handle);
        return;
    }
    // A closed window is never reused: every opening starts at the first step.
    current_ =
        std::make_unique<OnboardingWindowController>(services_.settings, services_.permissions, [this] {
            // onFinish is looked up when the tour finishes, so it may be set after show().
            if (onFinish) onFinish();
        });
    services_.permissions.refresh();
    QWidget* window = current_->window();
    window->installEventFilter(this);
    // Centres on the area free of panels: an 820 by 720 window on a free 1920 by 1080 area lands
    // at 550, 180.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (QWindow* handle = window->windowHandle()) {
        services_.windowSystem.activateOwnWindow(handle);
        // Dealt with after the toolkit's event handling, never inside it.
        destroyWatch_.watch(handle, [this] {
            QMetaObject::invokeMethod(
                this, [this] { windowDestroyed(); }, Qt::QueuedConnection);
        });
    }
}

void OnboardingOpener::windowDestroyed() {
    // Checked again because the call was queued: the tour may have been closed or replaced in the
    // meantime.
    if (!current_ || !destroyWatch_.isDestroyed()) return;
    // Removed first, so that a Hide event during the teardown does not queue the other cleanup as
    // well.
    current_->window()->removeEventFilter(this);
    destroyWatch_.discard([this] { current_.reset(); });
    MemoryReturn::trimHeap();
}

bool OnboardingOpener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || !current_ || watched != current_->window()) return false;
    // After the close has run its course (the finish callback among it).
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QObject>(watched)] {
            // By now the window may be gone, replaced by a new tour or shown again. The QPointer
            // is null in the first case and differs from the current window in the second, so only
            // the hidden window that queued this call is freed.
            if (!current_ || current_->window() != window || current_->window()->isVisible()) return;
            current_.reset();
            MemoryReturn::trimHeap();
        },
        Qt::QueuedConnection);
    return false;
}

}  // namespace tolva
