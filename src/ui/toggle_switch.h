#pragma once

#include <QAbstractButton>

namespace tolva {

// The settings' on/off control drawn as a switch: a rounded track filled
// with the palette's highlight (the pane's tint) when on, a white knob that
// sits right when on.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tolva
