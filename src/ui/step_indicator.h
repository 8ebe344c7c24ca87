#pragma once

#include <QWidget>

namespace tolva {

// The welcome window's row of step dots; the current one in its step's colour.
class StepIndicator final : public QWidget {
    Q_OBJECT
public:
    StepIndicator(int count, QWidget* parent = nullptr);
    void setCurrent(int current);
    int current() const { return current_; }
    static QColor stepColor(int step);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int count_;
    int current_ = 0;
};

}  // namespace tolva
