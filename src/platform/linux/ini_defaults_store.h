#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QVariant>

#include "platform/defaults_store.h"

namespace tolva {

// The user defaults on Linux: one INI file readable by its owner only
// (mode 0600, folder 0700), in QSettings' INI format, replaced whole through
// `AtomicFile` on every change. QSettings lays the text out (so the file
// reads the same in every build), in a scratch file beside it that is read
// back and compared with the values before the bytes replace the file: a
// full disk leaves the old file as it was and the write reports failure,
// while the values stay in memory for the next try.
//
// A file that does not read as one of ours (damaged, not an INI file at
// all, a FIFO or other non-regular file, a file that cannot be read) reads
// as empty and is kept beside itself, as "defaults.ini.unreadable-<date>",
// before the first write replaces it: a regular file's bytes are copied, any
// other thing is moved aside. When that cannot be done, nothing is written.
// A defaults file that is a symbolic link is written through, its target
// keeping its mode.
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
    // As "defaults.ini.<name>-<date>" beside the file, private to the owner.
    std::optional<QString> keepAside(const QString& name, const QByteArray& bytes) override;

    QString path() const { return path_; }
    // Where the unreadable file was kept; empty when none was.
    QString keptUnreadablePath() const { return keptPath_; }

    // Whether `bytes` read as a file this store wrote: UTF-8 text made of
    // section headers, comments and key=value lines without control
    // characters, whose section and key names QSettings reads back under
    // the names it writes them with.
    static bool looksLikeOurs(const QByteArray& bytes);

private:
    bool save();
    static bool holdsAlready(const QVariant& stored, const QVariant& value);
    // Keeps the unreadable file beside itself and starts afresh; false (and
    // nothing written) when it could not be kept.
    bool keepUnreadable();
    // The INI text of `values_` as QSettings writes it, checked by reading
    // it back; nullopt (and lastError_ set) when it could not be made.
    std::optional<QByteArray> render();

    QString path_;
    std::map<QString, QVariant> values_;
    // The file did not read as ours and is kept nowhere yet: its bytes (to
    // copy) or, for what cannot be copied, nothing (to move it aside).
    bool unreadable_ = false;
    std::optional<QByteArray> unreadableBytes_;
    QString keptPath_;
    QString lastError_;
};

}  // namespace tolva
