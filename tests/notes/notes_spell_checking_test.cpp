#include "notes/notes_spell_checking.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/fake/fake_spell_checker.h"

namespace tolva {
namespace {

// The words of the view's first paragraph drawn with the misspelling underline.
QStringList underlined(QPlainTextEdit& view) {
    QStringList words;
    const QTextBlock block = view.document()->firstBlock();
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
        checker->words = {"The", "note", "has", "a", "mistake", "in", "it", "don't", "see", "at", "Mail", "or", "another"};
        checker->guesses.insert("mistke", {"mistake", "mistook"});
        view.resize(600, 200);
        spelling = new NotesSpellChecking(&view, std::move(fake));
    }

    // A point inside the first occurrence of `word`, in viewport coordinates.
    QPoint pointOn(const QString& word) {
        QTextCursor at(view.document());
        at.setPosition(view.toPlainText().indexOf(word) + 1);
        return view.cursorRect(at).center();
    }

    QPlainTextEdit view;
    FakeSpellChecker* checker = nullptr;
    NotesSpellChecking* spelling = nullptr;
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
    for (QAction* action : menu.actions()) titles.append(action->isSeparator() ? QStringLiteral("—") : action->text());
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
    menu.actions().at(1)->trigger();
    EXPECT_TRUE(checker->words.contains(QStringLiteral("Tarnwickish")));
    EXPECT_TRUE(underlined(view).isEmpty());
    const QTextBlock second = view.document()->lastBlock();
    for (const QTextLayout::FormatRange& range : second.layout()->formats())
        EXPECT_NE(range.format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
}

}  // namespace
}  // namespace tolva
