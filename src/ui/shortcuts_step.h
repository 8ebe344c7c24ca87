#pragma once

#include <vector>

#include <QWidget>

#include "core/hotkey_action.h"

namespace tolva {

class SettingsStore;

// The welcome window's last step: the current bindings of the everyday and
// window actions as key caps, and where to find the rest. It only shows;
// the bindings are read when the step is built.
class ShortcutsStep final : public QWidget {
    Q_OBJECT
public:
    ShortcutsStep(const SettingsStore& settings, std::vector<HotkeyAction> actions,
                  std::vector<HotkeyAction> windowActions, QWidget* parent = nullptr);

    static QString paletteHint(const SettingsStore& settings);

private:
    QWidget* shortcutColumn(const QString& title, const std::vector<HotkeyAction>& actions);

    const SettingsStore& settings_;
};

}  // namespace tolva
