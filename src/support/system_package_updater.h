#pragma once

#include "support/updater.h"

namespace tolva {

class Dialogs;
class IDefaultsStore;

// The updater of a program installed from the system's packages: there is no
// update feed to check, the package manager brings new versions. A check the
// user asks for says so; the automatic-check choice is kept all the same.
class SystemPackageUpdater final : public IUpdater {
public:
    SystemPackageUpdater(IDefaultsStore& defaults, Dialogs& dialogs)
        : defaults_(defaults), dialogs_(dialogs) {}

    void start() override {}
    void checkForUpdates() override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool) override {}
    QString automaticChecksKey() const override { return QStringLiteral("Tarnwick.updates.automaticChecks"); }

private:
    IDefaultsStore& defaults_;
    Dialogs& dialogs_;
};

}  // namespace tolva
