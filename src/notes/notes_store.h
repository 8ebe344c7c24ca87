#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "core/notes_file_store.h"
#include "platform/scheduler.h"

namespace tolva {

// The floating notepad's one note. Edits are written 0.35 s after the last
// one; hiding the notepad and quitting write at once. An empty note is the
// absence of the file, never an empty file.
//
// The file is read when the note is first needed (the notepad opens, its
// text is asked for), not at start. While the notepad is open the editor
// holds the latest text: an edit only marks the note changed, and the text
// is taken from the editor when it is saved or asked for, so a keystroke in
// a long note copies and compares nothing.
class NotesStore final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSaveDelay = 0.35;
    // Steady typing never holds the save back longer than this after the
    // first edit it has not written: a crash loses at most these seconds.
    static constexpr double kLongestSaveWait = 2;
    // While writing fails, it is tried again this often (and after every edit).
    static constexpr double kRetryDelay = 10;

    // Gives the editor's whole text; nothing once the editor is gone.
    using TextSource = std::function<std::optional<QString>()>;

    NotesStore(NotesFileStore fileStore, IScheduler& scheduler);

    // The note; reads the file the first time.
    const QString& text() const;
    // What the first reading found (reading it when that is still to come).
    const NotesFileContent& found() const;
    const NotesFileStore& fileStore() const { return fileStore_; }
    bool hasPendingSave() const { return saveTask_.isPending(); }
    bool isWriteFailing() const { return lastWriteFailed_; }

    // The editor's whole text after an edit. The same text (canonically
    // equivalent Unicode counts as the same) changes nothing.
    void update(const QString& text);
    // The editor's text changed; `source` gives it when it is needed.
    void edited(TextSource source);
    // Takes the text from the editor now (the editor is about to go).
    void takeEdits() const;
    // Cancels a pending save and writes the current text now. Nothing when
    // the note was never read nor changed.
    void flush();
    // Empties the note and removes the file; a save scheduled earlier never
    // writes the old text afterwards.
    void clear();

    // Told only when the store itself changes the note (clear()).
    std::function<void(const QString&)> onChange;
    // Told the system's text when writing the note starts failing (once per
    // run of failures, so typing on a full disk does not repeat it). The
    // note stays in memory and is written again until that works.
    std::function<void(const QString&)> onWriteFailed;

signals:
    // Every change of the note; text() holds it.
    void textChanged();

private:
    void load() const;
    void write();
    // The debounced save after an edit, within the longest wait.
    void scheduleSave();

    NotesFileStore fileStore_;
    IScheduler& scheduler_;
    ScheduledTask saveTask_;
    // When the first edit not yet written came (the scheduler's clock).
    std::optional<double> unsavedSince_;
    // Read when first needed; then the source of the editor's newer text.
    mutable std::optional<NotesFileContent> found_;
    mutable QString text_;
    mutable TextSource source_;
    // A file that could not be read stays untouched until the user changes
    // the note: quitting with it is not a reason to move it aside.
    mutable bool keepUnreadableFile_ = false;
    bool lastWriteFailed_ = false;
};

}  // namespace tolva
