/*
 * Keeps the login item as a single desktop entry file and caches nothing: status reads the file
 * afresh on each call and compares its Exec line with the executable path given at construction.
 * Registering writes the whole entry anew, which also replaces one that was switched off or that
 * starts another copy. Unregistering removes the file.
 */
#include "platform/linux/xdg_autostart_login_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/atomic_file.h"
#include "platform/linux/desktop_entry.h"

namespace tolva {

namespace {

QString writeFailure(const QString& path, const QString& error) {
    return QStringLiteral("Could not write “%1”: %2").arg(QDir::toNativeSeparators(path), error);
}

}  // namespace

QString XdgAutostartLoginItem::standardPath() {
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative value counts as unset, as the XDG base directory rules ask: with
    // XDG_CONFIG_HOME=conf the entry goes under ~/.config, not under the working directory.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/tarnwick.desktop");
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath, QString entryPath)
    : executablePath_(std::move(executablePath)), entryPath_(std::move(entryPath)) {}

QByteArray XdgAutostartLoginItem::entryContents() const {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Tarnwick\n"
               "Comment=Snip a region of the screen and pin it above every window\n"
               "Exec=%1\n"
               "Icon=tarnwick\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(DesktopEntry::execValue({executablePath_}))
        .toUtf8();
}

ILoginItem::Status XdgAutostartLoginItem::status() {
    QFile file(entryPath_);
    if (!file.exists()) return Status::notRegistered;
    if (!file.open(QIODevice::ReadOnly)) return Status::notFound;
    const QMap<QString, QString> keys = DesktopEntry::mainGroup(file.read(64 * 1024));
    // Tested before Exec, so an entry that is switched off reports requiresApproval even if it
    // starts another copy.
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true") ||
        keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return Status::requiresApproval;
    // An entry that starts another copy (moved or removed) does not start us.
    const auto arguments = DesktopEntry::execArguments(keys.value(QStringLiteral("Exec")));
    // Canonical paths resolve symbolic links, so an Exec that names a link to this executable
    // still matches.
    if (!arguments || arguments->isEmpty() ||
        QFileInfo(arguments->front()).canonicalFilePath() != QFileInfo(executablePath_).canonicalFilePath())
        return Status::notFound;
    return Status::enabled;
}

std::optional<QString> XdgAutostartLoginItem::registerItem() {
    const QString folder = QFileInfo(entryPath_).absolutePath();
    // The autostart folder may not exist yet, so it is made before the write.
    if (!AtomicFile::makeFolder(folder))
        return writeFailure(entryPath_, QStringLiteral("the folder cannot be created"));
    if (const std::optional<AtomicFileError> error = AtomicFile::write(entryPath_, entryContents()))
        return writeFailure(entryPath_, error->message());
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::unregisterItem() {
    QFile file(entryPath_);
    // An entry that is already gone counts as success, so this may be called twice.
    if (!file.exists() || file.remove()) return std::nullopt;
    return QStringLiteral("Could not remove “%1”: %2")
        .arg(QDir::toNativeSeparators(entryPath_), file.errorString());
}

}  // namespace tolva
