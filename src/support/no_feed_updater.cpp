/*
 * Explains how this copy gets new versions instead of fetching them. The kind of source follows
 * from the executable's folder and from whether the source folder is a git work tree. The updater
 * is given that kind when it is made and chooses its title and text by it, so a check for updates
 * only shows a message.
 */
#include "support/no_feed_updater.h"

#include <QDir>

#include "platform/defaults_store.h"
#include "support/dialogs.h"

namespace tolva {

UpdateSource updateSourceOf(const QString& executablePath, const QString& sourceFolder) {
    // Paths are compared as text after "..", "." and doubled slashes are resolved:
    // "/usr/bin/../local/bin/x" gives "/usr/local/bin", which is not a package folder. Symbolic
    // links are not followed.
    const QString dir = QDir::cleanPath(QFileInfo(executablePath).absolutePath());
    if (dir == QLatin1String("/usr/bin") || dir == QLatin1String("/bin")) return UpdateSource::systemPackage;
    return isGitWorkTree(sourceFolder) ? UpdateSource::gitCheckout : UpdateSource::sourceBuild;
}

bool isGitWorkTree(const QString& folder) {
    // An empty name has to stop here, because QDir would take it for the current directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    const QFileInfo git(QDir(folder).filePath(QStringLiteral(".git")));
    return git.isDir() || git.isFile();
}

QString NoFeedUpdater::howUpdatesArrive() const {
    if (source_ == UpdateSource::systemPackage)
        return QStringLiteral("Tarnwick came with your system’s packages: your distribution’s software updater "
                              "brings new versions. Tarnwick does not update itself.");
    const QString where = QDir::toNativeSeparators(sourceFolder_);
    // With no folder to name, a git checkout falls through to the last text. One arg() fills both
    // places marked %1.
    if (source_ == UpdateSource::gitCheckout && !where.isEmpty())
        return QStringLiteral(
                   "This copy was built from the git checkout in %1. Tarnwick does not update itself: "
                   "to update, run git pull in %1, then ./scripts/run.sh again.")
            .arg(where);
    // Looks at the disk on each call, so a folder removed while the program runs leads to the last
    // text.
    if (!where.isEmpty() && QFileInfo(sourceFolder_).isDir())
        return QStringLiteral(
                   "This copy was built from the source in %1, which is not a git checkout. Tarnwick "
                   "does not update itself: to update, unpack a newer release of the source and run "
                   "./scripts/run.sh in it.")
            .arg(where);
    return QStringLiteral(
        "This copy was built from source, and the folder it was built from is no longer "
        "there. Tarnwick does not update itself: to update, get a newer release of the source "
        "and run ./scripts/run.sh in it.");
}

void NoFeedUpdater::checkForUpdates() {
    const QString title = source_ == UpdateSource::systemPackage
                              ? QStringLiteral("Updates come with your system’s packages")
                              : QStringLiteral("Tarnwick does not update itself");
    dialogs_.information(title, howUpdatesArrive());
}

// Only stores the choice under the key; no check is started or scheduled by it.
void NoFeedUpdater::setAutomaticallyChecksForUpdates(bool on) { defaults_.setValue(automaticChecksKey(), on); }

}  // namespace tolva
