#pragma once

#include <QtGlobal>
#include <QString>
#include <QStringList>

namespace tolva {

// Whether the program runs as an installed copy: its executable in
// <prefix>/bin beside <prefix>/share/applications/tarnwick.desktop. A copy run
// from a build folder is not installed; starting it at login or reopening it
// is left to whoever started it.
class InstallLocation {
public:
    InstallLocation() = delete;

    static QString executablePath();
    static bool isInstalled(const QString& executablePath);
    static bool isInstalled() { return isInstalled(executablePath()); }
    // Where a file of the program's own (a module, a helper program) is
    // looked for, in order: beside the program, then in its lib/tarnwick
    // folder of an installed copy. Never on a path from the environment.
    static QStringList helperPaths(const QString& fileName);
};

}  // namespace tolva
