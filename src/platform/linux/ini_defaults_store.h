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
// A file with lines that do not read as ours (damaged, not an INI file at
// all, a header QSettings would read under another name) keeps what can be
// read: the keys of readable lines under readable headers; what cannot be
// read is left out. Such a file is kept beside itself byte for byte, as
// "defaults.ini.unreadable-<date>", before the first write replaces it. A
// FIFO or other non-regular file, a file that cannot be read and a file
// over `kMaxFileBytes` read as empty (the large one is never read into
// memory) and are moved aside whole before the first write instead. When
// that cannot be done, nothing is written. A defaults file that is a
// symbolic link is written through, its target keeping its mode.
class IniDefaultsStore final : public IDefaultsStore {
public:
    // The program's file: $XDG_CONFIG_HOME/com.brellin.tarnwick/defaults.ini.
    static QString standardPath();
    // The largest file read: ours holds a few kilobytes (bytes that could not
    // be read go to files of their own), so anything far larger is no
    // settings file of ours.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // Removes what writes of the file at `path` left behind when the
    // process was killed: the temporaries of its writes and the store's own
    // scratch files, where stale (AtomicFile::removeStaleTemporaries).
    // Returns how many went.
    static int removeStaleScratchFiles(const QString& path = standardPath());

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
    // What of `bytes` reads as ours: comments, readable headers and the
    // readable key lines under them. A line that does not read (not UTF-8,
    // control characters, no key) is left out, and so is every line under
    // a header that does not read, up to the next one that does.
    struct Readable {
        QByteArray text;
        int linesLeftOut = 0;
    };
    static Readable readablePart(const QByteArray& bytes);

private:
    bool save();
    static bool holdsAlready(const QVariant& stored, const QVariant& value);
    // Keeps the unreadable file beside itself and starts afresh; false (and
    // nothing written) when it could not be kept.
    bool keepUnreadable();
    // The INI text of `values_` as QSettings writes it, checked by reading
    // it back; nullopt (and lastError_ set) when it could not be made.
    std::optional<QByteArray> render();
    // The values QSettings reads from INI `text`; none when it could not be
    // laid out for reading.
    std::map<QString, QVariant> readValuesOf(const QByteArray& text) const;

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
