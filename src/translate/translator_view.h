#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;

namespace tolva {

class TranslatorModel;

// The translator window's content: the two language pickers with the swap
// between them, the text above its translation, and the status line with
// the commands. It shows the model and writes back only what the user
// changes: the text and the two languages.
class TranslatorView final : public QWidget {
public:
    static constexpr QSize kMinimumSize{520, 380};

    explicit TranslatorView(TranslatorModel& model, QWidget* parent = nullptr);
    ~TranslatorView() override;

    // Reads the model again; the model's owner calls it after every change.
    void refresh();
    void focusSourceEditor();

    QPlainTextEdit* sourceEditor() const { return source_; }
    QComboBox* sourcePicker() const { return sourcePicker_; }
    QComboBox* targetPicker() const { return targetPicker_; }
    QToolButton* swapButton() const { return swap_; }
    QLabel* translationLabel() const { return translation_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* detectedLabel() const { return detected_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* translateButton() const { return translate_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFooter();

    TranslatorModel& model_;
    QComboBox* sourcePicker_ = nullptr;
    QComboBox* targetPicker_ = nullptr;
    QToolButton* swap_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* detected_ = nullptr;
    QSplitter* split_ = nullptr;
    QPlainTextEdit* source_ = nullptr;
    QLabel* translation_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* translate_ = nullptr;
};

}  // namespace tolva
