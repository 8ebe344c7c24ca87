#pragma once

#include <QWidget>

namespace tolva {

class PermissionsService;
class SettingsBinder;
class SettingsStore;
class ToggleSwitch;
class UpdaterPreferences;

// The General section, made of cards: starting at login, plain-text copy,
// updates and the two permissions.
class GeneralPane final : public QWidget {
    Q_OBJECT
public:
    // `updater` may be null (a build without updates): the Updates card is left out.
    GeneralPane(SettingsStore& settings, PermissionsService& permissions, UpdaterPreferences* updater,
                QWidget* parent = nullptr);

    ToggleSwitch* automaticUpdatesSwitch() const { return automaticUpdates_; }

private:
    SettingsBinder* binder_;
    ToggleSwitch* automaticUpdates_ = nullptr;
};

}  // namespace tolva
