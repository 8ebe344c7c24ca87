#pragma once

#include <memory>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextCursor>

#include "platform/spell_checker.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QTextBlock;
class QTextDocument;
class QWidget;

namespace tolva {

// Continuous spell checking of a plain-text view: words the dictionary does
// not know are underlined as they are typed, and the view's context menu
// offers, over such a word, the dictionary's suggestions and "Add to
// Dictionary" above its usual items. A child of the view.
//
// Only what the view shows is checked, and only again where it changed:
// an edit or a scroll asks for a pass on the next turn of the event loop,
// which checks the paragraphs in sight (of a paragraph longer than
// `kWholeParagraph`, the stretch in sight and a margin) and goes on in
// another turn once it has spent `kSliceMilliseconds` asking the
// dictionary. A long note thus costs no more than a short one to open,
// scroll or type in.
class NotesSpellChecking final : public QObject {
public:
    static constexpr int kMostSuggestions = 5;
    static constexpr int kSliceMilliseconds = 8;
    static constexpr int kWholeParagraph = 8192;
    static constexpr int kMargin = 2048;

    NotesSpellChecking(QPlainTextEdit* view, std::unique_ptr<ISpellChecker> checker);
    // Takes its underlines off the note when the view stays.
    ~NotesSpellChecking() override;

    // The word under `viewportPosition` that the dictionary does not know,
    // selected in the returned cursor; a null cursor elsewhere.
    QTextCursor misspelledWordAt(const QPoint& viewportPosition) const;
    // The spelling items for the pointer at `viewportPosition`, owned by
    // `menu` and put at its top; none away from a misspelled word.
    void addSpellingActions(QMenu* menu, const QPoint& viewportPosition);

    // Whether the dictionary takes `word`; remembered, since a note repeats
    // its words and every edit checks its paragraph again.
    bool isCorrect(const QString& word) const;

    // Whether a pass is waiting for the event loop.
    bool isChecking() const { return passQueued_; }
    // How many paragraphs have been checked since the start (for tests and
    // the benchmark: a pass reaches only what is in sight).
    int paragraphsChecked() const { return paragraphsChecked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Paragraph;

    void contentsChanged(int position, int removed, int added);
    void queuePass();
    void pass();
    // Checks the stretch [from, to) of `block` (offsets in it) and shows its
    // misspelled words; false when the slice's time ran out first.
    bool checkParagraph(const QTextBlock& block, int from, int to, qint64 timeLeftNs);
    void showUnderlines(const QTextBlock& block, bool relayout);
    void addToDictionary(const QString& word);

    QPlainTextEdit* view_;
    // Kept apart from the view: the view may be half destroyed (its
    // children go after its own part) when these are last used.
    QPointer<QWidget> viewport_;
    QPointer<QTextDocument> document_;
    std::unique_ptr<ISpellChecker> checker_;
    mutable QHash<QString, bool> known_;
    bool passQueued_ = false;
    int paragraphsChecked_ = 0;
};

}  // namespace tolva
