#pragma once

#include <QWidget>

namespace tolva {

// The floating window of the copied-text preview: above ordinary windows on
// every desktop, shown without taking the focus; it takes the keyboard only
// when the view asks (a click, the translation, the actions menu).
class OcrTextPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit OcrTextPreviewPanel(QWidget* content);

    QWidget* content() const { return content_; }
    // Makes the panel the focused window.
    void takeFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
};

}  // namespace tolva
