#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QStringList>
#include <QWidget>

#include "ocr/ocr_preview_text_layout.h"

class QComboBox;
class QPushButton;

namespace tolva {

class OcrPreviewSpinner;

// The content of the copied-text preview: a rounded card that says what was
// copied, shows the text (or the barcode payloads), and offers the "Actions"
// menu, the inline translation and dismissal by its close control, a
// horizontal drag or a horizontal scroll. Everything that reaches beyond the
// view goes out through its callbacks.
class OcrTextPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kMinBodyHeight = 20;
    static constexpr int kMaxBodyHeight = 180;
    static constexpr int kSwipeDistance = 34;
    // The translation section: its controls and text add this much height.
    static constexpr int kTranslationTextHeight = 120;
    static constexpr int kTranslationHeight = 12 + 24 + 6 + kTranslationTextHeight;

    struct Callbacks {
        std::function<void(double direction)> onDismiss;
        std::function<void(QSize)> onResize;
        std::function<void(const QString& target)> onTranslate;
        std::function<void(const QString& target)> onTargetLanguageChanged;
        std::function<void()> onCancelTranslation;
        std::function<void(const QString& translation)> onCopyTranslation;
        // The "Actions" button; the controller shows the menu.
        std::function<void(QPoint globalPosition)> onShowActions;
        // Asks for the keyboard (opening the translation or the menu).
        std::function<void()> onWantsFocus;
    };

    // `canTranslate` false hides the translation entirely (no service).
    OcrTextPreviewView(QString text, QStringList barcodes, QString targetLanguage, bool canTranslate,
                       Callbacks callbacks, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const QStringList& barcodes() const { return barcodes_; }
    QString bodyText() const;
    QString headerText() const;
    int bodyHeight() const { return bodyHeight_; }
    int preferredHeight() const;
    // The lines the body and the translation area show now, as laid out
    // for painting (the translation's empty while it is hidden).
    QStringList bodyLines() const;
    QStringList translationLines() const;

    bool isTranslationVisible() const { return translationVisible_; }
    bool isTranslating() const { return isTranslating_; }
    QString targetLanguage() const { return targetLanguage_; }
    // Set by the controller.
    void setTranslationOutcome(const QString& translation, const std::optional<QString>& error);
    // The consent was refused: the section closes again.
    void abortTranslation();
    void toggleTranslation();
    void selectTarget(const QString& code);

    QPushButton* actionsButton() const { return actionsButton_; }
    QPushButton* translateButton() const { return translateButton_; }
    QPushButton* copyButton() const { return copyButton_; }
    QComboBox* targetPopup() const { return targetPopup_; }
    OcrPreviewSpinner* spinner() const { return spinner_; }
    QRect closeRect() const { return QRect(width() - 30, 6, 24, 24); }
    // A line in place of the footer, for something that went wrong after
    // the copy (a link nothing could open).
    void showNotice(const QString& notice);
    QString footerText() const;
    // What the translation area says now.
    QString translationAreaText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OcrPreviewTextLayout bodyLayout() const;
    OcrPreviewTextLayout translationLayout() const;
    void updateSubviews();
    void updateHeight();
    void placeControls();
    void targetChanged();
    std::optional<QString> selectedTargetCode() const;

    QString text_;
    QStringList barcodes_;
    QString targetLanguage_;
    bool canTranslate_;
    Callbacks cb_;
    int bodyHeight_ = kMinBodyHeight;
    QPushButton* actionsButton_;
    QPushButton* translateButton_;
    QPushButton* copyButton_;
    QComboBox* targetPopup_;
    OcrPreviewSpinner* spinner_;
    bool translationVisible_ = false;
    QString translationText_;
    QString notice_;
    std::optional<QString> translationError_;
    bool isTranslating_ = false;
    std::optional<QPointF> dragStart_;
    bool didDismiss_ = false;
    double swipeAccumulator_ = 0;
};

}  // namespace tolva
