#pragma once

#include "support/updater.h"

namespace tolva {

class Dialogs;
class IDefaultsStore;

// Where new versions of this copy come from. There is no update feed on
// Linux: a copy installed from the distribution's packages is updated by its
// package manager, and a copy built from source by updating its checkout.
enum class UpdateSource { systemPackage, sourceBuild };

// A program in the system's own folders (/usr/bin, /bin) came with a
// package; anything else (~/.local, /usr/local, a build folder) was built
// from source.
UpdateSource updateSourceOf(const QString& executablePath);

// The updater where nothing can be downloaded: it says truthfully how this
// copy is updated, and offers no automatic switch, since there is nothing it
// could do.
class NoFeedUpdater final : public IUpdater {
public:
    // `sourceFolder`: the checkout a source build came from (may be empty).
    NoFeedUpdater(UpdateSource source, QString sourceFolder, IDefaultsStore& defaults, Dialogs& dialogs)
        : source_(source), sourceFolder_(std::move(sourceFolder)), defaults_(defaults), dialogs_(dialogs) {}

    void start() override {}
    void checkForUpdates() override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool) override {}
    QString automaticChecksKey() const override { return QStringLiteral("Tarnwick.updates.automaticChecks"); }
    bool offersAutomaticUpdates() const override { return false; }
    QString howUpdatesArrive() const override;

private:
    UpdateSource source_;
    QString sourceFolder_;
    IDefaultsStore& defaults_;
    Dialogs& dialogs_;
};

}  // namespace tolva
