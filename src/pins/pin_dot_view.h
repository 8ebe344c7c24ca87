#pragma once

#include <QWidget>

namespace tolva {

// The small round marker the pin toolbar shows while a pin has unsaved
// annotations: a dot of at most 6 pt in the pins colour, centred in the view.
// It never takes a click: presses reach whatever lies beneath it.
class PinDotView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaximumDiameter = 6;

    explicit PinDotView(QWidget* parent = nullptr);

    // The diameter drawn for the current width.
    double diameter() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tolva
