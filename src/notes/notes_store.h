#pragma once

#include <QObject>
#include <QString>

#include "core/notes_file_store.h"
#include "platform/scheduler.h"

namespace tolva {

// The floating notepad's one note. Edits are written 0.35 s after the last
// one; hiding the notepad and quitting write at once. An empty note is the
// absence of the file, never an empty file.
class NotesStore final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSaveDelay = 0.35;
    // While writing fails, it is tried again this often (and after every edit).
    static constexpr double kRetryDelay = 10;

    NotesStore(NotesFileStore fileStore, IScheduler& scheduler);

    const QString& text() const { return text_; }
    const NotesFileStore& fileStore() const { return fileStore_; }
    bool hasPendingSave() const { return saveTask_.isPending(); }
    bool isWriteFailing() const { return lastWriteFailed_; }

    // The editor's whole text after an edit. The same text (canonically
    // equivalent Unicode counts as the same) changes nothing.
    void update(const QString& text);
    // Cancels a pending save and writes the current text now.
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
    void textChanged(const QString& text);

private:
    void write();

    NotesFileStore fileStore_;
    ScheduledTask saveTask_;
    QString text_;
    // A file that could not be read stays untouched until the user changes
    // the note: quitting with it is not a reason to move it aside.
    bool keepUnreadableFile_ = false;
    bool lastWriteFailed_ = false;
};

}  // namespace tolva
