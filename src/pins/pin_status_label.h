#pragma once

#include <QLabel>

namespace tolva {

// The text of the transient status pill over a pin. Its look is its owner's;
// it never takes a click, so the pill never keeps a press from the pin.
class PinStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit PinStatusLabel(QWidget* parent = nullptr);
};

}  // namespace tolva
