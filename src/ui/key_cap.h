#pragma once

#include <QLabel>

namespace tolva {

// One shortcut text drawn as a rounded key cap.
class KeyCap final : public QLabel {
    Q_OBJECT
public:
    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tolva
