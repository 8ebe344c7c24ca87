#pragma once

#include <QWidget>

namespace tolva {

class SettingsStore;

// The welcome window's first step: what a pin is, the flow from snip to
// dismiss, and the three shortcuts that do it.
class WelcomeStep final : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(const SettingsStore& settings, QWidget* parent = nullptr);
};

}  // namespace tolva
