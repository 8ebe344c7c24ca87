#include "platform/linux/install_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace tolva {

QString InstallLocation::executablePath() { return QCoreApplication::applicationFilePath(); }

QStringList InstallLocation::helperPaths(const QString& fileName) {
    const QDir dir(QCoreApplication::applicationDirPath());
    return {dir.filePath(fileName), QDir::cleanPath(dir.filePath(QStringLiteral("../lib/tarnwick/") + fileName))};
}

bool InstallLocation::isInstalled(const QString& executablePath) {
    const QFileInfo exe(executablePath);
    if (executablePath.isEmpty() || !exe.isFile()) return false;
    QDir bin = exe.absoluteDir();
    if (bin.dirName() != QLatin1String("bin")) return false;
    QDir prefix = bin;
    if (!prefix.cdUp()) return false;
    return QFileInfo(prefix.filePath(QStringLiteral("share/applications/tarnwick.desktop"))).isFile();
}

QFunctionPointer InstallLocation::openModule(const QStringList& paths, const char* symbol, QStringList* problems) {
    for (const QString& path : paths) {
        if (!QFile::exists(path)) continue;
        QLibrary library(path);
        if (!library.load()) {
            if (problems) *problems << library.errorString();
            continue;
        }
        if (QFunctionPointer entry = library.resolve(symbol)) return entry;
        if (problems) *problems << QStringLiteral("%1 has no entry point").arg(path);
    }
    return nullptr;
}

}  // namespace tolva
