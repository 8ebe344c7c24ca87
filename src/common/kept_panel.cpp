#include "common/kept_panel.h"

#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/defaults_store.h"
#include "platform/window_system.h"
#include "support/focus_restorer.h"
#include "platform/screen_work_area.h"

namespace tolva {

namespace {
// Long enough that a drag writes the frame once, at its end.
constexpr double kFrameSaveDelay = 0.35;
}  // namespace

KeptPanel::KeptPanel(Services services, QString frameKey, std::function<void()> closeRequested)
    : s_(services),
      frameKey_(std::move(frameKey)),
      closeRequested_(std::move(closeRequested)),
      frameSave_(s_.scheduler) {}

void KeptPanel::watch(QWidget* panel) {
    panel_ = panel;
    panel_->installEventFilter(this);
}

std::optional<QRect> KeptPanel::savedFrame(QSize minimum) const {
    const QVariant saved = s_.defaults.value(frameKey_);
    if (!saved.canConvert<QRect>()) return std::nullopt;
    const QRect frame = saved.toRect();
    if (frame.width() < minimum.width() || frame.height() < minimum.height()) return std::nullopt;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screenWorkArea(screen).intersects(frame)) return frame;
    return std::nullopt;
}

QRect KeptPanel::visibleAreaUnder(QPoint pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screenWorkArea(screen) : QRect(0, 0, 1280, 800);
}

void KeptPanel::rememberFrontmost() { focusReturn_.remember(); }

void KeptPanel::hide() {
    frameSave_.cancel();
    if (!panel_) return;
    s_.defaults.setValue(frameKey_, panel_->geometry());
    hiding_ = true;
    panel_->hide();
    hiding_ = false;
    focusReturn_.restoreUnlessAnotherIsInFront();
}

void KeptPanel::panelLostFocus() {
    // Our own hiding takes the focus away too: that is no choice of the
    // user's, and the program remembered still gets it back.
    if (hiding_ || !panel_->isVisible()) return;
    // The focus went to another program: that one gets it back later. Gone
    // to one of our own windows: nobody does.
    const auto front = s_.windowSystem.frontmostApplication();
    if (!front) return;
    if (front->pid == s_.windowSystem.ownProcessId()) {
        focusReturn_.forget();
    } else {
        focusReturn_.remember(front);
    }
}

bool KeptPanel::eventFilter(QObject* watched, QEvent* event) {
    if (!panel_ || watched != panel_) return false;
    switch (event->type()) {
        case QEvent::Close:
            // The close button only hides. A close the program asks for
            // itself (quitting closes every window) goes ahead: refusing it
            // would refuse the quit.
            if (!event->spontaneous()) return false;
            event->ignore();
            if (closeRequested_) closeRequested_();
            return true;
        case QEvent::Resize:
        case QEvent::Move:
            if (panel_->isVisible())
                frameSave_.start(kFrameSaveDelay, [this] {
                    if (panel_) s_.defaults.setValue(frameKey_, panel_->geometry());
                });
            break;
        case QEvent::WindowDeactivate:
            panelLostFocus();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace tolva
