// The user-defaults INI file, whatever is in it, through the store and the
// settings record it holds: a file that is not ours is kept byte for byte
// beside it before the first write (or left as it was); stored settings
// bytes that do not decode are kept under their own key; settings that do
// decode are written back as the same record; the other keys survive.

#include <QSettings>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "support/fuzz_support.h"
#include "support/settings_store.h"

using namespace tolva;

namespace {

// As the file holds them: a list of texts QSettings read as a list of
// variants comes back as a string list.
bool sameValue(const QVariant& read, const QVariant& expected) {
    if (read == expected) return true;
    const auto isList = [](const QVariant& v) {
        return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
    };
    if (!isList(read) || !isList(expected)) return false;
    for (const QVariant& item : expected.toList())
        if (item.typeId() != QMetaType::QString) return false;
    return read.toStringList() == expected.toStringList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString folder = fuzz::freshFolder();
    const QString path = folder + QStringLiteral("/defaults.ini");
    FUZZ_CHECK(fuzz::writeFile(path, bytes), "the input is on disk");
    const bool ours = IniDefaultsStore::looksLikeOurs(bytes);
    // What of a file that is not wholly ours reads: those keys survive it.
    QMap<QString, QVariant> readable;
    if (!ours) {
        const QString part = folder + QStringLiteral("/readable.ini");
        FUZZ_CHECK(fuzz::writeFile(part, IniDefaultsStore::readablePart(bytes).text),
                   "the readable part is on disk");
        QSettings before(part, QSettings::IniFormat);
        for (const QString& key : before.allKeys())
            if (key != SettingsStore::settingsKey && key != SettingsStore::unreadableKey)
                readable.insert(key, before.value(key));
    }

    // What the file held, as the store reads it.
    QVariant storedSettings;
    QMap<QString, QVariant> others;
    if (ours) {
        QSettings before(path, QSettings::IniFormat);
        for (const QString& key : before.allKeys()) {
            if (key == SettingsStore::settingsKey)
                storedSettings = before.value(key);
            else if (key != SettingsStore::unreadableKey)
                others.insert(key, before.value(key));
        }
    }

    AppSettings loaded;
    {
        IniDefaultsStore defaults(path);
        FakeScheduler scheduler;
        SettingsStore store(defaults, scheduler);
        loaded = store.settings();
        AppSettings changed = loaded;
        changed.hasCompletedOnboarding = !changed.hasCompletedOnboarding;
        store.setSettings(changed);
        store.write();
        if (!ours) {
            if (defaults.keptUnreadablePath().isEmpty()) {
                FUZZ_CHECK(fuzz::readFile(path) == bytes, "a file not kept aside is left as it was");
                return 0;
            }
            FUZZ_CHECK(fuzz::readFile(defaults.keptUnreadablePath()) == bytes,
                       "a file that is not ours is kept byte for byte");
            IniDefaultsStore reread(path);
            for (auto it = readable.cbegin(); it != readable.cend(); ++it)
                FUZZ_CHECK(!it.value().isValid() || sameValue(reread.value(it.key()), it.value()),
                           "the keys under readable headers keep their values");
            return 0;
        }
    }

    QSettings after(path, QSettings::IniFormat);
    const auto written = AppSettings::decode(after.value(SettingsStore::settingsKey).toByteArray());
    FUZZ_CHECK(written.has_value(), "the settings are written");
    AppSettings expected = loaded;
    expected.hasCompletedOnboarding = !expected.hasCompletedOnboarding;
    FUZZ_CHECK(*written == expected, "the written settings are the record");
    if (storedSettings.isValid()) {
        const bool decodes = storedSettings.typeId() == QMetaType::QByteArray &&
                             AppSettings::decode(storedSettings.toByteArray()).has_value();
        // Large ones are kept in a file of their own beside the defaults.
        const QStringList apart = fuzz::filesStartingWith(
            folder, QStringLiteral("defaults.ini.") + SettingsStore::unreadableKey + QLatin1Char('-'));
        if (!decodes && !apart.isEmpty()) {
            const QByteArray expected = storedSettings.typeId() == QMetaType::QByteArray
                                            ? storedSettings.toByteArray()
                                            : storedSettings.toString().toUtf8();
            FUZZ_CHECK(apart.size() == 1 && fuzz::readFile(apart.front()) == expected,
                       "large stored settings that do not decode are kept apart");
        } else if (!decodes)
            FUZZ_CHECK(sameValue(after.value(SettingsStore::unreadableKey), storedSettings),
                       "stored settings that do not decode are kept");
        else
            FUZZ_CHECK(loaded == *AppSettings::decode(storedSettings.toByteArray()),
                       "stored settings that decode are the record");
    }
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        FUZZ_CHECK(sameValue(after.value(it.key()), it.value()), "the other keys keep their values");
    return 0;
}
