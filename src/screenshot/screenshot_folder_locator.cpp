#include "screenshot/screenshot_folder_locator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace tolva {

namespace {

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) return {};
    return QString::fromUtf8(file.readAll());
}

// The value of `key` in an INI-like text, from the given groups (any group
// when none are given).
QString iniValue(const QString& text, const QStringList& keys, const QStringList& groups = {}) {
    QString group;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        if (!groups.isEmpty() && !groups.contains(group)) continue;
        if (keys.contains(line.left(eq).trimmed())) return line.mid(eq + 1).trimmed();
    }
    return {};
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

ScreenshotFolderLocator::Sources ScreenshotFolderLocator::systemSources() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Sources s;
    s.desktop = env.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    s.home = QDir::homePath();
    s.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt falls back to the home folder itself when no Pictures folder is named.
    if (!pictures.isEmpty() && QDir(pictures) != QDir(s.home)) s.pictures = pictures;
    s.gnomeAutoSaveDirectory = [] {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return QString();
        QProcess gsettings;
        gsettings.start(QStringLiteral("gsettings"),
                        {QStringLiteral("get"), QStringLiteral("org.gnome.gnome-screenshot"),
                         QStringLiteral("auto-save-directory")});
        if (!gsettings.waitForFinished(1000) || gsettings.exitCode() != 0) {
            gsettings.kill();
            gsettings.waitForFinished(100);
            return QString();
        }
        QString value = QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        return value;
    };
    return s;
}

QString ScreenshotFolderLocator::configuredPath(const QString& value, const QString& home) {
    QString path = value.trimmed();
    if (path.startsWith(QLatin1String("file:"))) path = QUrl(path).toLocalFile();
    if (path == QLatin1String("~")) return home;
    if (path.startsWith(QLatin1String("~/"))) path = home + path.mid(1);
    if (!QDir::isAbsolutePath(path)) return {};
    return QDir::cleanPath(path);
}

QString ScreenshotFolderLocator::spectacleFolder(const QString& rcText) {
    return iniValue(rcText, {QStringLiteral("defaultSaveLocation"), QStringLiteral("imageSaveLocation")},
                    {QStringLiteral("General"), QStringLiteral("ImageSave"), QStringLiteral("Save")});
}

QString ScreenshotFolderLocator::xfceFolder(const QString& rcText) {
    return iniValue(rcText, {QStringLiteral("screenshot_dir")});
}

std::optional<QString> ScreenshotFolderLocator::locate(const Sources& s) {
    const QString screenshots =
        s.pictures.isEmpty() ? QString() : s.pictures + QStringLiteral("/Screenshots");
    auto gnome = [&]() -> QString {
        const QString configured =
            configuredPath(s.gnomeAutoSaveDirectory ? s.gnomeAutoSaveDirectory() : QString(), s.home);
        return isFolder(configured) ? configured : screenshots;
    };
    auto kde = [&] {
        return configuredPath(spectacleFolder(readText(s.configHome + QStringLiteral("/spectaclerc"))),
                              s.home);
    };
    auto xfce = [&] {
        return configuredPath(
            xfceFolder(readText(s.configHome + QStringLiteral("/xfce4/xfce4-screenshooter"))), s.home);
    };
    std::vector<std::function<QString()>> tools{gnome, kde, xfce};
    const QString desktop = s.desktop.toUpper();
    if (desktop.contains(QLatin1String("KDE"))) {
        tools = {kde, gnome, xfce};
    } else if (desktop.contains(QLatin1String("XFCE"))) {
        tools = {xfce, gnome, kde};
    }
    for (const auto& tool : tools) {
        const QString folder = tool();
        if (isFolder(folder)) return folder;
    }
    if (isFolder(screenshots)) return screenshots;
    if (isFolder(s.pictures)) return s.pictures;
    return std::nullopt;
}

}  // namespace tolva
