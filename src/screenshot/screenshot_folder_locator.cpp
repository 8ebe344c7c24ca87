/*
 * Works out which folders screenshots are saved into and which file names count as screenshots in
 * each. The environment is gathered first into a set of sources; the search then reads the tools'
 * settings files named by it and keeps only folders that exist, merging the name rules where tools
 * share one. Alongside, it lists the settings files and folders whose change could alter the
 * answer. Since the sources are passed in, the search can run on given values as well as on the
 * real system.
 */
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

// A file that is missing, unreadable or larger than 1 MiB reads as empty text, so callers treat it
// like a file without settings.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) return {};
    return QString::fromUtf8(file.readAll());
}

// The value of `key` in an INI-like text, from the given groups (any group
// when none are given).
QString iniValue(const QString& text, const QStringList& keys, const QStringList& groups = {}) {
    // Lines ahead of the first header belong to the empty group. The first matching line of the
    // text wins, whatever the order of the keys passed in.
    QString group;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines with nothing before it. The split is at the first "=",
        // so "a=b=c" gives the value "b=c".
        if (eq <= 0) continue;
        if (!groups.isEmpty() && !groups.contains(group)) continue;
        if (keys.contains(line.left(eq).trimmed())) return line.mid(eq + 1).trimmed();
    }
    return {};
}

// An empty path stands for "not set" in this code and does not count as a folder.
bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// A value as QSettings writes it: quotes around text with special characters.
QString unquoted(QString value) {
    // The size check keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// scrot's fixed name: "2026-12-16-230420_2560x1440_scrot".
const QString kScrotPattern = QStringLiteral(R"(^\d{4}-\d{2}-\d{2}-\d{6}_\d+x\d+_scrot(?:_\d+)?$)");
// Flameshot's and ksnip's names when they were never told otherwise.
const QString kFlameshotTemplate = QStringLiteral("%F_%H-%M");
const QString kKsnipTemplate = QStringLiteral("ksnip_$Y$M$D-$T");

// The names the common tools give their files when never told otherwise:
// "Screenshot from …" (GNOME), "Screenshot_…" (KDE, XFCE) and the other
// languages' words, Flameshot's, ksnip's and scrot's. A user may save with
// any tool into any of the folders, so they count in every one.
ScreenshotNameRules commonRules() {
    // Callers copy these rules and add their tool's template, so a custom template widens the
    // common names and does not replace them.
    ScreenshotNameRules rules;
    rules.commonPrefixes = true;
    rules.addPattern(kScrotPattern);
    rules.addTemplate(kFlameshotTemplate, ScreenshotNameRules::Template::percent);
    rules.addTemplate(kKsnipTemplate, ScreenshotNameRules::Template::dollar);
    return rules;
}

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
    // Kept as a function, so the process starts only when the setting is asked for.
    s.gnomeAutoSaveDirectory = [] {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return QString();
        QProcess gsettings;
        gsettings.start(QStringLiteral("gsettings"),
                        {QStringLiteral("get"), QStringLiteral("org.gnome.gnome-screenshot"),
                         QStringLiteral("auto-save-directory")});
        // Waits a second at most, so a stuck gsettings cannot hold the caller for long. A timeout,
        // a failed start and a non-zero exit code all count as "not set".
        if (!gsettings.waitForFinished(1000) || gsettings.exitCode() != 0) {
            gsettings.kill();
            gsettings.waitForFinished(100);
            return QString();
        }
        QString value = QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
        // gsettings prints a string in single quotes: '/home/u/Shots' with its quotes becomes the
        // bare path.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        return value;
    };
    s.hasProgram = [](const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); };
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
    // Either key is accepted in any of the three groups, and the one that stands first in the file
    // wins.
    return iniValue(rcText, {QStringLiteral("defaultSaveLocation"), QStringLiteral("imageSaveLocation")},
                    {QStringLiteral("General"), QStringLiteral("ImageSave"), QStringLiteral("Save")});
}

QString ScreenshotFolderLocator::xfceFolder(const QString& rcText) {
    return iniValue(rcText, {QStringLiteral("screenshot_dir")});
}

std::optional<std::pair<QString, ScreenshotNameRules::Template>> ScreenshotFolderLocator::spectacleTemplate(
    const QString& rcText) {
    // When the file has both keys, imageFilenameTemplate wins wherever it stands. The second half
    // of the pair tells the name rules which placeholder style to read.
    const QString angle = iniValue(rcText, {QStringLiteral("imageFilenameTemplate")},
                                   {QStringLiteral("ImageSave"), QStringLiteral("General")});
    if (!angle.isEmpty()) return std::make_pair(angle, ScreenshotNameRules::Template::angle);
    const QString percent = iniValue(rcText, {QStringLiteral("saveFilenameFormat")},
                                     {QStringLiteral("General"), QStringLiteral("Save")});
    if (!percent.isEmpty()) return std::make_pair(percent, ScreenshotNameRules::Template::percent);
    return std::nullopt;
}

ScreenshotFolderLocator::Result ScreenshotFolderLocator::locatePlaces(const Sources& sources) {
    // The desktop's setting is asked once (it may start a process).
    Sources s = sources;
    const QString gnomeValue = sources.gnomeAutoSaveDirectory ? sources.gnomeAutoSaveDirectory() : QString();
    // The copy answers from the stored value, so locate(s) below does not ask the system again.
    s.gnomeAutoSaveDirectory = [gnomeValue] { return gnomeValue; };
    Result result;
    // Paths are cleaned before comparing, so "/p/Shots" and "/p/Shots/" become one place with both
    // sets of rules. The comparison is by text, so a symbolic link to a folder counts as a place
    // of its own. New places go to the end, which keeps the order of the calls.
    auto add = [&](const QString& folder, const ScreenshotNameRules& rules) {
        if (!isFolder(folder)) return;
        const QString clean = QDir::cleanPath(folder);
        for (ScreenshotPlace& place : result.places) {
            if (place.folder == clean) {
                place.rules.merge(rules);
                return;
            }
        }
        result.places.push_back({clean, rules});
    };
    const bool hasProgramCheck = bool(s.hasProgram);
    // Without a program check no tool counts as installed, and only an existing settings file
    // brings Flameshot or ksnip in.
    auto installed = [&](const char* name) {
        return hasProgramCheck && s.hasProgram(QString::fromLatin1(name));
    };
    const QString pictures = isFolder(s.pictures) ? s.pictures : QString();
    // The place for a tool whose own folder is unset or missing: Pictures if it exists, else home.
    const QString picturesOrHome = pictures.isEmpty() ? s.home : pictures;
    // Names Pictures even while it does not exist, so that it can be watched until it appears.
    const QString picturesPath = s.pictures.isEmpty() ? s.home + QStringLiteral("/Pictures") : s.pictures;
    const ScreenshotNameRules common = commonRules();

    // The desktop's own tool, with a name template of Spectacle's when it
    // has one.
    ScreenshotNameRules desktopRules = common;
    const QString spectaclerc = s.configHome + QStringLiteral("/spectaclerc");
    if (auto t = spectacleTemplate(readText(spectaclerc))) desktopRules.addTemplate(t->first, t->second);
    // Added first, so the folder of the desktop's own tool leads the list.
    if (const std::optional<QString> desktop = locate(s)) add(*desktop, desktopRules);
    // Pictures/Screenshots and Pictures both, whichever the desktop's tool
    // prefers: tools differ, and a user saves into either by hand.
    add(picturesPath + QStringLiteral("/Screenshots"), common);
    add(picturesPath, common);

    // Flameshot: its save folder, else where its dialog starts (Pictures).
    for (const QString& ini : {s.configHome + QStringLiteral("/flameshot/flameshot.ini"),
                               s.configHome + QStringLiteral("/Dharkael/flameshot.ini")}) {
        // The first settings file found ends the loop, so the second path matters only without the
        // first. An installed Flameshot with neither file still gets a place, with the default
        // template; the second round then merges into it.
        const bool configured = QFileInfo::exists(ini);
        if (!configured && !installed("flameshot")) continue;
        const QString text = readText(ini);
        ScreenshotNameRules rules = common;
        const QString pattern = unquoted(iniValue(text, {QStringLiteral("filenamePattern")}));
        rules.addTemplate(pattern.isEmpty() ? kFlameshotTemplate : pattern,
                          ScreenshotNameRules::Template::percent);
        const QString saved = configuredPath(unquoted(iniValue(text, {QStringLiteral("savePath")})), s.home);
        add(isFolder(saved) ? saved : picturesOrHome, rules);
        result.watchPaths.append(ini);
        // Listed even if the folder is missing: until it appears, the place above is Pictures or
        // home.
        if (!saved.isEmpty()) result.watchPaths.append(saved);
        if (configured) break;
    }

    // ksnip: its save folder, else Pictures.
    {
        // Works like the Flameshot step, with one settings file and templates in the dollar style.
        // An installed ksnip without that file reads as empty text and gets its defaults.
        const QString conf = s.configHome + QStringLiteral("/ksnip/ksnip.conf");
        if (QFileInfo::exists(conf) || installed("ksnip")) {
            const QString text = readText(conf);
            ScreenshotNameRules rules = common;
            const QString name = unquoted(iniValue(text, {QStringLiteral("SaveFilename")}));
            rules.addTemplate(name.isEmpty() ? kKsnipTemplate : name, ScreenshotNameRules::Template::dollar);
            const QString saved =
                configuredPath(unquoted(iniValue(text, {QStringLiteral("SaveDirectory")})), s.home);
            add(isFolder(saved) ? saved : picturesOrHome, rules);
            result.watchPaths.append(conf);
            if (!saved.isEmpty()) result.watchPaths.append(saved);
        }
    }

    // scrot saves into the folder it runs in: a key binding's is home.
    if (installed("scrot")) add(s.home, common);

    // Where the desktop's tool would save once its folder is there, and the
    // settings that move it.
    const QString configuredGnome = configuredPath(gnomeValue, s.home);
    const QString kde = configuredPath(spectacleFolder(readText(spectaclerc)), s.home);
    const QString xfceRc = s.configHome + QStringLiteral("/xfce4/xfce4-screenshooter");
    const QString xfce = configuredPath(xfceFolder(readText(xfceRc)), s.home);
    for (const QString& path : {configuredGnome, kde, xfce, picturesPath + QStringLiteral("/Screenshots"),
                                picturesPath, spectaclerc, xfceRc,
                                s.configHome + QStringLiteral("/flameshot/flameshot.ini"),
                                s.configHome + QStringLiteral("/ksnip/ksnip.conf"),
                                s.configHome + QStringLiteral("/dconf/user"),
                                s.configHome + QStringLiteral("/user-dirs.dirs")}) {
        // An empty path means that the tool names no folder. The check against the list keeps
        // paths added by the steps above from appearing twice.
        if (!path.isEmpty() && !result.watchPaths.contains(path)) result.watchPaths.append(path);
    }
    return result;
}

// Asks each tool for its folder in an order that depends on the desktop, and the first folder that
// exists wins.
std::optional<QString> ScreenshotFolderLocator::locate(const Sources& s) {
    const QString screenshots =
        s.pictures.isEmpty() ? QString() : s.pictures + QStringLiteral("/Screenshots");
    // Unlike the other two, this one falls back to Pictures/Screenshots. On KDE without a usable
    // Spectacle folder, an existing Pictures/Screenshots therefore wins over the folder in XFCE's
    // settings.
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
    // The value can be a list such as "ubuntu:GNOME", so it is searched and not compared as a
    // whole. Desktops other than KDE and XFCE keep the order with GNOME first.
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
    // Pictures itself is the last resort; without it the caller gets no folder.
    if (isFolder(s.pictures)) return s.pictures;
    return std::nullopt;
}

}  // namespace tolva
