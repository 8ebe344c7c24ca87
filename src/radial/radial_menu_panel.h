#pragma once

#include <QWidget>

namespace tolva {

class RadialMenuView;

// The borderless window that carries the wheel over one whole screen. It is
// override-redirect (the window manager neither frames nor focuses it), is
// raised above every other window, never takes the focus and lets every
// click through to the windows beneath, so the program in front keeps the
// keyboard.
class RadialMenuPanel final : public QWidget {
    Q_OBJECT
public:
    // `geometry` in desktop coordinates; `translucent` where a compositing
    // manager can show what lies beneath.
    RadialMenuPanel(const QRect& geometry, bool translucent);

    void setContentView(RadialMenuView* view);
    RadialMenuView* contentView() const { return view_; }
    bool isTranslucent() const { return translucent_; }

    // Shows the panel in front without activating it.
    void orderFront();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RadialMenuView* view_ = nullptr;
    bool translucent_;
};

}  // namespace tolva
