#include "support/activate_when_exposed.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/window_system.h"

namespace tolva {

namespace {

class ExposureWatch final : public QObject {
public:
    ExposureWatch(IWindowSystem& windowSystem, QWidget* widget, bool overlay)
        : QObject(widget), windowSystem_(windowSystem), overlay_(overlay) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            // Its native window exists from now on; it is exposed later,
            // once the window manager has mapped it.
            QWindow* handle = static_cast<QWidget*>(watched)->windowHandle();
            watched->removeEventFilter(this);
            if (handle) handle->installEventFilter(this);
        } else if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                window->removeEventFilter(this);
                if (overlay_)
                    windowSystem_.focusOwnOverlay(window);
                else
                    windowSystem_.activateOwnWindow(window);
                deleteLater();
            }
        }
        return false;
    }

private:
    IWindowSystem& windowSystem_;
    bool overlay_;
};

void watchExposure(QWidget* window, IWindowSystem& windowSystem, bool overlay) {
    if (!window) return;
    // Its native window is not asked for here: winId() would mark the
    // window native, and Qt then makes every child widget of the window it
    // belongs to (a dialog's parent) a native window of its own, for good;
    // the video window's would cover the page it holds.
    auto* watch = new ExposureWatch(windowSystem, window, overlay);
    if (QWindow* handle = window->windowHandle())
        handle->installEventFilter(watch);
    else
        window->installEventFilter(watch);
}

}  // namespace

void activateWhenExposed(QWidget* window, IWindowSystem& windowSystem) {
    watchExposure(window, windowSystem, false);
}

void focusOverlayWhenExposed(QWidget* overlay, IWindowSystem& windowSystem) {
    watchExposure(overlay, windowSystem, true);
}

}  // namespace tolva
