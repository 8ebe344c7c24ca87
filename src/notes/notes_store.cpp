/*
 * Keeps the note in memory and brings the file in line with it after a delay. load() reads the
 * file once, before text() answers or an edit is accepted, so a later read cannot overwrite newer
 * text. edited() stores only a callback, which takeEdits() uses up when text() or write() needs
 * the note; update() and clear() drop it, since they set the text themselves. Both edit paths end
 * in scheduleSave(), whose task runs write().
 */
#include "notes/notes_store.h"

#include <algorithm>

#include "support/log.h"

namespace tolva {

NotesStore::NotesStore(NotesFileStore fileStore, IScheduler& scheduler)
    : fileStore_(std::move(fileStore)), scheduler_(scheduler), saveTask_(scheduler) {}

void NotesStore::load() const {
    if (found_) return;
    found_ = fileStore_.read();
    text_ = found_->text;
    found_->text.clear();
    keepUnreadableFile_ = found_->state == NotesFileState::Unreadable;
    if (found_->tooLarge)
        qCWarning(
            Log::app, "The notes file is %lld bytes, over the %lld the notepad reads; it is left as it is",
            static_cast<long long>(found_->bytes), static_cast<long long>(NotesFileStore::kMaximumBytes));
    else if (keepUnreadableFile_)
        qCWarning(Log::app, "The notes file could not be read as UTF-8 text; it is left as it is");
}

const QString& NotesStore::text() const {
    load();
    takeEdits();
    return text_;
}

const NotesFileContent& NotesStore::found() const {
    load();
    return *found_;
}

void NotesStore::takeEdits() const {
    if (!source_) return;
    // Emptied before the call, so each source is asked once; if it gives nothing, the last text
    // taken stays.
    const TextSource source = std::exchange(source_, {});
    if (std::optional<QString> latest = source()) text_ = std::move(*latest);
}

void NotesStore::update(const QString& text) {
    load();
    source_ = {};
    if (text.size() == text_.size() && text == text_) return;
    if (text.normalized(QString::NormalizationForm_D) == text_.normalized(QString::NormalizationForm_D))
        return;
    text_ = text;
    keepUnreadableFile_ = false;
    emit textChanged();
    scheduleSave();
}

void NotesStore::edited(TextSource source) {
    load();
    source_ = std::move(source);
    keepUnreadableFile_ = false;
    emit textChanged();
    scheduleSave();
}

void NotesStore::scheduleSave() {
    const double now = scheduler_.now();
    if (!unsavedSince_) unsavedSince_ = now;
    // With the first unsaved edit at 10.0, an edit at 10.5 waits the full 0.35 s, one at 11.8 only
    // 0.2 s, and one past 12.0 none.
    const double delay = std::clamp(*unsavedSince_ + kLongestSaveWait - now, 0.0, kSaveDelay);
    if (!saveTask_.isPending()) qCDebug(Log::app, "Notes edited: saved in %.2f s", delay);
    saveTask_.start(delay, [this] { write(); });
}

void NotesStore::flush() {
    saveTask_.cancel();
    // Never read, never changed: the file is as it was.
    if (!found_) return;
    write();
}

void NotesStore::clear() {
    load();
    // Cancelled before the file is removed, or the pending write() could still run for the old
    // note.
    saveTask_.cancel();
    unsavedSince_.reset();
    source_ = {};
    keepUnreadableFile_ = false;
    text_.clear();
    emit textChanged();
    if (const auto error = fileStore_.remove())
        qCCritical(Log::app, "Could not remove the notes file: %s", qUtf8Printable(error->message()));
    if (onChange) onChange(QString());
}

void NotesStore::write() {
    unsavedSince_.reset();
    takeEdits();
    if (keepUnreadableFile_) return;
    const auto error = text_.isEmpty() ? fileStore_.remove() : fileStore_.save(text_);
    if (!error) {
        if (lastWriteFailed_) qCInfo(Log::app, "The notes are saved again");
        lastWriteFailed_ = false;
        return;
    }
    qCCritical(Log::app, "Could not save notes: %s", qUtf8Printable(error->message()));
    saveTask_.start(kRetryDelay, [this] { write(); });
    // Read before the flag is set, so retries that fail again stay quiet until a write succeeds.
    const bool first = !lastWriteFailed_;
    lastWriteFailed_ = true;
    if (first && onWriteFailed) onWriteFailed(error->message());
}

}  // namespace tolva
