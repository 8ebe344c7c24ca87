#pragma once

#include <optional>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include "core/atomic_file_error.h"

namespace tolva {

// Who may read a file the program writes.
enum class AtomicFileAccess {
    // A new file follows the umask; a file replaced keeps its mode.
    ordinary,
    // Owner only (0600), also when the file replaced was open to others;
    // a file reached through a symbolic link keeps its own mode, since the
    // user chose where it lives.
    ownerOnly,
};

// Every file the program writes goes through here. A write either replaces
// the file whole or leaves the old one as it was: the bytes go to a new file
// beside it, which is synced and checked before it is renamed into place.
// Each step's error is checked (a full disk reports at write, at sync or at
// close, depending on the file system).
//
// A symbolic link is written through: the link stays, the file it finally
// names is replaced (beside itself, keeping its mode). Something that is not
// a regular file (a FIFO, a device, a folder) is never replaced.
class AtomicFile {
public:
    static std::optional<AtomicFileError> write(const QString& path, const QByteArray& bytes,
                                                AtomicFileAccess access = AtomicFileAccess::ordinary);

    // The file a write to `path` replaces: the end of its chain of symbolic
    // links (made absolute), or `path` itself; nullopt for a loop.
    static std::optional<QString> target(const QString& path);

    // A scratch file untouched for this long belongs to no write that is
    // still going: the rule for files whose writers hold no lock on them.
    static constexpr int kStaleAfterSeconds = 120;

    // Removes the temporaries that writes to `path` left behind when they
    // were cut short (the process killed, the machine off): only files named
    // as this class names them beside the file a write replaces, of our own
    // user, and locked by no write still going (a write holds a lock on its
    // temporary for as long as the temporary has its name, and a writer that
    // dies loses it), however young. Returns how many went.
    static int removeStaleTemporaries(const QString& path);
    // The same for entries of `folder` whose whole name matches `pattern`:
    // the scratch files of a store of our own, whose writers hold no lock,
    // so only those untouched for kStaleAfterSeconds go. A symbolic link
    // among them is removed itself, never what it names.
    static int removeStaleFiles(const QString& folder, const QRegularExpression& pattern);

    // Makes `folder` and the folders missing above it, each private to the
    // user (0700), as the XDG base directory rules ask of folders made to
    // write in; a folder that exists keeps its mode. False when there is no
    // folder at the end.
    static bool makeFolder(const QString& folder);
    // Makes `folder` itself, new and private to the user, in a parent that
    // exists: fails with EEXIST when something already has its name, so a
    // folder made here is one nobody else writes in.
    static std::optional<AtomicFileError> makeNewFolder(const QString& folder);
    // The same, and a folder of ours found open to others (earlier versions
    // made the data folder 0755) is made private; `tightened` tells. One
    // reached through a symbolic link keeps its mode: the user chose where it
    // lives.
    static bool makePrivateFolder(const QString& folder, bool* tightened = nullptr);
};

}  // namespace tolva
