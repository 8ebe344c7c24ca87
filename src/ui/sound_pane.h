#pragma once

#include <QWidget>

namespace tolva {

class SettingsStore;

// The Sound section: one card with the snip sound's switch.
class SoundPane final : public QWidget {
    Q_OBJECT
public:
    explicit SoundPane(SettingsStore& settings, QWidget* parent = nullptr);
};

}  // namespace tolva
