#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "common/pin_closure_button.h"
#include "core/annotation_color.h"
#include "core/screen_draw_tool.h"

class QComboBox;
class QHBoxLayout;
class QLabel;

namespace tolva {

// A toolbar icon button: the shared closure button on a tinted rounded
// background that marks the selected tool.
class ScreenDrawIconButton : public PinClosureButton {
    Q_OBJECT
public:
    static constexpr int kSide = 26;
    ScreenDrawIconButton(const QString& symbol, const QString& label, Action onPress,
                         QWidget* parent = nullptr);
    QColor background() const { return background_; }
    void setBackground(const QColor& color);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_ = Qt::transparent;
};

// A round colour swatch (a palette colour or the colour picked from the
// screen), ringed when selected.
class ScreenDrawColorButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 18;
    ScreenDrawColorButton(int colorIndex, const QColor& swatch, QWidget* parent = nullptr);
    int colorIndex() const { return colorIndex_; }
    QColor swatch() const { return swatch_; }
    void setSwatch(const QColor& color);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int colorIndex_;
    QColor swatch_;
    bool selected_ = false;
};

// A pen-width preset drawn as a bar of its width.
class ScreenDrawWidthButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 22;
    ScreenDrawWidthButton(double widthValue, QWidget* parent = nullptr);
    double widthValue() const { return widthValue_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double widthValue_;
    bool selected_ = false;
};

// The floating control strip of screen drawing. It holds no drawing state:
// every press becomes an Action for its owner, and the owner pushes the
// resulting State back through update().
class ScreenDrawToolbarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr int kCornerRadius = 10;

    struct Action {
        enum class Kind {
            tool,
            color,
            width,
            textSize,
            customColor,
            undo,
            redo,
            clear,
            save,
            toggleClickThrough,
            finish
        };
        Kind kind = Kind::finish;
        ScreenDrawTool tool = ScreenDrawTool::pen;
        AnnotationColor color{};
        int colorIndex = 0;
        double value = 0;
        friend bool operator==(const Action&, const Action&) = default;
    };

    struct State {
        ScreenDrawTool tool = ScreenDrawTool::pen;
        int colorIndex = 0;
        std::optional<AnnotationColor> customColor;
        bool usesCustomColor = false;
        double penWidth = 4;
        double textFontSize = 20;
        bool canUndo = false;
        bool canRedo = false;
        bool canClear = false;
        bool isClickThrough = false;
    };

    // The shortcut texts the tooltips name ("Not set" without one). Every
    // button's tooltip names what it does and the keys that do the same or
    // change it; the window holding the toolbar shows them while inactive.
    ScreenDrawToolbarView(const QString& drawShortcut, const QString& clickThroughShortcut,
                          QWidget* parent = nullptr);

    // The owner's handler; an action without one is dropped.
    std::function<void(const Action&)> onAction;

    void update(const State& state);

    // The highlight colour of a tool (also its title's colour).
    static QColor highlight(ScreenDrawTool tool);

    // For tests and the panel: the controls by role.
    QLabel* titleLabel() const { return titleLabel_; }
    ScreenDrawIconButton* toolButton(ScreenDrawTool tool) const;
    ScreenDrawIconButton* undoButton() const { return undoButton_; }
    ScreenDrawIconButton* redoButton() const { return redoButton_; }
    ScreenDrawIconButton* clearButton() const { return clearButton_; }
    ScreenDrawIconButton* saveButton() const { return saveButton_; }
    ScreenDrawIconButton* clickThroughButton() const { return clickThroughButton_; }
    ScreenDrawIconButton* finishButton() const { return finishButton_; }
    QComboBox* textSizeButton() const { return textSizeButton_; }
    ScreenDrawColorButton* customColorButton() const { return customColorButton_; }
    const std::vector<ScreenDrawColorButton*>& colorButtons() const { return colorButtons_; }
    const std::vector<ScreenDrawWidthButton*>& widthButtons() const { return widthButtons_; }
    // The width the controls need, with the insets.
    int fittingWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void send(const Action& action);
    ScreenDrawIconButton* addIcon(const QString& symbol, const QString& label, Action action);

    QString drawShortcut_;
    QString clickThroughShortcut_;
    QHBoxLayout* stack_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    std::vector<std::pair<ScreenDrawTool, ScreenDrawIconButton*>> toolButtons_;
    ScreenDrawIconButton* undoButton_ = nullptr;
    ScreenDrawIconButton* redoButton_ = nullptr;
    ScreenDrawIconButton* clearButton_ = nullptr;
    ScreenDrawIconButton* saveButton_ = nullptr;
    ScreenDrawIconButton* clickThroughButton_ = nullptr;
    ScreenDrawIconButton* finishButton_ = nullptr;
    QComboBox* textSizeButton_ = nullptr;
    ScreenDrawColorButton* customColorButton_ = nullptr;
    std::vector<ScreenDrawColorButton*> colorButtons_;
    std::vector<ScreenDrawWidthButton*> widthButtons_;
    std::optional<QPointF> dragOffset_;
};

}  // namespace tolva
