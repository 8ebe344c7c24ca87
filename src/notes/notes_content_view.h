#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QTextCursor>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QSlider;
class QTextBlock;
class QTextDocument;
class QToolButton;

namespace tolva {

class NotesDragView;
class NotesTextEdit;

// The notepad's content: the note on a translucent paper framed by opaque
// strips that move the window, and a bar with the paper's opacity, the word
// count, "Save…" and "Clear".
class NotesContentView final : public QWidget {
public:
    static constexpr int kFrameInset = 10;
    static constexpr int kTopFrameInset = 14;
    static constexpr int kBarHeight = 42;
    static constexpr double kMinimumOpacity = 0.2;
    static constexpr double kMaximumOpacity = 1.0;

    // A view of `document`, which the caller keeps for as long as the view
    // lives and may keep after it (with the note's undo history) for the
    // next view. A fresh document (`makeDocument()`) is filled with `text`;
    // without `text` the document already holds the note.
    NotesContentView(QTextDocument& document, const std::optional<QString>& text, double backgroundOpacity,
                     QWidget* parent = nullptr);
    // Tells `onClosing` while the editor still holds the text; the document
    // stays as it is.
    ~NotesContentView() override;

    // An empty document laid out as the editor lays out its text.
    static std::unique_ptr<QTextDocument> makeDocument();

    QPlainTextEdit* textView() const;
    NotesTextEdit* editor() const { return textView_; }
    // The note as the editor holds it (a long paragraph is held in pieces
    // by the editor, never in the note).
    QString noteText() const;
    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* placeholder() const { return placeholder_; }
    QToolButton* saveButton() const { return saveButton_; }
    QToolButton* clearButton() const { return clearButton_; }

    double backgroundOpacity() const { return backgroundOpacity_; }
    // Takes a value already clamped by the caller; moves the slider along.
    void setBackgroundOpacity(double opacity);

    // Word count and placeholder from the editor's text. The count is kept
    // along with the edits: each paragraph's words are counted again only
    // after it changed, so a keystroke costs what its paragraph costs, not
    // a walk over a note of a million lines.
    void updateTextStatus();
    // Puts text into the editor without reporting it back as an edit.
    void setTextSilently(const QString& text);
    // Whether the editor holds the whole note: a long one goes in by pieces
    // of about `kFillPiece` characters or `kFillLines` lines (whole lines
    // where it has lines),
    // one per turn of the event loop, so that opening it never holds the
    // program for long. Edits made meanwhile are told once it is all in.
    bool holdsWholeNote() const { return rest_.isEmpty(); }
    // Puts the caret at that place of the note once the whole note is in;
    // till then it stays at the end of what is in, where typing lands after
    // the whole note.
    void placeCaret(int position);
    // The caret's place in the note.
    int caretPosition() const;

    static constexpr qsizetype kFillPiece = 128 * 1024;
    static constexpr qsizetype kFillLines = 4096;

    // The user changed the text; read it from `textView()` when it is
    // needed (a copy of a long note at every keystroke would be its cost).
    std::function<void()> onEdit;
    // The view is going with its editor: the last chance to read the text.
    std::function<void()> onClosing;
    // A paste put nothing in; the reason is for the user.
    std::function<void(const QString&)> onPasteRefused;
    std::function<void(double)> onOpacityChange;
    std::function<void()> onSave;
    std::function<void()> onClear;

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    class Paper;

    void buildBar();
    void layoutViews();
    void opacityChanged(int sliderValue);
    // The paragraphs an edit changed are counted again.
    void recountWords(int position, int added);
    void recountAllWords();
    // What `block` adds to the note's words.
    static int wordsAdded(const QTextBlock& block);
    void fill(const QString& text);
    void fillMore();
    static qsizetype pieceEnd(const QString& text, qsizetype from);
    // The last word of the piece before `block` and the first of `block`
    // are one word of the note.
    static bool splitsWord(const QTextBlock& block);

    Paper* paper_ = nullptr;
    NotesDragView* topFrame_ = nullptr;
    NotesDragView* leftFrame_ = nullptr;
    NotesDragView* rightFrame_ = nullptr;
    NotesDragView* bottomBar_ = nullptr;
    NotesTextEdit* textView_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    double backgroundOpacity_ = 0.88;
    bool settingText_ = false;
    // Each paragraph's words as it adds to the count (a word a piece's end
    // cut counts once), by block number, and their sum.
    std::vector<int> blockWords_;
    qint64 words_ = 0;
    QString rest_;  // what is still to go into the editor
    // Where the rest goes: the end of what is in, before what was typed
    // there meanwhile.
    QTextCursor fillPoint_;
    bool editedWhileFilling_ = false;
    std::optional<int> caretWhenFilled_;
};

}  // namespace tolva
