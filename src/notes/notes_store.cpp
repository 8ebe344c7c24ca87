#include "notes/notes_store.h"

#include "support/log.h"

namespace tolva {

NotesStore::NotesStore(NotesFileStore fileStore, IScheduler& scheduler)
    : fileStore_(std::move(fileStore)), saveTask_(scheduler) {
    const NotesFileContent content = fileStore_.read();
    text_ = content.text;
    keepUnreadableFile_ = content.state == NotesFileState::Unreadable;
}

void NotesStore::update(const QString& text) {
    if (text.normalized(QString::NormalizationForm_D) == text_.normalized(QString::NormalizationForm_D))
        return;
    text_ = text;
    keepUnreadableFile_ = false;
    emit textChanged(text_);
    saveTask_.start(kSaveDelay, [this] { write(); });
}

void NotesStore::flush() {
    saveTask_.cancel();
    write();
}

void NotesStore::clear() {
    saveTask_.cancel();
    keepUnreadableFile_ = false;
    text_.clear();
    emit textChanged(text_);
    if (const auto error = fileStore_.remove())
        qCCritical(Log::app, "Could not remove the notes file: %s", qUtf8Printable(error->message()));
    if (onChange) onChange(QString());
}

void NotesStore::write() {
    if (keepUnreadableFile_) return;
    const auto error = text_.isEmpty() ? fileStore_.remove() : fileStore_.save(text_);
    if (!error) {
        if (lastWriteFailed_) qCInfo(Log::app, "The notes are saved again");
        lastWriteFailed_ = false;
        return;
    }
    qCCritical(Log::app, "Could not save notes: %s", qUtf8Printable(error->message()));
    saveTask_.start(kRetryDelay, [this] { write(); });
    const bool first = !lastWriteFailed_;
    lastWriteFailed_ = true;
    if (first && onWriteFailed) onWriteFailed(error->message());
}

}  // namespace tolva
