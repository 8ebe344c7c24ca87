#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tolva {

class ScreenshotEditorCanvas;

// The editor's content for one file: a toolbar across the top and the canvas
// below it.
class ScreenshotEditorView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 50;

    ScreenshotEditorView(QImage image, QString filePath, QWidget* parent = nullptr);

    std::function<void()> onSave;
    std::function<void()> onSaveAs;

    ScreenshotEditorCanvas& canvas() const { return *canvas_; }
    const QString& filePath() const { return filePath_; }

    // Undo and Redo enabled exactly when the canvas can do them.
    void refreshButtons();
    void undo();
    void redo();
    void setColor(const QColor& color);

    // For tests and the screenshot of the toolbar.
    QButtonGroup* toolGroup() const { return toolGroup_; }
    QComboBox* widthPopup() const { return widthPopup_; }
    QToolButton* colorWell() const { return colorWell_; }
    QToolButton* undoButton() const { return undoButton_; }
    QToolButton* redoButton() const { return redoButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* saveAsButton() const { return saveAsButton_; }
    QLabel* nameLabel() const { return nameLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBar();
    void chooseColor();
    void focusCanvas();
    void elideName();

    QString filePath_;
    ScreenshotEditorCanvas* canvas_ = nullptr;
    QButtonGroup* toolGroup_ = nullptr;
    QToolButton* colorWell_ = nullptr;
    QComboBox* widthPopup_ = nullptr;
    QToolButton* undoButton_ = nullptr;
    QToolButton* redoButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveAsButton_ = nullptr;
    QLabel* nameLabel_ = nullptr;
};

}  // namespace tolva
