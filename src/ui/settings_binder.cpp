/*
 * Keeps controls and a shared settings record in step in both directions. A control is built with
 * a follower, which puts the stored value into it, and a signal handler, which passes the user's
 * new value to write(). That assigns a changed copy to the store, whose changed signal runs
 * refresh() and so the followers again. Followers that set a control's value block its signals
 * meanwhile, so showing a value does not turn into another write.
 */
#include "ui/settings_binder.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include "support/settings_store.h"
#include "ui/pane_rows.h"
#include "ui/toggle_switch.h"

namespace tolva {

SettingsBinder::SettingsBinder(SettingsStore& store, QObject* parent) : QObject(parent), store_(store) {
    connect(&store_, &SettingsStore::changed, this, &SettingsBinder::refresh);
}

const AppSettings& SettingsBinder::settings() const { return store_.settings(); }

void SettingsBinder::write(const std::function<void(AppSettings&)>& change) {
    AppSettings next = store_.settings();
    change(next);
    store_.setSettings(std::move(next));
}

// Followers are never removed, so whatever one captures, such as the raw pointer to its control,
// must stay valid for as long as the store can signal this binder.
void SettingsBinder::follow(std::function<void(const AppSettings&)> show) {
    show(store_.settings());
    followers_.push_back(std::move(show));
}

void SettingsBinder::refresh() {
    // A follower may write (never expected) or the list may grow while a
    // pane rebuilds; walk a copy.
    const auto followers = followers_;
    for (const auto& show : followers) show(store_.settings());
}

QWidget* SettingsBinder::percentSlider(const QString& name, const QString& title,
                                       const QString& accessibleName, int minimum, int maximum,
                                       Getter<double> get, Setter<double> set, Getter<int> shown,
                                       QLabel** value) {
    QLabel* label = PaneRows::valueLabel();
    QSlider* s = slider(
        name, accessibleName, minimum, maximum,
        [get](const AppSettings& a) { return PaneRows::percent(get(a)); },
        [set](AppSettings& a, int v) { set(a, v / 100.0); });
    follow([label, s, shown](const AppSettings& a) {
        const QString n = QString::number(shown(a));
        label->setText(n + QLatin1Char('%'));
        s->setAccessibleDescription(n + QStringLiteral(" percent"));
    });
    if (value) *value = label;
    return PaneRows::valueSlider(title, label, s);
}

ToggleSwitch* SettingsBinder::toggle(const QString& name, const QString& accessibleName, Getter<bool> get,
                                     Setter<bool> set, QWidget* parent) {
    auto* t = new ToggleSwitch(parent);
    t->setObjectName(name);
    t->setAccessibleName(accessibleName);
    follow([t, get](const AppSettings& s) {
        const QSignalBlocker quiet(t);
        t->setChecked(get(s));
    });
    connect(t, &ToggleSwitch::toggled, this,
            [this, set](bool on) { write([&](AppSettings& s) { set(s, on); }); });
    return t;
}

QSlider* SettingsBinder::slider(const QString& name, const QString& accessibleName, int minimum, int maximum,
                                Getter<int> get, Setter<int> set, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setAccessibleName(accessibleName);
    // Set before the first value arrives: a new QSlider spans 0 to 99 and would clip a stored 150
    // to 99.
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // A tenth of the range in whole steps: 20 to 100 gives 8, while 0 to 5 gives 0, which max()
    // raises to 1.
    slider->setPageStep(std::max(1, (maximum - minimum) / 10));
    follow([slider, get](const AppSettings& s) {
        // Without the block, a refresh that shows a stored 150 on a 0 to 100 slider could clip it
        // to 100 and write that back over the 150.
        const QSignalBlocker quiet(slider);
        slider->setValue(get(s));
    });
    connect(slider, &QSlider::valueChanged, this,
            [this, set](int value) { write([&](AppSettings& s) { set(s, value); }); });
    return slider;
}

QComboBox* SettingsBinder::picker(const QString& name, const QString& accessibleName, const Options& options,
                                  Getter<QVariant> get, Setter<QVariant> set, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(accessibleName);
    for (const auto& [title, value] : options) box->addItem(title, value);
    follow([box, get](const AppSettings& s) {
        const QSignalBlocker quiet(box);
        // findData() gives -1 when no option carries the stored value, and index -1 leaves the box
        // without a choice.
        box->setCurrentIndex(box->findData(get(s)));
    });
    // Only a choice the user makes writes: looking through the menu does not.
    connect(box, &QComboBox::activated, this, [this, box, set](int index) {
        const QVariant value = box->itemData(index);
        write([&](AppSettings& s) { set(s, value); });
    });
    return box;
}

}  // namespace tolva
