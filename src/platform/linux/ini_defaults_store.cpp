#include "platform/linux/ini_defaults_store.h"

#include <sys/statvfs.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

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

// Why the file in `path` could not be written, as far as can be told.
QString describeWriteFailure(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(folder));
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 &&
        quint64(fs.f_bavail) * fs.f_frsize < 64 * 1024)
        return QStringLiteral("the disk is full");
    return QStringLiteral("%1 could not be written").arg(QDir::toNativeSeparators(path));
}

}  // namespace

QString IniDefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/com.brellin.tarnwick/defaults.ini");
}

bool IniDefaultsStore::looksLikeOurs(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        for (QChar c : line)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return false;
        const bool section = trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
        if (!section && trimmed.indexOf(QLatin1Char('=')) <= 0) return false;
    }
    return true;
}

IniDefaultsStore::IniDefaultsStore(const QString& path) : path_(path) {
    prepareFile(path_);
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (!looksLikeOurs(bytes)) {
            unreadable_ = bytes;
            qCWarning(lcDefaults).noquote()
                << "The defaults file" << path_
                << "is damaged or not ours; running on the defaults. Its contents are kept beside it before"
                << "it is next written.";
        }
    }
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    settings_->setFallbacksEnabled(false);
}

bool IniDefaultsStore::keepUnreadable() {
    if (!unreadable_) return true;
    const QString base = path_ + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (int n = 1; n < 1000 && aside.isEmpty(); ++n) {
        const QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (!QFileInfo::exists(candidate)) aside = candidate;
    }
    QSaveFile copy(aside);
    if (aside.isEmpty() || !copy.open(QIODevice::WriteOnly) || !copy.setPermissions(kOwnerOnlyFile) ||
        copy.write(*unreadable_) != unreadable_->size() || !copy.commit()) {
        lastError_ = describeWriteFailure(aside.isEmpty() ? path_ : aside);
        qCCritical(lcDefaults).noquote() << "Cannot keep the unreadable defaults file beside it"
                                         << (aside.isEmpty() ? QString() : copy.errorString())
                                         << "; leaving it untouched and not saving settings.";
        return false;
    }
    // Start afresh: a reader given the damaged bytes would write them back
    // as keys of their own.
    QSaveFile fresh(path_);
    if (!fresh.open(QIODevice::WriteOnly) || !fresh.setPermissions(kOwnerOnlyFile) || !fresh.commit()) {
        lastError_ = describeWriteFailure(path_);
        qCCritical(lcDefaults).noquote()
            << "Cannot replace the unreadable defaults file:" << fresh.errorString();
        return false;
    }
    qCWarning(lcDefaults).noquote() << "Kept the unreadable defaults file as" << aside
                                    << "and started a new one.";
    keptPath_ = aside;
    unreadable_.reset();
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    settings_->setFallbacksEnabled(false);
    return true;
}

IniDefaultsStore::~IniDefaultsStore() = default;

QVariant IniDefaultsStore::value(const QString& key) const {
    return unreadable_ ? QVariant() : settings_->value(key);
}

bool IniDefaultsStore::contains(const QString& key) const { return !unreadable_ && settings_->contains(key); }

bool IniDefaultsStore::setValue(const QString& key, const QVariant& value) {
    if (!keepUnreadable()) return false;
    // A value the file already holds is not written again: every write
    // rewrites the whole file and syncs it to disk (the start of the program
    // sets some values to what they were).
    if (!failed_ && settings_->contains(key) && holdsAlready(settings_->value(key), value)) return true;
    settings_->setValue(key, value);
    return flush();
}

bool IniDefaultsStore::holdsAlready(const QVariant& stored, const QVariant& value) {
    if (stored == value) return true;
    // Read back from the file, a flag or a number is text.
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return stored.typeId() == QMetaType::QString && stored.toString() == value.toString();
        default:
            return false;
    }
}

bool IniDefaultsStore::remove(const QString& key) {
    if (!keepUnreadable()) return false;
    settings_->remove(key);
    return flush();
}

bool IniDefaultsStore::flush() {
    prepareFile(path_);
    if (failed_) {
        // QSettings keeps its first error for good (also one met while it
        // read the file): a fresh one holding the same values writes them all.
        std::map<QString, QVariant> values;
        for (const QString& key : settings_->allKeys()) values[key] = settings_->value(key);
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
        settings_->setFallbacksEnabled(false);
        settings_->clear();
        for (const auto& [key, value] : values) settings_->setValue(key, value);
    }
    settings_->sync();
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QFileInfo(path_).permissions() & kOthers) QFile::setPermissions(path_, kOwnerOnlyFile);
    if (settings_->status() != QSettings::NoError) {
        lastError_ = describeWriteFailure(path_);
        qCWarning(lcDefaults).noquote() << "Cannot write the defaults file" << path_ << ":" << lastError_;
        failed_ = true;
        return false;
    }
    failed_ = false;
    lastError_.clear();
    return true;
}

}  // namespace tolva
