#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "common/window_drag_session.h"
#include "core/annotation_color.h"
#include "pins/pin_tool.h"
#include "pins/pin_toolbar_action.h"

class QMenu;

namespace tolva {

class PinClosureButton;
class PinDotView;
class PinToolbarDelegate;

// The compact control strip in the top-left corner of a pin: one small button
// per pin command, in at most two rows that fit the pin's width, the least
// important commands moved into an overflow menu when the pin is narrow, and
// pop-up menus for the pen colour, the line width and the pin's opacity. The
// tints of the buttons show the pin's state.
//
// It never acts on the pin: every command goes to its delegate. The pin
// pushes its state in through the setters below; whenever the set of visible
// items may change (annotation mode, the unsaved marker, live state) the
// toolbar lays itself out again and asks its parent for a new layout too, so
// that its height can follow its rows.
//
// A press on the strip's own background (not on a button) moves the window.
class PinToolbarView : public QWidget {
    Q_OBJECT
public:
    // The bar items, in declaration order (the bar shows `live` right after
    // `fit`). `overflow` is the overflow button, which is not a bar item.
    enum class ItemID {
        zoomOut,
        zoomPercent,
        zoomIn,
        fit,
        annotate,
        move,
        pen,
        eraser,
        text,
        palette,
        width,
        unsavedDot,
        undo,
        redo,
        ocr,
        copyImage,
        save,
        opacity,
        clickThrough,
        live,
        close,
        overflow,
    };
    static constexpr int kItemIDCount = int(ItemID::overflow) + 1;

    struct Item {
        ItemID id;
        QWidget* view;
        double width;
        // Shown only in annotation mode.
        bool isAnnotationControl;
        // Never moved into the overflow menu.
        bool isCore;
        // The higher, the earlier the item leaves the bar when space runs out.
        int overflowRank;
    };

    struct Placement {
        ItemID id;
        QRectF frame;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    struct LayoutPlan {
        std::vector<Placement> placements;
        int rows = 1;
        bool showsOverflow = false;
    };

    // The command items of the menus. Beside these, tag 100 + i names palette
    // colour i, 200 + i pen width i and 300 + p an opacity of p percent.
    enum class MenuTag {
        fit = 1,
        actualSize = 2,
        annotate = 3,
        pen = 4,
        eraser = 5,
        text = 6,
        undo = 7,
        redo = 8,
        copyText = 9,
        copyImage = 10,
        save = 11,
        clickThrough = 12,
        live = 13,
        close = 14,
    };
    static constexpr int kPaletteTagBase = 100;
    static constexpr int kWidthTagBase = 200;
    static constexpr int kOpacityTagBase = 300;
    // The opacities the opacity menu offers, in percent, in menu order.
    static constexpr std::array<int, 5> kOpacityPercents{100, 90, 80, 60, 40};

    static constexpr double kRowHeight = 24;
    static constexpr double kRowGap = 2;
    static constexpr double kItemGap = 2;
    static constexpr double kInset = 6;
    static constexpr double kTopInset = 5;

    explicit PinToolbarView(QWidget* parent = nullptr);
    ~PinToolbarView() override;

    // Not owned; the owner clears it before it goes away. Without a delegate
    // every button and menu item does nothing.
    PinToolbarDelegate* delegate() const { return delegate_; }
    void setDelegate(PinToolbarDelegate* delegate) { delegate_ = delegate; }

    // The 21 bar items in bar order; they never change after construction.
    const std::vector<Item>& items() const { return items_; }
    // The button of a bar item (or the overflow button); null for the dot.
    PinClosureButton* button(ItemID id) const { return buttons_[std::size_t(id)]; }
    PinClosureButton* overflowButton() const { return button(ItemID::overflow); }
    PinDotView* unsavedDot() const { return unsavedDot_; }

    // State the pin pushes in.
    bool annotating() const { return annotating_; }
    void setAnnotating(bool annotating);
    bool hasUnsaved() const { return hasUnsaved_; }
    void setHasUnsaved(bool hasUnsaved);
    PinTool currentTool() const { return currentTool_; }
    void setCurrentTool(PinTool tool);
    const AnnotationColor& currentColor() const { return currentColor_; }
    void setCurrentColor(const AnnotationColor& color);
    int currentWidthIndex() const { return currentWidthIndex_; }
    void setCurrentWidthIndex(int index);
    double currentOpacity() const { return currentOpacity_; }
    void setCurrentOpacity(double opacity);
    bool isClickThrough() const { return isClickThrough_; }
    void setClickThrough(bool clickThrough);

    bool isFit() const { return isFit_; }
    bool isLive() const { return isLive_; }
    bool livePaused() const { return livePaused_; }
    bool historyAllowsUndo() const { return historyAllowsUndo_; }
    bool historyAllowsRedo() const { return historyAllowsRedo_; }

    // The percentage button shows `percent`; the fit button shows whether the
    // image fits the pin.
    void setZoom(int percent, bool isFit);
    // Shows or hides the live button and switches it between pause and resume.
    void setLive(bool enabled, bool paused);
    // Enables the undo and redo buttons.
    void setHistory(bool undoAvailable, bool redoAvailable);
    // Whether copying the text is possible at all (a program without text
    // recognition keeps the command but disables it); on at first.
    bool copyTextEnabled() const { return copyTextEnabled_; }
    void setCopyTextEnabled(bool enabled);
    // Re-applies the tints, tooltips and enabled states from the state above.
    void updateButtonStates();

    // Where the items go in a toolbar `width` points wide. Pure: it reads
    // the state and changes nothing.
    LayoutPlan layoutPlan(double width) const;
    // The height a plan of `rows` rows needs: 34 pt for one row, 60 for two.
    static double heightForRows(int rows);
    // Places the items by the plan for the current width.
    void layoutItems();

    // The menus, built afresh from the current state each time one opens.
    std::unique_ptr<QMenu> makePaletteMenu() const;
    std::unique_ptr<QMenu> makeWidthMenu() const;
    std::unique_ptr<QMenu> makeOpacityMenu() const;
    std::unique_ptr<QMenu> makeOverflowMenu() const;
    void showOverflowMenu();
    // The command of a menu item's tag, sent to the delegate.
    void menuAction(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildItems();
    PinClosureButton* makeIconButton(const QString& symbol, const QString& label,
                                     const PinToolbarAction& action);
    PinClosureButton* makePercentButton();
    bool isVisibleCandidate(const Item& item) const;
    void visibleSetMayHaveChanged();
    void perform(const PinToolbarAction& action);
    void popUp(std::unique_ptr<QMenu> menu, ItemID at);
    void addCommand(QMenu& menu, const QString& title, int tag, bool checked = false,
                    bool enabled = true) const;

    PinToolbarDelegate* delegate_ = nullptr;
    std::vector<Item> items_;
    std::array<PinClosureButton*, kItemIDCount> buttons_{};
    PinDotView* unsavedDot_ = nullptr;

    bool annotating_ = false;
    bool hasUnsaved_ = false;
    PinTool currentTool_ = PinTool::select;
    AnnotationColor currentColor_ = AnnotationColor::Red;
    int currentWidthIndex_ = 1;
    double currentOpacity_ = 1.0;
    bool isClickThrough_ = false;
    bool isFit_ = true;
    bool isLive_ = false;
    bool livePaused_ = false;
    bool historyAllowsUndo_ = false;
    bool historyAllowsRedo_ = false;
    bool copyTextEnabled_ = true;

    std::optional<WindowDragSession> drag_;
    QPointer<QMenu> openMenu_;
};

}  // namespace tolva
