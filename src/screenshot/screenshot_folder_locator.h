#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "screenshot/screenshot_place.h"

namespace tolva {

// Finds the folder the desktop's screenshot tool saves into: the detected
// desktop's own tool first (GNOME's auto-save folder, KDE Spectacle's
// spectaclerc, xfce4-screenshooter's rc file), then the others, then
// Pictures/Screenshots, then Pictures. Beside it, Pictures/Screenshots and
// Pictures themselves, and the folders of the common X11 screenshot tools
// (Flameshot, ksnip, scrot) when they are installed or configured. In every
// one of them the common tools' names count (GNOME's, KDE's, XFCE's,
// Flameshot's, ksnip's, scrot's), and each tool's configured name too. Every
// configured value is an untrusted path: only a leading "~" is expanded (and
// file:// URLs read), and only an existing folder counts.
class ScreenshotFolderLocator {
public:
    struct Sources {
        // $XDG_CURRENT_DESKTOP, e.g. "GNOME" or "KDE" or "XFCE".
        QString desktop;
        QString home;
        // $XDG_CONFIG_HOME.
        QString configHome;
        // The user's Pictures folder; empty when the system names none.
        QString pictures;
        // GNOME's `auto-save-directory` setting, read when asked for.
        std::function<QString()> gnomeAutoSaveDirectory;
        // Whether a program of this name is on the PATH.
        std::function<bool(const QString&)> hasProgram;
    };

    struct Result {
        // Distinct existing folders, the desktop tool's first.
        std::vector<ScreenshotPlace> places;
        // Folders and files whose appearance or change may change the
        // places: the preferred folders not there yet, the tools' settings.
        QStringList watchPaths;
    };

    // The sources of this session (environment, XDG folders, gsettings).
    static Sources systemSources();

    static std::optional<QString> locate(const Sources& sources);
    static Result locatePlaces(const Sources& sources);

    // A configured location made into a folder path: file:// URLs and a
    // leading "~" resolved; empty for anything else but an absolute path.
    static QString configuredPath(const QString& value, const QString& home);
    // The save folder from the text of KDE's spectaclerc.
    static QString spectacleFolder(const QString& rcText);
    // The save folder from the text of xfce4-screenshooter's rc file.
    static QString xfceFolder(const QString& rcText);
    // The file-name template in the text of KDE's spectaclerc, and its syntax.
    static std::optional<std::pair<QString, ScreenshotNameRules::Template>> spectacleTemplate(
        const QString& rcText);
};

}  // namespace tolva
