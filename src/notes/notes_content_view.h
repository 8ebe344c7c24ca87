#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QSlider;
class QToolButton;

namespace tolva {

class NotesDragView;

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

    NotesContentView(const QString& text, double backgroundOpacity, QWidget* parent = nullptr);

    QPlainTextEdit* textView() const { return textView_; }
    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* placeholder() const { return placeholder_; }
    QToolButton* saveButton() const { return saveButton_; }
    QToolButton* clearButton() const { return clearButton_; }

    double backgroundOpacity() const { return backgroundOpacity_; }
    // Takes a value already clamped by the caller; moves the slider along.
    void setBackgroundOpacity(double opacity);

    // Word count and placeholder from the editor's text.
    void updateTextStatus();
    // Puts text into the editor without reporting it back as an edit.
    void setTextSilently(const QString& text);

    std::function<void(const QString&)> onTextChange;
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

    Paper* paper_ = nullptr;
    NotesDragView* topFrame_ = nullptr;
    NotesDragView* leftFrame_ = nullptr;
    NotesDragView* rightFrame_ = nullptr;
    NotesDragView* bottomBar_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    double backgroundOpacity_ = 0.88;
    bool settingText_ = false;
};

}  // namespace tolva
