#pragma once

#include <memory>

#include <QHash>
#include <QObject>
#include <QTextCursor>

#include "platform/spell_checker.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QPoint;

namespace tolva {

// Continuous spell checking of a plain-text view: words the dictionary does
// not know are underlined as they are typed, and the view's context menu
// offers, over such a word, the dictionary's suggestions and "Add to
// Dictionary" above its usual items. A child of the view.
class NotesSpellChecking final : public QObject {
public:
    static constexpr int kMostSuggestions = 5;

    NotesSpellChecking(QPlainTextEdit* view, std::unique_ptr<ISpellChecker> checker);
    ~NotesSpellChecking() override;

    // The word under `viewportPosition` that the dictionary does not know,
    // selected in the returned cursor; a null cursor elsewhere.
    QTextCursor misspelledWordAt(const QPoint& viewportPosition) const;
    // The spelling items for the pointer at `viewportPosition`, owned by
    // `menu` and put at its top; none away from a misspelled word.
    void addSpellingActions(QMenu* menu, const QPoint& viewportPosition);

    // Whether the dictionary takes `word`; remembered, since a note repeats
    // its words and every edit checks its whole paragraph again.
    bool isCorrect(const QString& word);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Highlighter;

    void addToDictionary(const QString& word);

    QPlainTextEdit* view_;
    std::unique_ptr<ISpellChecker> checker_;
    Highlighter* highlighter_;
    QHash<QString, bool> known_;
};

}  // namespace tolva
