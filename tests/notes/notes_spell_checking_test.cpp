#include "notes/notes_spell_checking.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/fake/fake_spell_checker.h"

namespace tolva {
namespace {

// The words of a paragraph drawn with the misspelling underline.
QStringList underlinedIn(const QTextBlock& block) {
    QStringList words;
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            words.append(block.text().mid(range.start, range.length));
    }
    return words;
}

class NotesSpellCheckingTest : public testing::Test {
protected:
    NotesSpellCheckingTest() {
        auto fake = std::make_unique<FakeSpellChecker>();
        checker = fake.get();
        checker->words = {"The",   "note", "has", "a",    "mistake", "in",     "it",
                          "don't", "see",  "at",  "Mail", "or",      "another"};
        checker->guesses.insert("mistke", {"mistake", "mistook"});
        view.resize(600, 200);
        view.show();
        spelling = new NotesSpellChecking(&view, std::move(fake));
    }

    // Lets the checking that edits and scrolls asked for run.
    void settle() {
        while (spelling && spelling->isChecking()) QCoreApplication::processEvents();
    }
    // The words of the first paragraph drawn with the misspelling underline,
    // once the checking has run.
    QStringList underlined(QPlainTextEdit&) {
        settle();
        return underlinedIn(view.document()->firstBlock());
    }

    // A point inside the first occurrence of `word`, in viewport coordinates.
    QPoint pointOn(const QString& word) {
        QTextCursor at(view.document());
        at.setPosition(view.toPlainText().indexOf(word) + 1);
        return view.cursorRect(at).center();
    }

    QPlainTextEdit view;
    FakeSpellChecker* checker = nullptr;
    QPointer<NotesSpellChecking> spelling;
};

TEST_F(NotesSpellCheckingTest, UnderlinesOnlyTheWordsTheDictionaryDoesNotKnow) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"The note has a mistke in it", {"mistke"}},
        {"The nte has a mistke", {"nte", "mistke"}},
        // Digits, single letters, links, addresses and paths are not words.
        {"abc123 x see https://exmple.com/pth at www.exmple.org", {}},
        {"Mail someone@exmple.org or ~/Dcuments/notse.txt", {}},
        {"don't see it", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view.setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(underlined(view), c.expected);
    }
}

TEST_F(NotesSpellCheckingTest, TypingUnderlinesAsTheUserGoesAndChecksEachWordOnce) {
    view.setPlainText(QStringLiteral("The note"));
    EXPECT_TRUE(underlined(view).isEmpty());
    view.moveCursor(QTextCursor::End);
    view.insertPlainText(QStringLiteral(" has a mistke"));
    EXPECT_EQ(underlined(view), QStringList{QStringLiteral("mistke")});
    const int checks = checker->checks;
    view.insertPlainText(QStringLiteral(" mistke note"));
    EXPECT_EQ(underlined(view), (QStringList{QStringLiteral("mistke"), QStringLiteral("mistke")}));
    EXPECT_EQ(checker->checks, checks) << "words already checked are remembered";
}

TEST_F(NotesSpellCheckingTest, TheMenuOverAMisspelledWordOffersItsSuggestionsAndTheDictionary) {
    view.setPlainText(QStringLiteral("The note has a mistke in it"));
    QMenu menu;
    menu.addAction(QStringLiteral("Paste"));
    spelling->addSpellingActions(&menu, pointOn(QStringLiteral("mistke")));
    QStringList titles;
    for (QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(titles, (QStringList{"mistake", "mistook", "Add to Dictionary", "—", "Paste"}));

    // A suggestion replaces the word in one step of the undo.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("The note has a mistake in it"));
    EXPECT_TRUE(underlined(view).isEmpty());
    view.undo();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("The note has a mistke in it"));

    // Over a word the dictionary knows, the menu stays as it was.
    QMenu plain;
    spelling->addSpellingActions(&plain, pointOn(QStringLiteral("note")));
    EXPECT_TRUE(plain.actions().isEmpty());
}

TEST_F(NotesSpellCheckingTest, AWordAddedToTheDictionaryIsNoLongerUnderlinedAnywhere) {
    view.setPlainText(QStringLiteral("Tarnwickish note\nanother Tarnwickish note"));
    QMenu menu;
    spelling->addSpellingActions(&menu, pointOn(QStringLiteral("Tarnwickish")));
    ASSERT_GE(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("No Guesses Found"));
    EXPECT_FALSE(menu.actions().at(0)->isEnabled());
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("Add to Dictionary"));
    settle();
    EXPECT_EQ(underlinedIn(view.document()->lastBlock()), QStringList{QStringLiteral("Tarnwickish")});
    menu.actions().at(1)->trigger();
    EXPECT_TRUE(checker->words.contains(QStringLiteral("Tarnwickish")));
    EXPECT_TRUE(underlined(view).isEmpty());
    const QTextBlock second = view.document()->lastBlock();
    for (const QTextLayout::FormatRange& range : second.layout()->formats())
        EXPECT_NE(range.format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
}

// A long note is checked where the user looks: opening it asks the
// dictionary about the paragraphs in sight only, scrolling to its end checks
// the end, and the start is not asked about again.
TEST_F(NotesSpellCheckingTest, OnlyTheParagraphsInSightAreChecked) {
    QString note;
    for (int i = 0; i < 5000; ++i) note += QStringLiteral("The note has a mistke in it\n");
    note += QStringLiteral("The lsat note");
    view.setPlainText(note);
    settle();
    EXPECT_EQ(underlinedIn(view.document()->firstBlock()), QStringList{QStringLiteral("mistke")});
    EXPECT_LT(spelling->paragraphsChecked(), 50) << "only what the view shows";
    EXPECT_TRUE(underlinedIn(view.document()->lastBlock()).isEmpty()) << "not in sight yet";
    const int checked = spelling->paragraphsChecked();

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(underlinedIn(view.document()->lastBlock()), QStringList{QStringLiteral("lsat")});
    EXPECT_LT(spelling->paragraphsChecked() - checked, 50);
    EXPECT_EQ(checker->checks, 7) << "each word asked about once";

    // An edit far down is checked where it is; the start keeps its underline.
    view.moveCursor(QTextCursor::End);
    view.insertPlainText(QStringLiteral(" wrod"));
    settle();
    EXPECT_EQ(underlinedIn(view.document()->lastBlock()), (QStringList{"lsat", "wrod"}));
    EXPECT_EQ(underlinedIn(view.document()->firstBlock()), QStringList{QStringLiteral("mistke")});
}

// A single paragraph of a note without line breaks is checked in the
// stretch in sight: a misspelling far past it is not asked about until the
// view gets there, and typing before it moves its underline along.
TEST_F(NotesSpellCheckingTest, AVeryLongParagraphIsCheckedWhereItIsSeen) {
    QString note = QStringLiteral("mistke ");
    while (note.size() < 200000) note += QStringLiteral("The note has a mistake in it ");
    note += QStringLiteral("farr");
    view.setPlainText(note);
    settle();
    EXPECT_EQ(underlinedIn(view.document()->firstBlock()), QStringList{QStringLiteral("mistke")});
    EXPECT_EQ(checker->checks, 7) << "the words in sight, each once";

    view.moveCursor(QTextCursor::End);
    view.ensureCursorVisible();
    settle();
    EXPECT_EQ(underlinedIn(view.document()->firstBlock()), QStringList{QStringLiteral("farr")});
    EXPECT_EQ(checker->checks, 8);

    QTextCursor start(view.document());
    start.insertText(QStringLiteral("A "));
    EXPECT_EQ(underlinedIn(view.document()->firstBlock()), QStringList{QStringLiteral("farr")})
        << "the underline moves with its word at once";
    settle();
    EXPECT_EQ(underlinedIn(view.document()->firstBlock()), QStringList{QStringLiteral("farr")});
}

// Let go (the dictionary goes while the notepad stays hidden), it takes its
// underlines with it; with the view it goes quietly.
TEST_F(NotesSpellCheckingTest, GoingTakesTheUnderlinesAlong) {
    view.setPlainText(QStringLiteral("The nte has a mistke"));
    ASSERT_EQ(underlined(view), (QStringList{"nte", "mistke"}));
    delete spelling.data();
    EXPECT_TRUE(underlinedIn(view.document()->firstBlock()).isEmpty());

    auto* another = new QPlainTextEdit;
    another->setPlainText(QStringLiteral("The nte"));
    another->show();
    QPointer<NotesSpellChecking> withView =
        new NotesSpellChecking(another, std::make_unique<FakeSpellChecker>());
    while (withView->isChecking()) QCoreApplication::processEvents();
    delete another;
    EXPECT_TRUE(withView.isNull());
}

}  // namespace
}  // namespace tolva
