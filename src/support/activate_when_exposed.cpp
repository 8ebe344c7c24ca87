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
    ExposureWatch(QWidget* widget, QObject* context, std::function<void(QWindow*)> then)
        : QObject(widget), context_(context), then_(std::move(then)) {}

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
                if (context_) then_(window);
                deleteLater();
            }
        }
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void(QWindow*)> then_;
};

}  // namespace

void whenExposed(QWidget* window, QObject* context, std::function<void(QWindow*)> then) {
    if (!window || !context) return;
    // Its native window is not asked for here: winId() would mark the
    // window native, and Qt then makes every child widget of the window it
    // belongs to (a dialog's parent) a native window of its own, for good;
    // the video window's would cover the page it holds.
    auto* watch = new ExposureWatch(window, context, std::move(then));
    if (QWindow* handle = window->windowHandle())
        handle->installEventFilter(watch);
    else
        window->installEventFilter(watch);
}

void activateWhenExposed(QWidget* window, IWindowSystem& windowSystem) {
    whenExposed(window, window, [&windowSystem](QWindow* handle) { windowSystem.activateOwnWindow(handle); });
}

}  // namespace tolva
