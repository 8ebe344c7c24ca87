#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QClipboard>
#include <QPlainTextEdit>

namespace tolva {

class QtClipboard;

// A plain-text editor whose paste never waits on another program. What
// another program holds on the clipboard (Ctrl+V, the context menu's Paste,
// Paste and Match Style) or as its selection (the middle button) is read off
// the GUI thread within a deadline and inserted at the caret when it comes;
// an owner that does not answer in time leaves the text as it was. Qt's own
// paste would wait up to 5 s on the GUI thread for every answer, and with no
// answer at all hands the editor an empty format list, which crashes it.
// What the program itself copied, and drops, are pasted as usual.
class SafePasteTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // How long the owner has to hand over its text, and the most of it
    // that is pasted (a larger text is not pasted at all, never cut).
    static constexpr int kReadDeadlineMs = 2000;
    static constexpr qsizetype kMaxPasteBytes = 16 * 1024 * 1024;

    explicit SafePasteTextEdit(QWidget* parent = nullptr);
    ~SafePasteTextEdit() override;

    // Pastes the clipboard's text as plain text.
    void pastePlainText();

    // Asked before a text is pasted; a reason refuses it (told through
    // pasteRefused), nothing lets it in.
    std::function<QString(const QString& text)> refusePaste;

signals:
    // A paste that put nothing in, and why, in words for the user: what
    // another program holds has no plain text, is too large, or did not come.
    void pasteRefused(const QString& reason);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // The selection pasted with the middle button at `position` (a text
    // index), when it comes.
    void pasteSelectionAt(int position);
    // Every paste and drop of text goes in through here.
    virtual void insertPasted(QTextCursor& at, const QString& text);

private:
    // The clipboard mode whose contents another program holds, when
    // `source` is those contents.
    static std::optional<QClipboard::Mode> foreignMode(const QMimeData* source);
    void pasteFromOtherProgram(QClipboard::Mode mode, int position = -1);
    // Whether `text` may go in; tells why not.
    bool admits(const QString& text);
    QtClipboard& reader(QClipboard::Mode mode);

    std::unique_ptr<QtClipboard> clipboardReader_;
    std::unique_ptr<QtClipboard> selectionReader_;
};

}  // namespace tolva
