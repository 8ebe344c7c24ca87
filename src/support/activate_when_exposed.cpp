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
    ExposureWatch(IWindowSystem& windowSystem, QObject* parent) : QObject(parent), windowSystem_(windowSystem) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                window->removeEventFilter(this);
                windowSystem_.activateOwnWindow(window);
                deleteLater();
            }
        }
        return false;
    }

private:
    IWindowSystem& windowSystem_;
};

}  // namespace

void activateWhenExposed(QWidget* window, IWindowSystem& windowSystem) {
    if (!window) return;
    window->winId();
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    handle->installEventFilter(new ExposureWatch(windowSystem, window));
}

}  // namespace tolva
