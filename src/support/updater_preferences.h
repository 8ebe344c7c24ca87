#pragma once

#include <optional>

#include <QObject>

namespace tolva {

class IDefaultsStore;
class IUpdater;

// The one switch the settings window shows for updates: automatic checks and
// automatic downloads together.
class UpdaterPreferences final : public QObject {
    Q_OBJECT
public:
    // Starts from the value stored under the updater's key, else from
    // `shippedDefault`, else on; and hands that value to the updater.
    UpdaterPreferences(IUpdater& updater, const IDefaultsStore& defaults, std::optional<bool> shippedDefault);

    bool automaticallyUpdates() const { return automaticallyUpdates_; }
    void setAutomaticallyUpdates(bool on);
    IUpdater& updater() const { return updater_; }

signals:
    void willChange();

private:
    void applyToUpdater();

    IUpdater& updater_;
    bool automaticallyUpdates_ = true;
    bool isApplying_ = false;
};

}  // namespace tolva
