#include "notes/notes_text_status.h"

namespace tolva {

int NotesTextStatus::wordCount(const QString& text) {
    int count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        // A surrogate half is never white space, so a character outside the
        // basic plane counts as part of its word.
        const bool space = c.isSpace();
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

QString NotesTextStatus::text(const QString& note) { return forCount(wordCount(note)); }

QString NotesTextStatus::forCount(qint64 n) {
    if (n == 0) return QStringLiteral("Empty note");
    return QString::number(n) + (n == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
}

}  // namespace tolva
