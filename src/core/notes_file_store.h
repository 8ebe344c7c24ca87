#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace tolva {

// What was found at the note's location.
enum class NotesFileState {
    Absent,      // no file
    Readable,    // a UTF-8 text file
    Unreadable,  // something that could not be read as UTF-8 text
};

// Why what was found could not be read as the note.
enum class NotesFileProblem {
    none,
    tooLarge,      // larger than the notepad takes; not read at all
    notText,       // bytes that are not UTF-8 text
    folder,        // a folder in the file's place
    notRegular,    // a FIFO, socket or device in the file's place
    danglingLink,  // a symbolic link to nothing
    readFailed,    // the system refused to read it (permissions, I/O)
};

struct NotesFileContent {
    QString text;  // empty unless readable
    NotesFileState state = NotesFileState::Absent;
    // Unreadable because it is larger than the notepad takes; not read at all.
    bool tooLarge = false;
    qint64 bytes = 0;  // the file's size when too large
    NotesFileProblem problem = NotesFileProblem::none;
    QString systemError;  // the system's text for `readFailed`
};

// A failure to write or delete the note's file, with the system's text.
struct NotesFileError {
    QString description;

    QString message() const { return description; }
};

// The notepad's one file: plain UTF-8 text, the whole note, no framing.
//
// A file that exists but cannot be read as UTF-8 text (another editor's
// Latin-1, no permission) is never overwritten or deleted: the first save or
// remove moves it aside as "<name>.unreadable-<date>" and logs it, so the
// user's text survives. Something that is not a regular file (a FIFO, a
// folder) counts as unreadable and is never opened for reading.
//
// A note that is a symbolic link (a dotfiles repository) is written through:
// the file it names is replaced, keeping its mode, and is emptied rather
// than deleted when the note is.
//
// A file larger than `kMaximumBytes` is not read (its text would take
// several times its size in the editor and could not be laid out) and
// counts as unreadable, so it is kept whole in the same way.
class NotesFileStore {
public:
    static constexpr qint64 kMaximumBytes = 32 * 1024 * 1024;

    explicit NotesFileStore(QUrl fileUrl) : fileUrl_(std::move(fileUrl)) {}

    // "notes.txt" in the folder named after the bundle identifier in the
    // user's data folder ($XDG_DATA_HOME, else ~/.local/share). Creates nothing.
    static QUrl defaultUrl(const QString& bundleIdentifier);

    const QUrl& fileUrl() const { return fileUrl_; }

    // The note's text; empty when there is no file or it cannot be read.
    QString load() const;
    // The text together with what was found.
    NotesFileContent read() const;

    // Creates the missing folders, then replaces the file atomically with the
    // text (an empty text gives an empty file). Nothing on success.
    std::optional<NotesFileError> save(const QString& text) const;

    // Deletes the file; a missing file is fine. Nothing on success.
    std::optional<NotesFileError> remove() const;

private:
    QString path() const { return fileUrl_.toLocalFile(); }
    // Whether read() would find the file unreadable.
    bool isUnreadable() const;
    // Moves an unreadable file out of the way; nothing when there is none.
    std::optional<NotesFileError> moveAsideIfUnreadable() const;

    QUrl fileUrl_;
};

}  // namespace tolva
