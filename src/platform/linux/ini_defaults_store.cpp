#include "platform/linux/ini_defaults_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "com.brellin.tarnwick.settings", QtInfoMsg)

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// QSettings replaces the file through a temporary file that takes over the
// permissions of the file it replaces, so creating it with mode 0600 before
// the first write keeps it private from the first byte on.
void prepareFile(const QString& path) {
    const QFileInfo info(path);
    QDir dir = info.dir();
    if (!dir.exists()) {
        dir.mkpath(QStringLiteral("."));
        QFile::setPermissions(dir.absolutePath(), kOwnerOnlyFolder);
    }
    if (!info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile))
            qCWarning(lcDefaults) << "Cannot create the defaults file:" << file.errorString();
    }
}

}  // namespace

QString IniDefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/com.brellin.tarnwick/defaults.ini");
}

IniDefaultsStore::IniDefaultsStore(const QString& path) : path_(path) {
    prepareFile(path_);
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    settings_->setFallbacksEnabled(false);
}

IniDefaultsStore::~IniDefaultsStore() = default;

QVariant IniDefaultsStore::value(const QString& key) const { return settings_->value(key); }

bool IniDefaultsStore::contains(const QString& key) const { return settings_->contains(key); }

bool IniDefaultsStore::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
    return flush();
}

bool IniDefaultsStore::remove(const QString& key) {
    settings_->remove(key);
    return flush();
}

bool IniDefaultsStore::flush() {
    prepareFile(path_);
    settings_->sync();
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QFileInfo(path_).permissions() & kOthers) QFile::setPermissions(path_, kOwnerOnlyFile);
    if (settings_->status() != QSettings::NoError) {
        qCWarning(lcDefaults) << "Cannot write the defaults file" << path_;
        return false;
    }
    return true;
}

}  // namespace tolva
