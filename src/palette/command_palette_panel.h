#pragma once

#include <QWidget>

namespace tolva {

class CommandPaletteModel;
class CommandPaletteView;

// The palette's borderless window, kept above other windows and on every
// desktop, holding the view over its whole area.
class CommandPalettePanel final : public QWidget {
    Q_OBJECT
public:
    // `translucent`: a compositing manager draws the screen, so the card's
    // rounded corners may show what lies behind them.
    // `aboveOverlays`: one of our overlays (the drawing, a placement) is up.
    // They stand outside the window manager's stacking, above every window
    // it stacks; the palette then stands outside it too, above them, and
    // takes the keyboard itself.
    CommandPalettePanel(CommandPaletteModel& model, bool translucent, bool aboveOverlays);

    CommandPaletteView* view() const { return view_; }
    bool isAboveOverlays() const { return aboveOverlays_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CommandPaletteView* view_ = nullptr;
    bool translucent_ = false;
    bool aboveOverlays_ = false;
};

}  // namespace tolva
