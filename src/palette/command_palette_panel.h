#pragma once

#include <QWidget>

namespace tolva {

class CommandPaletteModel;
class CommandPaletteView;

// The palette's borderless window, kept above other windows and on every
// desktop, holding the view over its whole area. Built once and only hidden
// afterwards.
class CommandPalettePanel final : public QWidget {
    Q_OBJECT
public:
    // `translucent`: a compositing manager draws the screen, so the card's
    // rounded corners may show what lies behind them.
    CommandPalettePanel(CommandPaletteModel& model, bool translucent);

    CommandPaletteView* view() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CommandPaletteView* view_ = nullptr;
    bool translucent_ = false;
};

}  // namespace tolva
