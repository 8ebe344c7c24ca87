#pragma once

#include <QString>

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
};

}  // namespace tolva
