#include "notes/notes_text_edit.h"

#include <algorithm>
#include <cstring>

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace tolva {

namespace {

// The block format property that marks a piece joined to the block before;
// its value is a number no other join of the document has, so that a
// format the document copies into a new paragraph (its own splits copy the
// block's format) can be told from the join it came from.
constexpr int kJoinProperty = QTextFormat::UserProperty + 0x4e4a;

qint64 joinOf(const QTextBlock& block) { return block.blockFormat().property(kJoinProperty).toLongLong(); }

// The characters the document ends a paragraph at ("\r\n" counts once).
bool endsParagraph(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
           c == QChar(0xfdd1);
}

// Where a piece of `text` starting at `from` ends when it may hold at most
// `room` characters: after the last white space in its second half, else at
// the last grapheme boundary, never inside a surrogate pair.
qsizetype pieceEnd(QStringView text, qsizetype from, qsizetype room) {
    const qsizetype limit = from + room;
    for (qsizetype i = limit; i > from + room / 2; --i) {
        if (text.at(i - 1).isSpace()) return i;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.mid(from, room + 1).toString());
    graphemes.setPosition(int(room));
    const qsizetype boundary = graphemes.isAtBoundary() ? room : graphemes.toPreviousBoundary();
    if (boundary > 0) return from + boundary;
    return text.at(limit - 1).isHighSurrogate() ? limit + 1 : limit;
}

}  // namespace

NotesTextEdit::NotesTextEdit(QWidget* parent) : SafePasteTextEdit(parent) {}

bool NotesTextEdit::joinsPrevious(const QTextBlock& block) {
    const QTextBlock previous = block.previous();
    // Paragraphs share one format; every join has one of its own.
    if (!previous.isValid() || previous.blockFormatIndex() == block.blockFormatIndex()) return false;
    const qint64 join = joinOf(block);
    return join != 0 && joinOf(previous) != join;
}

bool NotesTextEdit::joinsAfter(const QTextBlock& previous, const QTextBlock& block) {
    // Paragraphs share one format: most blocks are told apart from a join
    // without a look at their properties.
    if (previous.blockFormatIndex() == block.blockFormatIndex()) return false;
    const qint64 join = joinOf(block);
    return join != 0 && joinOf(previous) != join;
}

int NotesTextEdit::joinCount() const {
    int joins = 0;
    QTextBlock previous = document()->begin();
    for (QTextBlock block = previous.next(); block.isValid(); previous = block, block = block.next())
        joins += joinsAfter(previous, block) ? 1 : 0;
    return joins;
}

QString NotesTextEdit::noteText() const { return noteTextBetween(0, document()->characterCount() - 1); }

qsizetype NotesTextEdit::noteLength() const { return document()->characterCount() - 1 - joinCount(); }

QString NotesTextEdit::noteTextBetween(int from, int to) const {
    const QTextDocument* doc = document();
    // The document's own plain text, one character for one, so that line
    // ends and spaces come out as they always have; the joins are then
    // taken out in place (a note of megabytes is copied once, not twice).
    const int length = doc->characterCount() - 1;
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    QString text;
    if (from == 0 && to == length) {
        text = doc->toPlainText();
    } else {
        // Only the stretch asked for (a selection in a long note), with the
        // characters the whole text would have there.
        QTextCursor stretch(const_cast<QTextDocument*>(doc));
        stretch.setPosition(from);
        stretch.setPosition(to, QTextCursor::KeepAnchor);
        text = stretch.selectedText();
        for (QChar& c : text) {
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xfdd0) ||
                c == QChar(0xfdd1))
                c = u'\n';
            else if (c == QChar::Nbsp)
                c = u' ';
        }
    }
    QChar* chars = nullptr;
    qsizetype kept = 0, read = 0;  // in `text`
    // Positions follow from the lengths: a block's own position is a search
    // of the document, a million of them the cost of a save.
    QTextBlock previous = doc->findBlock(from);
    int at = previous.position() + previous.length();
    for (QTextBlock block = previous.next(); block.isValid() && at <= to; previous = block, block = block.next()) {
        const int position = at;
        at += block.length();
        if (!joinsAfter(previous, block)) continue;
        if (!chars) chars = text.data();
        const qsizetype join = position - 1 - from;
        std::memmove(chars + kept, chars + read, (join - read) * sizeof(QChar));
        kept += join - read;
        read = join + 1;
    }
    if (!chars) return text;
    std::memmove(chars + kept, chars + read, (text.size() - read) * sizeof(QChar));
    text.truncate(kept + (text.size() - read));
    return text;
}

int NotesTextEdit::notePosition(int documentPosition) const {
    int joins = 0;
    QTextBlock previous = document()->begin();
    int at = previous.length();
    for (QTextBlock block = previous.next(); block.isValid() && at <= documentPosition;
         previous = block, block = block.next()) {
        at += block.length();
        joins += joinsAfter(previous, block) ? 1 : 0;
    }
    return documentPosition - joins;
}

int NotesTextEdit::documentPosition(int notePosition) const {
    int joins = 0;
    QTextBlock previous = document()->begin();
    int at = previous.length();
    for (QTextBlock block = previous.next(); block.isValid(); previous = block, block = block.next()) {
        const int position = at;
        at += block.length();
        if (!joinsAfter(previous, block)) continue;
        // The join ends the piece before; a note position there is the start of the next piece.
        if (position - 1 - joins > notePosition) break;
        ++joins;
    }
    return std::clamp(notePosition + joins, 0, document()->characterCount() - 1);
}

QTextBlockFormat NotesTextEdit::joinFormat() {
    QTextBlockFormat format;
    format.setProperty(kJoinProperty, nextJoin_++);
    return format;
}

QTextBlockFormat NotesTextEdit::paragraphFormat(const QTextCursor& cursor) {
    QTextBlockFormat format = cursor.blockFormat();
    format.clearProperty(kJoinProperty);
    return format;
}

void NotesTextEdit::insertNoteText(QTextCursor& cursor, QStringView text) {
    cursor.beginEditBlock();
    if (cursor.hasSelection()) cursor.removeSelectedText();
    const QTextBlockFormat paragraph = paragraphFormat(cursor);
    qsizetype used = cursor.positionInBlock();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !endsParagraph(text.at(end))) ++end;
        // The run [at, end) goes in in pieces; a piece begun before it (the
        // block the cursor is in) takes at least a quarter of a piece more.
        while (end - at > kPiece - used) {
            const qsizetype room = std::max<qsizetype>(kPiece - used, kPiece / 4);
            if (end - at <= room) break;
            const qsizetype cut = pieceEnd(text, at, room);
            cursor.insertText(text.mid(at, cut - at).toString());
            cursor.insertBlock(joinFormat());
            used = 0;
            at = cut;
        }
        if (end > at) cursor.insertText(text.mid(at, end - at).toString());
        used += end - at;
        if (end == text.size()) break;
        cursor.insertBlock(paragraph);
        used = 0;
        at = end + (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1);
    }
    cursor.endEditBlock();
}

void NotesTextEdit::insertPasted(QTextCursor& at, const QString& text) { insertNoteText(at, text); }

QMimeData* NotesTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    bool joined = false;
    for (QTextBlock block = first.next(); block.isValid() && !joined; block = block.next()) {
        joined = joinsPrevious(block);
        if (block == last) break;
    }
    if (!joined) return SafePasteTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(noteTextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void NotesTextEdit::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        SafePasteTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool atJoinAfter = cursor.atBlockStart() && joinsPrevious(block);
    const bool atJoinBefore = cursor.atBlockEnd() && block.next().isValid() && joinsPrevious(block.next());
    if (event == QKeySequence::InsertParagraphSeparator) {
        // The document's own split would copy a join's mark into the new
        // paragraph.
        cursor.insertBlock(paragraphFormat(cursor));
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    // Over a join, the caret's keys act on the character beyond it.
    const bool alone = !cursor.hasSelection();
    const bool plainBackspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier;
    const bool extend = event == QKeySequence::SelectPreviousChar || event == QKeySequence::SelectNextChar;
    int step = 0;
    if (atJoinAfter && ((alone && (plainBackspace || event == QKeySequence::MoveToPreviousChar)) ||
                        event == QKeySequence::SelectPreviousChar))
        step = -1;
    else if (atJoinBefore &&
             ((alone && (event == QKeySequence::Delete || event == QKeySequence::MoveToNextChar)) ||
              event == QKeySequence::SelectNextChar))
        step = 1;
    if (step != 0) {
        cursor.setPosition(cursor.position() + step,
                           extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
    }
    SafePasteTextEdit::keyPressEvent(event);
}

}  // namespace tolva
