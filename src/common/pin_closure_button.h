#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace tolva {

// A small borderless button that runs a closure when clicked: an icon from
// the program's symbol set (24 x 24 pt) or a short text (44 x 24 pt), drawn in
// its tint colour. The pin toolbar builds every button from it, and so does
// the floating video's toolbar, so it knows nothing of pins.
//
// The label is the tooltip and the accessible name. A click into a window
// that is not active acts at once; the button takes the keyboard focus only
// through Tab, so clicking it leaves the focus where it was.
class PinClosureButton : public QAbstractButton {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static constexpr int kIconSide = 24;
    static constexpr int kTitleWidth = 44;
    static constexpr int kHeight = 24;
    // The symbol drawn for a name the symbol set does not have.
    static inline const QString kFallbackSymbol = QStringLiteral("questionmark");

    // An icon button showing `symbol`.
    PinClosureButton(const QString& symbol, const QString& label, Action onPress, QWidget* parent = nullptr);
    // A text button: PinClosureButton(PinClosureButton::Title{"100%"}, ...).
    struct Title {
        QString text;
    };
    PinClosureButton(const Title& title, const QString& label, Action onPress, QWidget* parent = nullptr);

    const Action& onPress() const { return onPress_; }
    void setOnPress(Action onPress) { onPress_ = std::move(onPress); }
    // Runs the closure, when there is one.
    void invoke();

    // The symbol shown, after the fallback ("" for a text button).
    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    // The tooltip and the accessible name.
    QString label() const { return toolTip(); }
    void setLabel(const QString& label);

    // The colour the icon or the title is drawn in; the label colour at first.
    QColor contentTintColor() const { return tint_; }
    void setContentTintColor(const QColor& tint);

    QSize sizeHint() const override;

    // The default tint: the text colour of controls on a light surface.
    static QColor labelColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void configure(const QString& label);

    Action onPress_;
    QString symbol_;
    QColor tint_;
    bool hovered_ = false;
};

}  // namespace tolva
