#pragma once

#include <functional>
#include <vector>

#include <QWidget>

namespace tolva {

class PinClosureButton;

// The compact row of eleven buttons along the top of the video window. A
// press on its background moves the window.
class MediaToolbarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSide = 24;

    explicit MediaToolbarView(QWidget* parent = nullptr);

    // One per button, in layout order; the opacity one gets the button as
    // the anchor of its menu.
    std::function<void()> onBack, onForward, onReload, onOpenURL, onToggleBrowse, onSearch, onToggleMute,
        onToggleClickThrough, onHide, onClose;
    std::function<void(QWidget* anchor)> onOpacity;

    void setOpacityPercent(int percent);
    int opacityPercent() const { return opacityPercent_; }
    void setMuted(bool muted);
    void setBrowsing(bool browsing, bool canBrowse);
    void setClickThrough(bool on);

    PinClosureButton* backButton = nullptr;
    PinClosureButton* forwardButton = nullptr;
    PinClosureButton* reloadButton = nullptr;
    PinClosureButton* linkButton = nullptr;
    PinClosureButton* browseButton = nullptr;
    PinClosureButton* searchButton = nullptr;
    PinClosureButton* muteButton = nullptr;
    PinClosureButton* opacityButton = nullptr;
    PinClosureButton* clickThroughButton = nullptr;
    PinClosureButton* hideButton = nullptr;
    PinClosureButton* closeButton = nullptr;

    // Lays the buttons out for the current width.
    void layoutButtons();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<PinClosureButton*> items_;
    int opacityPercent_ = 90;
};

}  // namespace tolva
