#include "platform/linux/ini_defaults_store.h"

#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include "core/atomic_file.h"
#include "core/regular_file.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "com.brellin.tarnwick.settings", QtInfoMsg)

void prepareFolder(const QString& path) { AtomicFile::makeFolder(QFileInfo(path).absolutePath()); }

// Why the file in `path` could not be written, as far as can be told.
QString describeWriteFailure(const QString& path,
                             const std::optional<AtomicFileError>& error = std::nullopt) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Something other than a folder where the file's folder (or one above
    // it) belongs: no write goes through until the user moves it.
    for (QFileInfo up(folder);; up = QFileInfo(up.absolutePath())) {
        if (up.exists()) {
            if (!up.isDir())
                return QStringLiteral("%1 is a file, not a folder")
                    .arg(QDir::toNativeSeparators(up.absoluteFilePath()));
            break;
        }
        if (up.absoluteFilePath() == up.absolutePath()) break;
    }
    if (error && error->isDiskFull()) return QStringLiteral("the disk is full");
    if ((error && error->isReadOnly()) || !QFileInfo(folder).isWritable() ||
        (info.exists() && !info.isWritable()))
        return QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(folder));
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 &&
        quint64(fs.f_bavail) * fs.f_frsize < 64 * 1024)
        return QStringLiteral("the disk is full");
    if (error && !error->message().isEmpty())
        return QStringLiteral("%1 could not be written (%2)")
            .arg(QDir::toNativeSeparators(path), error->message());
    return QStringLiteral("%1 could not be written").arg(QDir::toNativeSeparators(path));
}

// A name beside `path` that nothing uses, for the store's own short-lived
// files.
QString scratchName(const QString& path, const char* purpose) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
           QLatin1String(purpose) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

// How QSettings reads a section or key name: "\" is "/", "%XX" and
// "%UXXXX" are characters.
QString unescapedName(QStringView raw) {
    QString name;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\\')) {
            name += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < raw.size() && raw[i + 1] == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype start = i + (wide ? 2 : 1);
            bool ok = false;
            const uint code = start + digits <= raw.size() ? raw.mid(start, digits).toUInt(&ok, 16) : 0;
            if (ok) {
                name += QChar(char16_t(code));
                i = start + digits - 1;
                continue;
            }
        }
        name += c;
    }
    return name;
}

// Whether QSettings keeps the name as it is: not empty, no empty part.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('/')) &&
           !name.contains(QStringLiteral("//"));
}

// The values QSettings reads from the file at `path`, through a name of
// its own: QSettings keeps what it read of each path for the whole process
// and may hand that out again for a file replaced since. A key that reads
// as no value is no value.
std::map<QString, QVariant> readValues(const QString& path) {
    const QString alias = scratchName(path, "read");
    const bool aliased = QFile::link(QFileInfo(path).absoluteFilePath(), alias);
    std::map<QString, QVariant> values;
    {
        QSettings settings(aliased ? alias : path, QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        for (const QString& key : settings.allKeys()) {
            QVariant value = settings.value(key);
            if (value.isValid()) values[key] = std::move(value);
        }
    }
    if (aliased) QFile::remove(alias);
    return values;
}

bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// Read back from the file, a flag or a number is text, and a list of texts
// comes back as a string list.
bool sameStored(const QVariant& value, const QVariant& stored) {
    if (stored == value) return true;
    if (isList(value) && isList(stored)) {
        const QVariantList items = value.toList();
        for (const QVariant& item : items)
            if (item.typeId() != QMetaType::QString) return false;
        return value.toStringList() == stored.toStringList();
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return stored.typeId() == QMetaType::QString && stored.toString() == value.toString();
        default:
            return false;
    }
}

}  // namespace

QString IniDefaultsStore::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/com.brellin.tarnwick/defaults.ini");
}

namespace {

// Whether one line (without its line break) reads as QSettings writes it;
// `header` is set for a section header.
bool readableLine(const QByteArray& raw, bool* header) {
    *header = false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(raw);
    if (decoder.hasError()) return false;
    QStringView line(text);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return true;
    for (QChar c : line)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return false;
    if (trimmed.startsWith(QLatin1Char('['))) {
        *header = true;
        if (!trimmed.endsWith(QLatin1Char(']'))) return false;
        // QSettings writes a section's name with its brackets escaped;
        // any other header it reads under a name it would not write back.
        const QStringView name = trimmed.mid(1, trimmed.size() - 2);
        if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']'))) return false;
        return isPlainName(unescapedName(name));
    }
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0) return false;
    return isPlainName(unescapedName(trimmed.left(equals).trimmed()));
}

}  // namespace

IniDefaultsStore::Readable IniDefaultsStore::readablePart(const QByteArray& bytes) {
    Readable readable;
    readable.text.reserve(bytes.size());
    // Under a header that does not read, nothing is taken until the next
    // one that does: its keys would land in another section.
    bool inReadableSection = true;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        bool header = false;
        const bool ok = readableLine(line, &header);
        if (header) inReadableSection = ok;
        if (ok && inReadableSection) {
            readable.text += line;
            readable.text += '\n';
        } else {
            ++readable.linesLeftOut;
        }
    }
    return readable;
}

int IniDefaultsStore::removeStaleScratchFiles(const QString& path) {
    // The names scratchName gives.
    const QFileInfo info(path);
    const QRegularExpression scratch(QStringLiteral("\\.%1\\.(read|new|check)-[0-9a-z]+")
                                         .arg(QRegularExpression::escape(info.fileName())));
    return AtomicFile::removeStaleTemporaries(path) +
           AtomicFile::removeStaleFiles(info.absolutePath(), scratch);
}

bool IniDefaultsStore::looksLikeOurs(const QByteArray& bytes) {
    return readablePart(bytes).linesLeftOut == 0;
}

IniDefaultsStore::IniDefaultsStore(const QString& path) : path_(path) {
    prepareFolder(path_);
    // Never an ordinary open: a FIFO in the file's place would block the
    // start for good. A file far larger than ours is not read at all.
    const RegularFileContent file = RegularFile::read(path_, kMaxFileBytes);
    switch (file.state) {
        case RegularFileContent::State::absent:
            return;
        case RegularFileContent::State::notRegular:
        case RegularFileContent::State::unreadable:
            unreadable_ = true;
            qCWarning(lcDefaults).noquote()
                << "The defaults file" << path_ << "cannot be read (" + file.error + ");"
                << "running on the defaults. It is moved aside whole before it is next written.";
            return;
        case RegularFileContent::State::readable:
            break;
    }
    const Readable readable = readablePart(file.bytes);
    if (readable.linesLeftOut == 0) {
        values_ = readValues(path_);
        return;
    }
    unreadable_ = true;
    unreadableBytes_ = file.bytes;
    values_ = readValuesOf(readable.text);
    qCWarning(lcDefaults).noquote()
        << "The defaults file" << path_ << "has" << readable.linesLeftOut
        << "line(s) that cannot be read; running on the" << values_.size()
        << "value(s) that can. The whole file is kept beside it before it is next written.";
}

std::map<QString, QVariant> IniDefaultsStore::readValuesOf(const QByteArray& text) const {
    if (text.trimmed().isEmpty()) return {};
    // QSettings reads files only: the readable part goes to a private
    // scratch file of its own, read, and removed.
    const QString scratch = scratchName(path_, "read");
    {
        QFile file(scratch);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(text) != text.size() || !file.flush()) {
            file.close();
            QFile::remove(scratch);
            qCWarning(lcDefaults)
                << "Could not lay out the readable part of the defaults file; running on the defaults";
            return {};
        }
    }
    std::map<QString, QVariant> values = readValues(scratch);
    QFile::remove(scratch);
    return values;
}

IniDefaultsStore::~IniDefaultsStore() = default;

namespace {

// "<path>.<what>-<date>", numbered when that is taken; empty when no name
// is free.
QString freeNameBeside(const QString& path, const QString& what) {
    const QString base = path + QLatin1Char('.') + what + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
    }
    return {};
}

}  // namespace

std::optional<QString> IniDefaultsStore::keepAside(const QString& name, const QByteArray& bytes) {
    prepareFolder(path_);
    const QString aside = freeNameBeside(path_, name);
    std::optional<AtomicFileError> error;
    if (!aside.isEmpty()) error = AtomicFile::write(aside, bytes, AtomicFileAccess::ownerOnly);
    if (aside.isEmpty() || error) {
        lastError_ = describeWriteFailure(aside.isEmpty() ? path_ : aside, error);
        qCWarning(lcDefaults).noquote()
            << "Cannot keep unreadable bytes beside the defaults file:" << lastError_;
        return std::nullopt;
    }
    return aside;
}

bool IniDefaultsStore::keepUnreadable() {
    if (!unreadable_) return true;
    const QString aside = freeNameBeside(path_, QStringLiteral("unreadable"));
    QString reason;
    if (aside.isEmpty()) {
        lastError_ = describeWriteFailure(path_);
        reason = QStringLiteral("no free name");
    } else if (unreadableBytes_) {
        if (const std::optional<AtomicFileError> error =
                AtomicFile::write(aside, *unreadableBytes_, AtomicFileAccess::ownerOnly)) {
            lastError_ = describeWriteFailure(aside, error);
            reason = error->message();
        }
    } else if (!QFileInfo::exists(path_) && !QFileInfo(path_).isSymLink()) {
        // Gone since it was found: nothing to keep.
        unreadable_ = false;
        return true;
    } else if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(aside).constData()) != 0) {
        const AtomicFileError error{errno, QString::fromLocal8Bit(std::strerror(errno))};
        lastError_ = describeWriteFailure(aside, error);
        reason = error.message();
    }
    if (!reason.isEmpty()) {
        qCCritical(lcDefaults).noquote()
            << "Cannot keep the unreadable defaults file beside it (" + reason + ");"
            << "leaving it untouched and not saving settings.";
        return false;
    }
    qCWarning(lcDefaults).noquote() << "Kept the unreadable defaults file as" << aside
                                    << "and started a new one.";
    keptPath_ = aside;
    unreadable_ = false;
    unreadableBytes_.reset();
    // What could be read of it stays: the next file holds it.
    return true;
}

QVariant IniDefaultsStore::value(const QString& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

bool IniDefaultsStore::contains(const QString& key) const { return values_.count(key) != 0; }

bool IniDefaultsStore::setValue(const QString& key, const QVariant& value) {
    // No value reads back from the file as no key.
    if (!value.isValid()) return remove(key);
    if (!keepUnreadable()) return false;
    // A value the file already holds is not written again: every write
    // rewrites the whole file and syncs it to disk (the start of the program
    // sets some values to what they were). After a failed write the file
    // may hold older values: it is written again.
    const auto it = values_.find(key);
    if (lastError_.isEmpty() && it != values_.end() && holdsAlready(it->second, value)) return true;
    values_[key] = value;
    return save();
}

bool IniDefaultsStore::holdsAlready(const QVariant& stored, const QVariant& value) {
    return sameStored(value, stored);
}

bool IniDefaultsStore::remove(const QString& key) {
    if (!keepUnreadable()) return false;
    values_.erase(key);
    return save();
}

std::optional<QByteArray> IniDefaultsStore::render() {
    // QSettings lays out the text in a file of its own, which is then read
    // back through another name: on a full disk QSettings may report success
    // for a file it cut short, and only reading it back tells.
    const QString scratch = scratchName(path_, "new");
    const QString check = scratchName(path_, "check");
    const auto cleanUp = [&] {
        QFile::remove(scratch);
        QFile::remove(check);
    };
    {
        QFile reserve(scratch);
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            lastError_ = describeWriteFailure(path_);
            return std::nullopt;
        }
    }
    QSettings::Status status;
    {
        QSettings settings(scratch, QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        for (const auto& [key, value] : values_) settings.setValue(key, value);
        settings.sync();
        status = settings.status();
    }
    if (status != QSettings::NoError || !QFile::rename(scratch, check)) {
        cleanUp();
        lastError_ = describeWriteFailure(path_);
        return std::nullopt;
    }
    const RegularFileContent written = RegularFile::read(check);
    const std::map<QString, QVariant> readBack = readValues(check);
    cleanUp();
    bool whole = written.state == RegularFileContent::State::readable && readBack.size() == values_.size();
    for (auto it = values_.begin(); whole && it != values_.end(); ++it) {
        const auto found = readBack.find(it->first);
        whole = found != readBack.end() && sameStored(it->second, found->second);
    }
    if (!whole) {
        lastError_ = describeWriteFailure(path_);
        return std::nullopt;
    }
    return written.bytes;
}

bool IniDefaultsStore::save() {
    prepareFolder(path_);
    const std::optional<QByteArray> bytes = render();
    std::optional<AtomicFileError> error;
    if (bytes) error = AtomicFile::write(path_, *bytes, AtomicFileAccess::ownerOnly);
    if (!bytes || error) {
        if (error) lastError_ = describeWriteFailure(path_, error);
        qCWarning(lcDefaults).noquote() << "Cannot write the defaults file" << path_ << ":" << lastError_;
        return false;
    }
    lastError_.clear();
    return true;
}

}  // namespace tolva
