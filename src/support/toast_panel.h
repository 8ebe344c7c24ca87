#pragma once

#include <functional>

#include <QWidget>

namespace tolva {

// The toast's window: one line of white text on a small rounded, dark plate
// tinted with the application colour. It never takes the focus, and lies
// above every managed window (pins included), on every desktop. Clicks pass
// through it, unless its message comes with something a click does.
class ToastPanel final : public QWidget {
    Q_OBJECT
public:
    // `translucent`: a compositing manager will blend the rounded corners and
    // the fades; without one the plate is opaque and cut to its shape.
    explicit ToastPanel(bool translucent);

    void setMessage(const QString& message);
    // What a click on the toast does; empty: clicks pass through. Changing
    // it hides the window (its input flags change with it).
    void setClickAction(std::function<void()> action);
    bool isClickable() const { return static_cast<bool>(clickAction_); }
    QString message() const { return message_; }
    // The width the label needs for the current message, in points.
    int labelWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;

    bool translucent_;
    QString message_;
    std::function<void()> clickAction_;
};

}  // namespace tolva
