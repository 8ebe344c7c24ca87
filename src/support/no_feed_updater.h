#pragma once

#include "support/updater.h"

namespace tolva {

class Dialogs;
class IDefaultsStore;

// Where new versions of this copy come from. There is no update feed on
// Linux: a copy installed from the distribution's packages is updated by its
// package manager, a copy built from a git checkout by updating that
// checkout, and a copy built from other source (an unpacked release, a
// folder since moved or removed) by building a newer release.
enum class UpdateSource { systemPackage, sourceBuild, gitCheckout };

// A program in the system's own folders (/usr/bin, /bin) came with a
// package; anything else (~/.local, /usr/local, a build folder) was built
// from source, from a git checkout when `sourceFolder` (where it was built
// from) is a git work tree now.
UpdateSource updateSourceOf(const QString& executablePath, const QString& sourceFolder = {});

// Whether `folder` is the top of a git work tree: it holds ".git", a folder
// or (for linked work trees and submodules) a file.
bool isGitWorkTree(const QString& folder);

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
