#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QByteArray>

#include "platform/defaults_store.h"

class QSettings;

namespace tolva {

// The user defaults on Linux: one INI file readable by its owner only
// (mode 0600, folder 0700), rewritten atomically on every change. A file
// that does not read as one of ours (damaged, or not an INI file at all)
// reads as empty and is kept byte for byte beside itself, as
// "defaults.ini.unreadable-<date>", before the first write replaces it; when
// that copy cannot be made, nothing is written.
class IniDefaultsStore final : public IDefaultsStore {
public:
    // The program's file: $XDG_CONFIG_HOME/com.brellin.tarnwick/defaults.ini.
    static QString standardPath();

    explicit IniDefaultsStore(const QString& path = standardPath());
    ~IniDefaultsStore() override;

    QVariant value(const QString& key) const override;
    bool contains(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;
    QString lastError() const override { return lastError_; }

    QString path() const { return path_; }
    // Where the unreadable file was kept; empty when none was.
    QString keptUnreadablePath() const { return keptPath_; }

    // Whether `bytes` read as a file this store wrote: UTF-8 text made of
    // section headers, comments and key=value lines without control
    // characters.
    static bool looksLikeOurs(const QByteArray& bytes);

private:
    bool flush();
    static bool holdsAlready(const QVariant& stored, const QVariant& value);
    // Keeps the unreadable bytes beside the file and starts afresh; false
    // (and nothing written) when they could not be kept.
    bool keepUnreadable();

    QString path_;
    std::unique_ptr<QSettings> settings_;
    // The file's bytes while they did not read as ours and are kept nowhere.
    std::optional<QByteArray> unreadable_;
    QString keptPath_;
    QString lastError_;
    // The last flush failed: the next one starts from a fresh QSettings.
    bool failed_ = false;
};

}  // namespace tolva
