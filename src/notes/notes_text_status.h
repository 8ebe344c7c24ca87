#pragma once

#include <QString>

namespace tolva {

// The notepad's word count under the note.
class NotesTextStatus {
public:
    NotesTextStatus() = delete;

    // Pieces between white space of every kind (spaces, tabs, every line
    // break), empty pieces dropped.
    static int wordCount(const QString& text);
    // "1 word", "<n> words", or "Empty note" when there is no word.
    static QString text(const QString& note);
    // The same for a note of `words` words.
    static QString forCount(qint64 words);
};

}  // namespace tolva
