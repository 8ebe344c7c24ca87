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

    // A temporary untouched for this long belongs to no write that is still
    // going (a write holds a lock on its temporary from its first moments on,
    // and a writer that dies loses it).
    static constexpr int kStaleAfterSeconds = 120;

    // Removes the temporaries that writes to `path` left behind when they
    // were cut short (the process killed, the machine off): only files named
    // as this class names them beside the file a write replaces, of our own
    // user, untouched for kStaleAfterSeconds and locked by no write still
    // going. Returns how many went. Call at the start of the one instance.
    static int removeStaleTemporaries(const QString& path);
    // The same for entries of `folder` whose whole name matches `pattern`:
    // the scratch files of a store of our own. A symbolic link among them is
    // removed itself, never what it names.
    static int removeStaleFiles(const QString& folder, const QRegularExpression& pattern);
};

}  // namespace tolva
