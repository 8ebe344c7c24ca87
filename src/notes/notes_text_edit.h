#pragma once

#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>

#include "support/safe_paste_text_edit.h"

namespace tolva {

// The notepad's editor. The text view lays out a paragraph whole, again at
// every change of it and at every blink of the caret in it: a paragraph of
// megabytes would hold the program for seconds each time. Here a paragraph
// longer than `kPiece` characters is held as several blocks of the view's
// document, each after the first marked as joined to the one before (a
// property of its block format, which the document's undo keeps with it),
// so that every cost follows a piece, not the paragraph. The note itself
// never holds a join: `noteText()` is the document's plain text without
// them, byte for byte what was typed, and copying, the caret's keys and the
// note's positions step over them as if they were not there. A piece ends
// after a white space where it can, so that its end reads as a line's end.
class NotesTextEdit final : public SafePasteTextEdit {
public:
    static constexpr int kPiece = 4096;

    explicit NotesTextEdit(QWidget* parent = nullptr);

    // The note as typed: the document's plain text without the joins.
    QString noteText() const;
    // The note's length in characters.
    qsizetype noteLength() const;
    // Puts `text` at `cursor` (replacing its selection) as one step of the
    // undo history, its long paragraphs in pieces; line ends are taken as
    // the document takes them.
    void insertNoteText(QTextCursor& cursor, QStringView text);
    // Positions in the note and in the document.
    int notePosition(int documentPosition) const;
    int documentPosition(int notePosition) const;

    // Whether `block` is a piece of the paragraph before it.
    static bool joinsPrevious(const QTextBlock& block);
    // The same, given the block before it.
    static bool joinsAfter(const QTextBlock& previous, const QTextBlock& block);
    // How many joins lie in the document.
    int joinCount() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertPasted(QTextCursor& at, const QString& text) override;

private:
    // The line ends before blocks, read along the document.
    class LineEnds {
    public:
        // Nothing for a join, else the line end as the note has it.
        QStringView before(const QTextBlock& previous, const QTextBlock& block);

    private:
        int format_ = -1;
        QString end_;
    };

    // The text between two document positions, joins taken out.
    QString noteTextBetween(int from, int to) const;
    QTextBlockFormat joinFormat();
    static QTextBlockFormat paragraphFormat(const QTextCursor& cursor);

    // One count for every editor: a document outlives its editor (with its
    // undo history) and goes into the next, whose joins must not take the
    // numbers of those already in it.
    static inline qint64 nextJoin_ = 1;
};

}  // namespace tolva
