#include "notes/notes_text_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// The block format property that holds the line end before a paragraph,
// as the note had it ("\r\n", "\r", ...); none for "\n". Kept with the
// paragraph, so a save writes every line end the user did not touch as it
// was read (the document itself knows only paragraphs).
constexpr int kLineEndProperty = QTextFormat::UserProperty + 0x4e4c;

QString lineEndOf(const QTextBlock& block) {
    const QString kept = block.blockFormat().property(kLineEndProperty).toString();
    return kept.isEmpty() ? QStringLiteral("\n") : kept;
}

QTextBlockFormat withLineEnd(QTextBlockFormat format, QStringView lineEnd) {
    if (lineEnd == u"\n")
        format.clearProperty(kLineEndProperty);
    else
        format.setProperty(kLineEndProperty, lineEnd.toString());
    return format;
}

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

qsizetype NotesTextEdit::noteLength() const { return notePosition(document()->characterCount() - 1); }

QString NotesTextEdit::noteTextBetween(int from, int to) const {
    const QTextDocument* doc = document();
    // The document's raw text, one character for one (no-break spaces and
    // line separators as they are; each paragraph's end a paragraph
    // separator), then each paragraph's end written as the note had it and
    // the joins taken out.
    const int length = doc->characterCount() - 1;
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    QString text;
    if (from == 0 && to == length) {
        text = doc->toRawText();
    } else {
        // Only the stretch asked for (a selection in a long note).
        QTextCursor stretch(const_cast<QTextDocument*>(doc));
        stretch.setPosition(from);
        stretch.setPosition(to, QTextCursor::KeepAnchor);
        text = stretch.selectedText();
    }
    // Most ends are "\n", put in place at once; the others (a join, "\r\n")
    // are noted and written as the text is put together again.
    struct Edit {
        qsizetype at;  // in `text`
        QString with;  // what stands for the separator there
    };
    std::vector<Edit> edits;
    qsizetype grows = 0;
    LineEnds ends;
    // Positions follow from the lengths: a block's own position is a search
    // of the document, a million of them the cost of a save.
    QTextBlock previous = doc->findBlock(from);
    int at = previous.position() + previous.length();
    for (QTextBlock block = previous.next(); block.isValid() && at <= to;
         previous = block, block = block.next()) {
        const qsizetype separator = at - 1 - from;
        at += block.length();
        const QStringView end = ends.before(previous, block);
        if (end == u"\n") {
            text[separator] = u'\n';
            continue;
        }
        if (end.size() == 1) {
            text[separator] = end.at(0);
            continue;
        }
        edits.push_back({separator, end.toString()});
        grows += end.size() - 1;
    }
    if (edits.empty()) return text;
    QString note;
    note.reserve(text.size() + grows);
    qsizetype read = 0;
    for (const Edit& edit : edits) {
        note.append(QStringView(text).mid(read, edit.at - read));
        note.append(edit.with);
        read = edit.at + 1;
    }
    note.append(QStringView(text).mid(read));
    return note;
}

QStringView NotesTextEdit::LineEnds::before(const QTextBlock& previous, const QTextBlock& block) {
    // Paragraphs of one line end share one format: the answer for a format
    // holds for every block of it that follows a block of the same.
    const int format = block.blockFormatIndex();
    if (format == previous.blockFormatIndex() && format == format_) return end_;
    format_ = format == previous.blockFormatIndex() ? format : -1;
    end_ = joinsAfter(previous, block) ? QString() : lineEndOf(block);
    return end_;
}

int NotesTextEdit::notePosition(int documentPosition) const {
    // Each join is a character of the document the note does not have, each
    // "\r\n" a character more in the note.
    int extra = 0;
    LineEnds ends;
    QTextBlock previous = document()->begin();
    int at = previous.length();
    for (QTextBlock block = previous.next(); block.isValid() && at <= documentPosition;
         previous = block, block = block.next()) {
        at += block.length();
        extra += int(ends.before(previous, block).size()) - 1;
    }
    return documentPosition + extra;
}

int NotesTextEdit::documentPosition(int notePosition) const {
    int extra = 0;
    LineEnds ends;
    QTextBlock previous = document()->begin();
    int at = previous.length();
    for (QTextBlock block = previous.next(); block.isValid(); previous = block, block = block.next()) {
        const int separator = at - 1;
        at += block.length();
        const int width = int(ends.before(previous, block).size());
        if (width == 1) continue;
        const int noteSeparator = separator + extra;
        if (width == 0) {
            // The join ends the piece before; a note position there is the start of the next piece.
            if (noteSeparator > notePosition) break;
        } else {
            if (notePosition <= noteSeparator) break;
            // Inside a line end of two characters: after it.
            if (notePosition < noteSeparator + width) return separator + 1;
        }
        extra += width - 1;
    }
    return std::clamp(notePosition - extra, 0, document()->characterCount() - 1);
}

QTextBlockFormat NotesTextEdit::joinFormat() {
    QTextBlockFormat format;
    format.setProperty(kJoinProperty, nextJoin_++);
    return format;
}

QTextBlockFormat NotesTextEdit::paragraphFormat(const QTextCursor& cursor) {
    QTextBlockFormat format = cursor.blockFormat();
    format.clearProperty(kJoinProperty);
    // A new line end is written as those around it: the one before the
    // paragraph, else (the first line) the one after it.
    QTextBlock first = cursor.block();
    while (joinsPrevious(first)) first = first.previous();
    QTextBlock next = cursor.block().next();
    while (next.isValid() && joinsPrevious(next)) next = next.next();
    const QTextBlock beside = first.previous().isValid() ? first : next;
    return withLineEnd(format, beside.isValid() ? lineEndOf(beside) : QStringLiteral("\n"));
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
        const qsizetype width =
            text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1;
        cursor.insertBlock(withLineEnd(paragraph, text.mid(end, width)));
        used = 0;
        at = end + width;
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
    // Shift+Return too: a note is plain text, whose lines have one kind of end.
    if (event == QKeySequence::InsertParagraphSeparator || event == QKeySequence::InsertLineSeparator) {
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
