/*
 * Picks from the application's top-level windows those that are visible, bypass the window manager
 * and lie at least partly on a screen.
 */
#include "support/own_overlays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "support/qt_alert_presenter.h"

namespace tolva {

QList<QWindow*> ownOverlaysUp() {
    QList<QWindow*> overlays;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || !w->flags().testFlag(Qt::BypassWindowManagerHint)) continue;
        // Compares the whole type, since Qt's window types share bits.
        if (w->type() == Qt::Popup || w->type() == Qt::ToolTip ||
            w->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        // A prefix is enough because Qt names a widget's window after the widget with "Window"
        // added.
        if (w->objectName().startsWith(QLatin1String(QtAlertPresenter::kObjectName))) continue;
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->geometry().intersects(w->geometry());
        if (onScreen) overlays << w;
    }
    return overlays;
}

}  // namespace tolva
