/*
 * Brings a window back after it has been minimised, by means of an event filter that sees its
 * state changes. The filter is a child of the window it watches, so it needs no removal and goes
 * when the window does.
 */
#include "support/keep_unminimised.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "support/log.h"

namespace tolva {

namespace {

class Filter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isMinimized()) return false;
        qCDebug(Log::window).noquote()
            << "Window" << window->windowTitle() << "was minimised by the window manager; shown again";
        // After the state change has been delivered everywhere.
        QPointer<QWidget> guarded = window;
        // Posted to the filter itself, so the call is dropped if the filter is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [guarded] {
                // Checked anew because the window may have been restored, hidden or deleted since
                // the call was queued.
                if (!guarded || !guarded->isMinimized() || !guarded->isVisible()) return;
                // Clears only the minimised bit, so a maximised or full-screen state survives.
                guarded->setWindowState(guarded->windowState() & ~Qt::WindowMinimized);
                guarded->show();
                guarded->raise();
                guarded->activateWindow();
            },
            Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

void KeepUnminimised::install(QWidget* window) {
    if (!window) return;
    window->installEventFilter(new Filter(window));
}

}  // namespace tolva
