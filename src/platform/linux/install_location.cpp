/*
 * Resolves paths from where the running executable lies, and tells an installed copy by folder
 * layout alone.
 */
#include "platform/linux/install_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolva {

QString InstallLocation::executablePath() { return QCoreApplication::applicationFilePath(); }

QStringList InstallLocation::helperPaths(const QString& fileName) {
    const QDir dir(QCoreApplication::applicationDirPath());
    // For a program in /usr/bin this gives /usr/bin/<name>, then /usr/lib/tarnwick/<name>. Neither
    // is checked for existence; that is left to the caller.
    return {dir.filePath(fileName), QDir::cleanPath(dir.filePath(QStringLiteral("../lib/tarnwick/") + fileName))};
}

bool InstallLocation::isInstalled(const QString& executablePath) {
    const QFileInfo exe(executablePath);
    if (executablePath.isEmpty() || !exe.isFile()) return false;
    QDir bin = exe.absoluteDir();
    if (bin.dirName() != QLatin1String("bin")) return false;
    // /usr/bin/x passes when /usr/share/applications/tarnwick.desktop is a file.
    QDir prefix = bin;
    if (!prefix.cdUp()) return false;
    return QFileInfo(prefix.filePath(QStringLiteral("share/applications/tarnwick.desktop"))).isFile();
}

}  // namespace tolva
