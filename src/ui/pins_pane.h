#pragma once

#include <QWidget>

class QLabel;

namespace tolva {

class SettingsStore;

// The Pins section: how new pins start out.
class PinsPane final : public QWidget {
    Q_OBJECT
public:
    explicit PinsPane(SettingsStore& settings, QWidget* parent = nullptr);

    QLabel* opacityText() const { return opacityText_; }

private:
    QLabel* opacityText_;
};

}  // namespace tolva
