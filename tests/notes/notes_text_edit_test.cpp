#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "notes/notes_content_view.h"
#include "notes/notes_text_edit.h"
#include "notes/notes_text_status.h"

namespace tolva {
namespace {

QString words(qsizetype chars, const QString& between = QStringLiteral(" ")) {
    static const QStringList kWords = {QStringLiteral("alpha"), QStringLiteral("bravo"),
                                       QStringLiteral("café"),  QStringLiteral("delta"),
                                       QStringLiteral("echo"),  QStringLiteral("naïve")};
    QString text;
    for (int i = 0; text.size() < chars; ++i) text += kWords[i % kWords.size()] + between;
    return text.left(chars);
}

// A view with its document, the view going first.
struct HeldView {
    std::unique_ptr<QTextDocument> document;
    std::unique_ptr<NotesContentView> view;

    NotesContentView* operator->() const { return view.get(); }
};

// A view holding `text` whole (its pieces all in).
HeldView viewOf(const QString& text) {
    HeldView held{NotesContentView::makeDocument(), nullptr};
    held.view = std::make_unique<NotesContentView>(*held.document, text, 0.88);
    held->resize(380, 560);
    while (!held->holdsWholeNote()) QCoreApplication::processEvents();
    return held;
}

int longestBlock(const QTextDocument* document) {
    int longest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

// However a note is held in pieces, it comes back out byte for byte: line
// ends of every kind (as they were, not made "\n"), white space at the ends, long runs without a space,
// characters outside the basic plane and combining marks at a piece's end.
TEST(NotesTextEditTest, ANoteComesBackByteForByteWhateverItsParagraphs) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the basic plane
    const QString combining = QStringLiteral("e\u0301");
    const struct {
        const char* name;
        QString text;
        bool pieces;
    } cases[] = {
        {"short", QStringLiteral("Buy milk\nand eggs"), false},
        {"one long line of words", words(300'000), true},
        {"a long line without spaces", QString(3 * NotesTextEdit::kPiece + 17, QLatin1Char('x')), true},
        {"characters outside the basic plane", emoji.repeated(3 * NotesTextEdit::kPiece), true},
        {"combining marks", combining.repeated(2 * NotesTextEdit::kPiece), true},
        {"line ends of every kind", words(9000) + "\r\n" + words(9000) + "\r" + words(20) + "\n\n", true},
        {"spaces at the ends", "  \n" + words(NotesContentView::kFillPiece + 5000) + "  ", true},
        {"lines over several fill pieces", (words(400) + "\n").repeated(1500) + words(600'000, "\t"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = viewOf(c.text);
        const QString& expected = c.text;
        EXPECT_EQ(view->noteText(), expected);
        EXPECT_EQ(view->editor()->noteLength(), expected.size());
        EXPECT_EQ(view->editor()->joinCount() > 0, c.pieces);
        EXPECT_LE(longestBlock(view->textView()->document()), NotesTextEdit::kPiece + 2);
        EXPECT_EQ(view->statusLabel()->text(), NotesTextStatus::text(expected));
    }
}

// Editing across the joins of a long paragraph changes the note just as
// in one paragraph: Return makes a line end of its own, Backspace and
// Delete take the character beyond a join, a paste goes in in pieces, a
// copy holds no join, and undo brings back the note as it was.
TEST(NotesTextEditTest, EditsOverTheJoinsOfAParagraphActOnTheNoteAlone) {
    const QString original = words(5 * NotesTextEdit::kPiece);
    const auto view = viewOf(original);
    view->show();
    NotesTextEdit* editor = view->editor();
    QTextDocument* document = editor->document();
    ASSERT_GE(editor->joinCount(), 4);
    QTextBlock joined = document->begin().next();
    ASSERT_TRUE(NotesTextEdit::joinsPrevious(joined));
    const int join = editor->notePosition(joined.position());
    QString expected = original;

    const auto caretAt = [&](int documentPosition) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(documentPosition);
        editor->setTextCursor(cursor);
    };

    caretAt(joined.position());
    QTest::keyClick(editor, Qt::Key_Backspace);
    expected.remove(join - 1, 1);
    EXPECT_EQ(editor->noteText(), expected) << "the character before the join";

    joined = document->begin().next();
    caretAt(joined.position() - 1);
    QTest::keyClick(editor, Qt::Key_Delete);
    expected.remove(editor->notePosition(editor->textCursor().position()), 1);
    EXPECT_EQ(editor->noteText(), expected) << "the character after the join";

    // Return in the middle of a piece, then at the start of another.
    joined = document->begin().next().next();
    ASSERT_TRUE(NotesTextEdit::joinsPrevious(joined));
    caretAt(joined.position() + 10);
    int at = editor->notePosition(editor->textCursor().position());
    QTest::keyClick(editor, Qt::Key_Return);
    expected.insert(at, u'\n');
    QTest::keyClicks(editor, QStringLiteral("typed"));
    expected.insert(at + 1, QStringLiteral("typed"));
    QTextBlock other = joined.next().next();
    ASSERT_TRUE(NotesTextEdit::joinsPrevious(other));
    caretAt(other.position());
    const int atOther = editor->notePosition(other.position());
    QTest::keyClick(editor, Qt::Key_Return);
    expected.insert(atOther, u'\n');
    EXPECT_EQ(editor->noteText(), expected) << "line ends of their own";
    // The start of the piece before the first of them taken away with its
    // join: the line end stays.
    {
        QTextCursor cut(document);
        cut.setPosition(joined.position() - 5);
        cut.setPosition(joined.position() + 10, QTextCursor::KeepAnchor);
        const int from = editor->notePosition(cut.selectionStart());
        const int to = editor->notePosition(cut.selectionEnd());
        cut.removeSelectedText();
        expected.remove(from, to - from);
        EXPECT_EQ(editor->noteText(), expected) << "a line end kept";
    }

    // A long paste in the middle, then a copy across joins.
    const QString pasted = words(3 * NotesTextEdit::kPiece, QStringLiteral("-"));
    QGuiApplication::clipboard()->setText(pasted);
    caretAt(document->begin().next().position() + 100);
    at = editor->notePosition(editor->textCursor().position());
    editor->paste();
    expected.insert(at, pasted);
    EXPECT_EQ(editor->noteText(), expected);
    EXPECT_LE(longestBlock(document), 2 * NotesTextEdit::kPiece + 2);

    editor->selectAll();
    editor->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    {
        QTextCursor part(document);
        part.setPosition(editor->documentPosition(NotesTextEdit::kPiece / 2));
        part.setPosition(editor->documentPosition(3 * NotesTextEdit::kPiece), QTextCursor::KeepAnchor);
        editor->setTextCursor(part);
        editor->copy();
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  expected.mid(NotesTextEdit::kPiece / 2, 5 * NotesTextEdit::kPiece / 2));
    }
    caretAt(0);

    // Every step undone: the note as it opened.
    while (document->isUndoAvailable()) editor->undo();
    EXPECT_EQ(editor->noteText(), original);
    while (document->isRedoAvailable()) editor->redo();
    EXPECT_EQ(editor->noteText(), expected);
    QGuiApplication::clipboard()->clear();
}

// Deleting a stretch across paragraphs and joins leaves the rest of the
// note as it was, the paragraphs around it apart.
TEST(NotesTextEditTest, ADeletionAcrossJoinsAndParagraphsKeepsTheRestApart) {
    const QString note = QStringLiteral("first line\n") + words(3 * NotesTextEdit::kPiece) +
                         QStringLiteral("\nlast line\n") + words(3 * NotesTextEdit::kPiece);
    const struct {
        const char* name;
        int from, to;  // in the note
    } cases[] = {
        {"within a paragraph across a join", 20, NotesTextEdit::kPiece + 30},
        {"from a line into a piece", 5, NotesTextEdit::kPiece + 30},
        {"from a piece into the next paragraph", 2 * NotesTextEdit::kPiece, 3 * NotesTextEdit::kPiece + 16},
        {"a join's neighbours only", NotesTextEdit::kPiece - 3, NotesTextEdit::kPiece + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = viewOf(note);
        NotesTextEdit* editor = view->editor();
        QTextCursor cursor(editor->document());
        cursor.setPosition(editor->documentPosition(c.from));
        cursor.setPosition(editor->documentPosition(c.to), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        EXPECT_EQ(editor->noteText(), QString(note).remove(c.from, c.to - c.from));
        editor->undo();
        EXPECT_EQ(editor->noteText(), note);
    }
}

// The caret's place in the note maps to the document and back across joins.
TEST(NotesTextEditTest, NotePositionsMapToTheDocumentAndBack) {
    const QString note = words(4 * NotesTextEdit::kPiece);
    const auto view = viewOf(note);
    const NotesTextEdit* editor = view->editor();
    for (int position : {0, 1, NotesTextEdit::kPiece - 1, NotesTextEdit::kPiece,
                         2 * NotesTextEdit::kPiece + 3, int(note.size())}) {
        SCOPED_TRACE(position);
        const int inDocument = editor->documentPosition(position);
        EXPECT_EQ(editor->notePosition(inDocument), position);
        QTextCursor cursor(editor->document());
        cursor.setPosition(inDocument);
        cursor.setPosition(editor->documentPosition(note.size()), QTextCursor::KeepAnchor);
        EXPECT_EQ(cursor.selectedText().remove(QChar::ParagraphSeparator), note.mid(position));
    }
}

}  // namespace
}  // namespace tolva
