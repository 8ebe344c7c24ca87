#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariant>

#include "core/app_settings.h"

class QComboBox;
class QLabel;
class QSlider;
class QWidget;

namespace tolva {

class SettingsStore;
class ToggleSwitch;

// Ties a pane's controls to single fields of the settings record. Every
// control shows the stored value when it is made and again after every
// assignment of the store (also one made elsewhere); a user's change writes
// a copy of the record with that one field changed, in one assignment.
// Nothing is kept between the two: the store is the only copy.
class SettingsBinder final : public QObject {
public:
    template <class T>
    using Getter = std::function<T(const AppSettings&)>;
    template <class T>
    using Setter = std::function<void(AppSettings&, T)>;
    using Options = std::vector<std::pair<QString, QVariant>>;

    SettingsBinder(SettingsStore& store, QObject* parent);

    SettingsStore& store() const { return store_; }
    const AppSettings& settings() const;
    // One user action: change a copy, assign it back.
    void write(const std::function<void(AppSettings&)>& change);
    // Runs `show` now and after every assignment of the store.
    void follow(std::function<void(const AppSettings&)> show);

    // The controls are named `name` (the field's path) for tests and tools.
    ToggleSwitch* toggle(const QString& name, const QString& accessibleName, Getter<bool> get,
                         Setter<bool> set, QWidget* parent = nullptr);
    // Whole steps from `minimum` to `maximum`; a stored value outside shows
    // at the nearer end and stays stored until the slider is moved.
    QSlider* slider(const QString& name, const QString& accessibleName, int minimum, int maximum,
                    Getter<int> get, Setter<int> set, QWidget* parent = nullptr);
    // A menu of options; a stored value matching none shows no choice.
    QComboBox* picker(const QString& name, const QString& accessibleName, const Options& options,
                      Getter<QVariant> get, Setter<QVariant> set, QWidget* parent = nullptr);

    // A fraction edited in whole percent: a "title … n%" row over a slider
    // from `minimum` to `maximum` percent. `shown` gives the number the row
    // shows and the slider announces ("n percent"); `value` receives the
    // row's value label.
    QWidget* percentSlider(const QString& name, const QString& title, const QString& accessibleName,
                           int minimum, int maximum, Getter<double> get, Setter<double> set,
                           Getter<int> shown, QLabel** value = nullptr);

private:
    void refresh();

    SettingsStore& store_;
    std::vector<std::function<void(const AppSettings&)>> followers_;
};

}  // namespace tolva
