#include "palette/command_palette_panel.h"

#include <QWindow>

#include "palette/command_palette_view.h"
#include "platform/x11/x11_window_hints.h"
#include "support/rounded_window.h"

namespace tolva {

CommandPalettePanel::CommandPalettePanel(CommandPaletteModel& model, bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      translucent_(translucent) {
    setWindowTitle(QStringLiteral("Tarnwick Actions"));
    setAccessibleName(QStringLiteral("Tarnwick actions"));
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    view_ = new CommandPaletteView(model, this);
    view_->setOpaque(!translucent_);
    winId();  // the native window exists before the hints go on
    X11WindowHints::makeStickyUtility(windowHandle());
}

void CommandPalettePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
    if (!translucent_) {
        // Without a compositor nothing shows through: cut the corners instead.
        RoundedWindow::cutCorners(*this, QRectF(rect()), 16);
    }
}

}  // namespace tolva
