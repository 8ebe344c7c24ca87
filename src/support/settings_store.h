#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariant>

#include "core/app_settings.h"
#include "platform/scheduler.h"

namespace tolva {

class IDefaultsStore;

// The single holder of the settings record for the whole run. Components read
// `settings()`, change a copy and assign it back; the store announces every
// assignment, tells the composition root about real changes and saves the
// record as JSON 0.35 s after the last change (or at once with write()).
// Main thread only.
class SettingsStore final : public QObject {
    Q_OBJECT
public:
    // The user-defaults key of the record's JSON bytes.
    static const QString settingsKey;
    // Where stored bytes that could not be read are kept, once, before the
    // first save replaces them. Bytes larger than unreadableInlineBytes are
    // kept apart through IDefaultsStore::keepAside instead, so that later
    // saves do not write them again and again.
    static const QString unreadableKey;
    static constexpr qsizetype unreadableInlineBytes = 64 * 1024;
    static constexpr double saveDelaySeconds = 0.35;
    // While saving fails, it is tried again this often (and on every change).
    static constexpr double saveRetrySeconds = 10;

    // Loads the record: stored bytes that decode become the record (written
    // back at once when the repairs of reading changed them), a value that
    // cannot be read taking its default alone; bytes that are no settings at
    // all give the defaults. Never fails; calls no callback.
    SettingsStore(IDefaultsStore& defaults, IScheduler& scheduler, QObject* parent = nullptr);
    ~SettingsStore() override;

    const AppSettings& settings() const { return settings_; }
    // Announces the assignment; when the record really changed, tells
    // onHotkeysChanged (only if the bindings differ), then onChange, then
    // schedules the save.
    void setSettings(AppSettings next);

    // Raw values of the actions whose shortcut failed at the last
    // registration; never persisted.
    const std::set<QString>& failedHotkeyActions() const { return failedHotkeyActions_; }
    void setFailedHotkeyActions(std::set<QString> actions);

    // The values the stored record held that could not be read when it was
    // loaded and took their defaults, by path ("capture.delay",
    // "hotkeys.snip"): what the user may be told about.
    const std::vector<QString>& unreadableAtLoad() const { return unreadableAtLoad_; }

    // Every action back to its default shortcut, through the ordinary change.
    void resetHotkeys();
    // Cancels a pending save and saves now; false when it could not be
    // written (the record stays in memory and is written once that works).
    bool write();
    bool isSavePending() const { return saveTask_.isPending(); }
    // The last save failed and the stored record is older than this one.
    bool isSaveFailing() const { return saveFailing_; }

    void setOnHotkeysChanged(std::function<void()> callback) { onHotkeysChanged_ = std::move(callback); }
    void setOnChange(std::function<void(const AppSettings& old, const AppSettings& now)> callback) {
        onChange_ = std::move(callback);
    }
    // Told once for each run of failed saves, with the reason ("the disk is
    // full"); told again only after a save has worked in between.
    void setOnSaveFailed(std::function<void(const QString& reason)> callback) {
        onSaveFailed_ = std::move(callback);
    }

signals:
    // Before every assignment of either property, also when nothing changes.
    void aboutToChange();
    // Right after every assignment, for views that read the store again.
    void changed();

private:
    void load();
    void scheduleSave();
    bool store();
    void saveFailed();
    // Keeps stored bytes that could not be read; false when that failed.
    bool keepUnreadable(const QVariant& stored);

    IDefaultsStore& defaults_;
    AppSettings settings_;
    std::set<QString> failedHotkeyActions_;
    std::vector<QString> unreadableAtLoad_;
    std::function<void()> onHotkeysChanged_;
    std::function<void(const AppSettings&, const AppSettings&)> onChange_;
    std::function<void(const QString&)> onSaveFailed_;
    bool saveFailing_ = false;
    // Stored value that could not be read, waiting to be kept before the
    // first save.
    std::optional<QVariant> unreadable_;
    ScheduledTask saveTask_;
};

}  // namespace tolva
