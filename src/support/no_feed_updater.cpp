#include "support/no_feed_updater.h"

#include <QDir>

#include "platform/defaults_store.h"
#include "support/dialogs.h"

namespace tolva {

UpdateSource updateSourceOf(const QString& executablePath) {
    const QString dir = QDir::cleanPath(QFileInfo(executablePath).absolutePath());
    return dir == QLatin1String("/usr/bin") || dir == QLatin1String("/bin") ? UpdateSource::systemPackage
                                                                            : UpdateSource::sourceBuild;
}

QString NoFeedUpdater::howUpdatesArrive() const {
    if (source_ == UpdateSource::systemPackage)
        return QStringLiteral("Tarnwick came with your system’s packages: your distribution’s software updater "
                              "brings new versions. Tarnwick does not update itself.");
    const QString where = sourceFolder_.isEmpty()
                              ? QStringLiteral("its source folder")
                              : QDir::toNativeSeparators(sourceFolder_);
    return QStringLiteral("This copy was built from source. Tarnwick does not update itself: to update, run "
                          "git pull in %1, then ./scripts/run.sh again.")
        .arg(where);
}

void NoFeedUpdater::checkForUpdates() {
    const QString title = source_ == UpdateSource::systemPackage
                              ? QStringLiteral("Updates come with your system’s packages")
                              : QStringLiteral("Tarnwick does not update itself");
    dialogs_.information(title, howUpdatesArrive());
}

void NoFeedUpdater::setAutomaticallyChecksForUpdates(bool on) { defaults_.setValue(automaticChecksKey(), on); }

}  // namespace tolva
