#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tolva {

// The small turning ring the copied-text preview shows while a translation
// runs. It turns only while it is shown and spinning.
class OcrPreviewSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit OcrPreviewSpinner(QWidget* parent = nullptr);

    void setSpinning(bool spinning);
    bool isSpinning() const { return spinning_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool spinning_ = false;
    double angle_ = 0;
    QColor color_;
    QPointer<QVariantAnimation> turn_;
};

}  // namespace tolva
