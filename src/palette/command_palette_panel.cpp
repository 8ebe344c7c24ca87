/*
 * Builds the top-level window around the view, which resizeEvent() keeps at the window's full
 * size. Without translucency the view paints an opaque card and the window itself is cut to shape.
 */
#include "palette/command_palette_panel.h"

#include <QWindow>

#include "palette/command_palette_view.h"
#include "platform/x11/x11_window_hints.h"
#include "support/rounded_window.h"

namespace tolva {

namespace {

Qt::WindowFlags panelFlags(bool aboveOverlays) {
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return aboveOverlays ? flags | Qt::BypassWindowManagerHint : flags;
}

}  // namespace

CommandPalettePanel::CommandPalettePanel(CommandPaletteModel& model, bool translucent, bool aboveOverlays)
    : QWidget(nullptr, panelFlags(aboveOverlays)), translucent_(translucent), aboveOverlays_(aboveOverlays) {
    setWindowTitle(QStringLiteral("Tarnwick Actions"));
    setAccessibleName(QStringLiteral("Tarnwick actions"));
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    view_ = new CommandPaletteView(model, this);
    view_->setOpaque(!translucent_);
    // windowHandle() returns null until winId() has created the native window, so this order must
    // stay.
    winId();  // the native window exists before the hints go on
    if (!aboveOverlays_) X11WindowHints::makeStickyUtility(windowHandle());
}

void CommandPalettePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
    // The cut fits one size, so it is made again on each resize; 16 matches the view's
    // kCornerRadius.
    if (!translucent_) {
        // Without a compositor nothing shows through: cut the corners instead.
        RoundedWindow::cutCorners(*this, QRectF(rect()), 16);
    }
}

}  // namespace tolva
