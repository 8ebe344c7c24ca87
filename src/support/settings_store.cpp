/*
 * Keeps the settings record in memory and mirrors it, encoded, under one key of the defaults
 * store. Construction loads it, falling back to the defaults; setSettings() swaps it, tells
 * listeners and schedules store(), which a failed write schedules again. A stored value that
 * cannot be read waits in unreadable_ until store() has put it away under a second key;
 * settingsKey is overwritten only after that, so the old bytes are not lost.
 */
#include "support/settings_store.h"

#include "platform/defaults_store.h"
#include "support/log.h"

#include <QStringList>

namespace tolva {

const QString SettingsStore::settingsKey = QStringLiteral("Tarnwick.settings.v1");
const QString SettingsStore::unreadableKey = QStringLiteral("Tarnwick.settings.v1.unreadable");

// settings_ starts as the defaults, so load() can return early and still leave a usable record.
SettingsStore::SettingsStore(IDefaultsStore& defaults, IScheduler& scheduler, QObject* parent)
    : QObject(parent), defaults_(defaults), settings_(AppSettings::defaults()), saveTask_(scheduler) {
    load();
}

SettingsStore::~SettingsStore() = default;

namespace {

// Counts bytes for data but UTF-16 units for a string; other types count 0 and so stay inline.
qsizetype sizeOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().size();
    if (value.typeId() == QMetaType::QString) return value.toString().size();
    return 0;
}

QByteArray bytesOf(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

}  // namespace

bool SettingsStore::keepUnreadable(const QVariant& stored) {
    if (sizeOf(stored) > unreadableInlineBytes) {
        if (const std::optional<QString> place = defaults_.keepAside(unreadableKey, bytesOf(stored))) {
            qCWarning(Log::settings).noquote() << "The unreadable settings are kept in" << *place;
            return true;
        }
        // No place and no error means the value was not set apart, yet nothing failed, so it is
        // kept inline. After an error the caller must leave settingsKey alone.
        if (!defaults_.lastError().isEmpty()) return false;
    }
    return defaults_.setValue(unreadableKey, stored);
}

void SettingsStore::load() {
    // Kept inline by an earlier version, however large: moved apart once.
    const QVariant kept = defaults_.value(unreadableKey);
    // Removed only once the copy apart has succeeded; otherwise the inline value stays.
    if (sizeOf(kept) > unreadableInlineBytes && defaults_.keepAside(unreadableKey, bytesOf(kept)))
        defaults_.remove(unreadableKey);

    const QVariant stored = defaults_.value(settingsKey);
    if (!stored.isValid()) return;
    if (stored.typeId() != QMetaType::QByteArray) {
        qCCritical(Log::settings).noquote() << "The stored settings are not data; running on the defaults. The value is"
                                         << "kept under" << unreadableKey << "when the settings are next saved.";
        unreadable_ = stored;
        return;
    }
    const QByteArray bytes = stored.toByteArray();
    SettingsCodingError error;
    std::vector<std::string> absorbed;
    const auto decoded = AppSettings::decodeSalvaging(bytes, &error, &absorbed);
    if (!decoded) {
        qCCritical(Log::settings).noquote() << "Cannot read the stored settings:" << error.message()
                                         << "Running on the defaults; the stored bytes are kept under"
                                         << unreadableKey << "when the settings are next saved.";
        unreadable_ = stored;
        return;
    }
    settings_ = *decoded;
    for (const std::string& key : absorbed) unreadableAtLoad_.push_back(QString::fromStdString(key));
    // Persist what reading repaired or migrated, at once.
    const auto reencoded = settings_.encode();
    // When encoding gives the same bytes back, nothing was repaired and no write is needed.
    if (!reencoded || *reencoded == bytes) return;
    // A section that fell back to its default would be lost with the rewrite:
    // keep the bytes as they were first, and say so.
    if (!absorbed.empty()) {
        const QStringList sections(unreadableAtLoad_.begin(), unreadableAtLoad_.end());
        qCWarning(Log::settings).noquote() << "Some settings could not be read and took their defaults:"
                                           << sections.join(QStringLiteral(", ")) + QStringLiteral(";")
                                           << "the stored bytes are kept under" << unreadableKey;
        // When they cannot be kept now, the first save keeps them.
        if (!keepUnreadable(stored)) {
            // Returning without the rewrite leaves the original bytes in place until store() can
            // keep them.
            unreadable_ = stored;
            return;
        }
    }
    defaults_.setValue(settingsKey, *reencoded);
}

void SettingsStore::setSettings(AppSettings next) {
    // The two signals frame the swap and fire even for an equal record; the comparison below
    // spares only the callbacks and the save.
    emit aboutToChange();
    AppSettings old = std::move(settings_);
    settings_ = std::move(next);
    emit changed();
    if (settings_ == old) return;
    if (!sameHotkeys(old.hotkeys, settings_.hotkeys) && onHotkeysChanged_) onHotkeysChanged_();
    if (onChange_) {
        // A copy: the callback may assign the record again.
        const AppSettings now = settings_;
        onChange_(old, now);
    }
    scheduleSave();
}

void SettingsStore::setFailedHotkeyActions(std::set<QString> actions) {
    emit aboutToChange();
    // Held in memory only: no save is scheduled.
    failedHotkeyActions_ = std::move(actions);
    emit changed();
}

void SettingsStore::resetHotkeys() {
    AppSettings copy = settings_;
    copy.resetHotkeys();
    setSettings(std::move(copy));
}

bool SettingsStore::write() {
    saveTask_.cancel();
    return store();
}

void SettingsStore::scheduleSave() {
    // store() encodes what settings_ holds when it runs, so changes made during the delay go out
    // too.
    saveTask_.start(saveDelaySeconds, [this] { store(); });
}

bool SettingsStore::store() {
    SettingsCodingError error;
    const auto bytes = settings_.encode(&error);
    if (!bytes) {
        // An encoding failure starts no retry and does not reach onSaveFailed_.
        qCCritical(Log::settings, "Failed to encode settings: %s", qUtf8Printable(error.message()));
        return false;
    }
    if (unreadable_) {
        if (!keepUnreadable(*unreadable_)) {
            saveFailed();
            return false;
        }
        // Let go only after it is kept, so a failure leaves it for the next try.
        unreadable_.reset();
    }
    if (!defaults_.setValue(settingsKey, *bytes)) {
        saveFailed();
        return false;
    }
    if (saveFailing_) qCInfo(Log::settings, "The settings are saved again");
    saveFailing_ = false;
    return true;
}

void SettingsStore::saveFailed() {
    QString reason = defaults_.lastError();
    if (reason.isEmpty()) reason = QStringLiteral("the settings file could not be written");
    qCWarning(Log::settings, "Could not save settings: %s", qUtf8Printable(reason));
    // Read before the flag is set: of a run of failures only the first reaches onSaveFailed_,
    // until a successful store() clears the flag.
    const bool first = !saveFailing_;
    saveFailing_ = true;
    // Kept in memory; tried again until it works.
    saveTask_.start(saveRetrySeconds, [this] { store(); });
    if (first && onSaveFailed_) onSaveFailed_(reason);
}

}  // namespace tolva
