#include "notes/notes_spell_checking.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

namespace tolva {

namespace {

struct WordSpan {
    int start;
    int length;

    bool operator==(const WordSpan&) const = default;
};

// Whether the whitespace-separated piece of text around [start, end) is a
// link, an address or a path, whose pieces are not words to check.
bool insideLinkOrAddress(QStringView text, int start, int end) {
    int from = start;
    while (from > 0 && !text.at(from - 1).isSpace()) --from;
    int to = end;
    while (to < text.size() && !text.at(to).isSpace()) ++to;
    const QStringView piece = text.mid(from, to - from);
    return piece.contains(QLatin1String("://")) || piece.contains(QLatin1Char('@')) ||
           piece.startsWith(QLatin1String("www.")) || piece.contains(QLatin1Char('/'));
}

// The words of `text` worth checking: letters (and the apostrophes inside
// them), no digits, no single letters, nothing inside a link. Offsets are
// `offset` plus those in `text`.
QList<WordSpan> checkableWords(QStringView text, int offset = 0) {
    QList<WordSpan> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), int(text.size()));
    int start = 0;
    while (start < text.size()) {
        const int end = int(finder.toNextBoundary());
        if (end < 0) break;
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const QStringView word = text.mid(start, end - start);
            bool letters = word.size() > 1;
            for (QChar c : word) {
                if (!c.isLetter() && c != QLatin1Char('\'') && c != QChar(0x2019)) {
                    letters = false;
                    break;
                }
            }
            if (letters && !insideLinkOrAddress(text, start, end))
                words.append({offset + start, end - start});
        }
        start = end;
    }
    return words;
}

// [from, to) widened to the white space around it, so that no word or link
// is cut.
std::pair<int, int> wholeWords(QStringView text, int from, int to) {
    from = std::clamp(from, 0, int(text.size()));
    to = std::clamp(to, from, int(text.size()));
    while (from > 0 && !text.at(from - 1).isSpace()) --from;
    while (to < text.size() && !text.at(to).isSpace()) ++to;
    return {from, to};
}

QTextCharFormat misspelledFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(0xe0, 0x1b, 0x24));
    return format;
}

}  // namespace

// What is known of one paragraph: the stretch checked since its last edit
// and the misspelled words in it, as underlined.
struct NotesSpellChecking::Paragraph final : QTextBlockUserData {
    explicit Paragraph(const NotesSpellChecking* owner) : owner(owner) {}

    const NotesSpellChecking* owner;
    bool current = false;  // false once the paragraph changed after its check
    int from = 0;
    int to = 0;
    QList<WordSpan> misspelled;  // in order
};

namespace {

// The paragraph's spelling record when `owner` made it.
template <typename P>
P* paragraphOf(const QTextBlock& block, const NotesSpellChecking* owner) {
    auto* data = dynamic_cast<P*>(block.userData());
    return data && data->owner == owner ? data : nullptr;
}

}  // namespace

NotesSpellChecking::NotesSpellChecking(QPlainTextEdit* view, std::unique_ptr<ISpellChecker> checker)
    : QObject(view),
      view_(view),
      viewport_(view->viewport()),
      document_(view->document()),
      checker_(std::move(checker)) {
    connect(document_, &QTextDocument::contentsChange, this, &NotesSpellChecking::contentsChanged);
    // Scrolled: the view moves its pixels by dy (its scroll bar's own signal
    // stays quiet when the view scrolls itself to the caret).
    connect(view_, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0) queuePass();
    });
    viewport_->installEventFilter(this);
    queuePass();
}

NotesSpellChecking::~NotesSpellChecking() {
    // The view's own destruction takes the document first: nothing to undo.
    if (!document_) return;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        if (!paragraphOf<Paragraph>(block, this)) continue;
        const bool underlined = !block.layout()->formats().isEmpty();
        block.setUserData(nullptr);
        if (!underlined) continue;
        block.layout()->clearFormats();
        document_->markContentsDirty(block.position(), block.length());
    }
}

bool NotesSpellChecking::isCorrect(const QString& word) const {
    const auto known = known_.constFind(word);
    if (known != known_.cend()) return *known;
    const bool correct = checker_->isCorrect(word);
    known_.insert(word, correct);
    return correct;
}

void NotesSpellChecking::contentsChanged(int position, int removed, int added) {
    // Runs before the view lays the change out: the edited paragraph's
    // underlines move with its text now, so they never show out of place;
    // the pass then checks what changed.
    const QTextBlock first = document_->findBlock(position);
    QTextBlock last = document_->findBlock(position + added);
    if (!last.isValid()) last = document_->lastBlock();
    if (Paragraph* paragraph = paragraphOf<Paragraph>(first, this)) {
        const int at = position - first.position();
        const int delta = added - removed;
        const bool oneParagraph = first == last;
        QList<WordSpan> kept;
        for (const WordSpan& w : paragraph->misspelled) {
            if (w.start + w.length < at)
                kept.append(w);
            else if (oneParagraph && w.start > at + removed)
                kept.append({w.start + delta, w.length});
        }
        if (kept != paragraph->misspelled) {
            paragraph->misspelled = kept;
            showUnderlines(first, false);
        }
        paragraph->current = false;
    }
    for (QTextBlock block = first.next(); block.isValid() && block.position() <= last.position();
         block = block.next()) {
        if (Paragraph* paragraph = paragraphOf<Paragraph>(block, this)) paragraph->current = false;
    }
    queuePass();
}

void NotesSpellChecking::queuePass() {
    if (passQueued_) return;
    passQueued_ = true;
    QMetaObject::invokeMethod(this, &NotesSpellChecking::pass, Qt::QueuedConnection);
}

void NotesSpellChecking::pass() {
    passQueued_ = false;
    if (!document_ || !viewport_) return;
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = qint64(kSliceMilliseconds) * 1000 * 1000;
    const QRect shown = viewport_->rect();
    const int start = view_->cursorForPosition(shown.topLeft()).position();
    const int end = view_->cursorForPosition(shown.bottomRight()).position();
    for (QTextBlock block = document_->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int from = std::max(0, start - block.position());
        const int to = std::min(block.length() - 1, end - block.position() + 1);
        if (!checkParagraph(block, from, to, deadline - clock.nsecsElapsed()) ||
            clock.nsecsElapsed() > deadline) {
            queuePass();
            return;
        }
    }
}

bool NotesSpellChecking::checkParagraph(const QTextBlock& block, int from, int to, qint64 timeLeftNs) {
    const int length = block.length() - 1;
    if (length <= kWholeParagraph) {
        from = 0;
        to = length;
    } else {
        from = std::max(0, from - kMargin);
        to = std::min(length, to + kMargin);
    }
    Paragraph* paragraph = paragraphOf<Paragraph>(block, this);
    if (paragraph && paragraph->current && paragraph->from <= from && paragraph->to >= to) return true;

    const QString text = block.text();
    std::tie(from, to) = wholeWords(text, from, to);
    // A stretch next to one already checked grows it; only the new part is read.
    const bool grows = paragraph && paragraph->current && from <= paragraph->to && to >= paragraph->from;
    QList<std::pair<int, int>> parts;
    if (grows) {
        if (from < paragraph->from) parts.append({from, paragraph->from});
        if (to > paragraph->to) parts.append({paragraph->to, to});
    } else {
        parts.append({from, to});
    }

    QElapsedTimer clock;
    clock.start();
    QList<WordSpan> found;
    bool asked = false;
    for (const auto& [a, b] : parts) {
        for (const WordSpan& w : checkableWords(QStringView(text).mid(a, b - a), a)) {
            const QString word = text.mid(w.start, w.length);
            if (!known_.contains(word)) {
                // The slice ends when its time is spent, but never before one
                // answer, so that a slow dictionary still gets on.
                if (asked && clock.nsecsElapsed() > timeLeftNs) return false;
                asked = true;
            }
            if (!isCorrect(word)) found.append(w);
        }
    }

    if (!paragraph) {
        paragraph = new Paragraph(this);
        QTextBlock owner = block;
        owner.setUserData(paragraph);
    }
    if (grows) {
        found += paragraph->misspelled;
        std::sort(found.begin(), found.end(),
                  [](const WordSpan& l, const WordSpan& r) { return l.start < r.start; });
        paragraph->from = std::min(from, paragraph->from);
        paragraph->to = std::max(to, paragraph->to);
    } else {
        paragraph->from = from;
        paragraph->to = to;
    }
    paragraph->current = true;
    paragraph->misspelled = found;
    ++paragraphsChecked_;
    showUnderlines(block, true);
    return true;
}

void NotesSpellChecking::showUnderlines(const QTextBlock& block, bool relayout) {
    const Paragraph* paragraph = paragraphOf<Paragraph>(block, this);
    QList<QTextLayout::FormatRange> formats;
    if (paragraph) {
        static const QTextCharFormat misspelled = misspelledFormat();
        for (const WordSpan& w : paragraph->misspelled) formats.append({w.start, w.length, misspelled});
    }
    if (block.layout()->formats() == formats) return;
    block.layout()->setFormats(formats);
    if (relayout) document_->markContentsDirty(block.position(), block.length());
}

QTextCursor NotesSpellChecking::misspelledWordAt(const QPoint& viewportPosition) const {
    const QTextCursor at = view_->cursorForPosition(viewportPosition);
    const QTextBlock block = at.block();
    const int offset = at.positionInBlock();
    const QString text = block.text();
    const auto [from, to] = wholeWords(text, offset, offset);
    for (const WordSpan& w : checkableWords(QStringView(text).mid(from, to - from), from)) {
        if (offset < w.start || offset > w.start + w.length) continue;
        if (isCorrect(text.mid(w.start, w.length))) return {};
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
    // Only the paragraphs that underline it change.
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        Paragraph* paragraph = paragraphOf<Paragraph>(block, this);
        if (!paragraph || paragraph->misspelled.isEmpty()) continue;
        const QString text = block.text();
        const auto removed = paragraph->misspelled.removeIf(
            [&](const WordSpan& w) { return QStringView(text).mid(w.start, w.length) == word; });
        if (removed) showUnderlines(block, true);
    }
}

bool NotesSpellChecking::eventFilter(QObject* watched, QEvent* event) {
    // Never the view's own functions here before the event is known to be
    // ours: while the view is being destroyed its viewport still gets events.
    if (watched != viewport_.data()) return false;
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        queuePass();
        return false;
    }
    if (event->type() != QEvent::ContextMenu) return false;
    auto* request = static_cast<QContextMenuEvent*>(event);
    if (misspelledWordAt(request->pos()).isNull()) return false;  // the view's own menu
    std::unique_ptr<QMenu> menu(view_->createStandardContextMenu(request->pos()));
    addSpellingActions(menu.get(), request->pos());
    menu->exec(request->globalPos());
    return true;
}

}  // namespace tolva
