#include "notes/notes_spell_checking.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextBoundaryFinder>

namespace tolva {

namespace {

struct WordSpan {
    int start;
    int length;
};

// Whether the whitespace-separated piece of text around [start, end) is a
// link, an address or a path, whose pieces are not words to check.
bool insideLinkOrAddress(const QString& text, int start, int end) {
    int from = start;
    while (from > 0 && !text.at(from - 1).isSpace()) --from;
    int to = end;
    while (to < text.size() && !text.at(to).isSpace()) ++to;
    const QStringView piece = QStringView(text).mid(from, to - from);
    return piece.contains(QLatin1String("://")) || piece.contains(QLatin1Char('@')) ||
           piece.startsWith(QLatin1String("www.")) || piece.contains(QLatin1Char('/'));
}

// The words of `text` worth checking: letters (and the apostrophes inside
// them), no digits, no single letters, nothing inside a link.
QList<WordSpan> checkableWords(const QString& text) {
    QList<WordSpan> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = 0;
    while (start < text.size()) {
        const int end = finder.toNextBoundary();
        if (end < 0) break;
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const QStringView word = QStringView(text).mid(start, end - start);
            bool letters = word.size() > 1;
            for (QChar c : word) {
                if (!c.isLetter() && c != QLatin1Char('\'') && c != QChar(0x2019)) {
                    letters = false;
                    break;
                }
            }
            if (letters && !insideLinkOrAddress(text, start, end)) words.append({start, end - start});
        }
        start = end;
    }
    return words;
}

}  // namespace

class NotesSpellChecking::Highlighter final : public QSyntaxHighlighter {
public:
    Highlighter(QTextDocument* document, NotesSpellChecking& owner) : QSyntaxHighlighter(document), owner_(owner) {
        misspelled_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        misspelled_.setUnderlineColor(QColor(0xe0, 0x1b, 0x24));
    }

protected:
    void highlightBlock(const QString& text) override {
        for (const WordSpan& w : checkableWords(text)) {
            if (!owner_.isCorrect(text.mid(w.start, w.length))) setFormat(w.start, w.length, misspelled_);
        }
    }

private:
    NotesSpellChecking& owner_;
    QTextCharFormat misspelled_;
};

NotesSpellChecking::NotesSpellChecking(QPlainTextEdit* view, std::unique_ptr<ISpellChecker> checker)
    : QObject(view), view_(view), checker_(std::move(checker)) {
    highlighter_ = new Highlighter(view_->document(), *this);
    view_->viewport()->installEventFilter(this);
}

NotesSpellChecking::~NotesSpellChecking() = default;

bool NotesSpellChecking::isCorrect(const QString& word) {
    const auto known = known_.constFind(word);
    if (known != known_.cend()) return *known;
    const bool correct = checker_->isCorrect(word);
    known_.insert(word, correct);
    return correct;
}

QTextCursor NotesSpellChecking::misspelledWordAt(const QPoint& viewportPosition) const {
    const QTextCursor at = view_->cursorForPosition(viewportPosition);
    const QTextBlock block = at.block();
    const int offset = at.positionInBlock();
    const QString text = block.text();
    for (const WordSpan& w : checkableWords(text)) {
        if (offset < w.start || offset > w.start + w.length) continue;
        if (known_.value(text.mid(w.start, w.length), true)) return {};
        QTextCursor word(block);
        word.setPosition(block.position() + w.start);
        word.setPosition(block.position() + w.start + w.length, QTextCursor::KeepAnchor);
        return word;
    }
    return {};
}

void NotesSpellChecking::addSpellingActions(QMenu* menu, const QPoint& viewportPosition) {
    const QTextCursor word = misspelledWordAt(viewportPosition);
    if (word.isNull()) return;
    const QString misspelled = word.selectedText();
    QAction* first = menu->actions().value(0);
    QList<QAction*> added;
    const QStringList guesses = checker_->suggestions(misspelled, kMostSuggestions);
    for (const QString& guess : guesses) {
        auto* replace = new QAction(guess, menu);
        QFont bold = replace->font();
        bold.setBold(true);
        replace->setFont(bold);
        connect(replace, &QAction::triggered, this, [this, word, guess] {
            // One step of the view's undo, like any typing.
            QTextCursor edit = word;
            edit.insertText(guess);
            view_->setTextCursor(edit);
        });
        added.append(replace);
    }
    if (guesses.isEmpty()) {
        auto* none = new QAction(QStringLiteral("No Guesses Found"), menu);
        none->setEnabled(false);
        added.append(none);
    }
    auto* learn = new QAction(QStringLiteral("Add to Dictionary"), menu);
    connect(learn, &QAction::triggered, this, [this, misspelled] { addToDictionary(misspelled); });
    added.append(learn);
    menu->insertActions(first, added);
    if (first) menu->insertSeparator(first);
}

void NotesSpellChecking::addToDictionary(const QString& word) {
    checker_->addToDictionary(word);
    known_.insert(word, true);
    highlighter_->rehighlight();
}

bool NotesSpellChecking::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport() || event->type() != QEvent::ContextMenu) return false;
    auto* request = static_cast<QContextMenuEvent*>(event);
    if (misspelledWordAt(request->pos()).isNull()) return false;  // the view's own menu
    std::unique_ptr<QMenu> menu(view_->createStandardContextMenu(request->pos()));
    addSpellingActions(menu.get(), request->pos());
    menu->exec(request->globalPos());
    return true;
}

}  // namespace tolva
