#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tolva {

// The strip of a scrolling screenshot: a title, the frame count and the
// "Add Frame", "Finish" and "Cancel" buttons. It floats above pins, never
// takes the keyboard focus from the program being scrolled, and its buttons
// act on the first click.
class ScrollingCapturePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 46;

    // Without a compositing manager the strip is drawn opaque with its
    // rounded shape as a mask.
    explicit ScrollingCapturePanel(bool translucent);

    QPushButton* addButton() const { return add_; }
    QPushButton* finishButton() const { return finish_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* messageLabel() const { return message_; }

    // "1 frame", "3 frames"; read aloud as "3 captured frames".
    void setFrameCount(int count);
    void setButtonsEnabled(bool enabled);
    // A message about the last frame (why it was refused, what to do) in the
    // place of the title and the count, on up to two lines; an empty text
    // brings them back.
    void setMessage(const QString& text);
    QString message() const;

signals:
    void addTapped();
    void finishTapped();
    void cancelTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool translucent_;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tolva
