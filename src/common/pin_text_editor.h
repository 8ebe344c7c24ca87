#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPlainTextEdit>
#include <QPointer>

#include "core/annotation_text_renderer.h"
#include "support/safe_paste_text_edit.h"

namespace tolva {

class PinTextResizeHandle;

// The in-place editor of one text note: a multi-line text field drawn as a
// rounded pill, with a small grip at its lower-right corner that the user
// drags to change the note's wrap width. It knows nothing of notes, images or
// documents: its host places, styles and sizes it and hears its callbacks.
//
// What the user sees is what the note will look like once it is drawn: the
// host gives the editor the function that lays a text out exactly as the
// final drawing does, and the editor paints its text, caret and selection
// from that layout. The text field underneath keeps only the text, the caret
// position, the selection, the undo steps and the input handling.
//
// Keys: Escape cancels; keypad Enter (any modifiers) and Ctrl+Return commit;
// both run their callback on the next turn of the event loop, never inside
// the key event, and are swallowed when their callback is not set. Return,
// Shift+Return and Alt+Return insert a line break.
class PinTextEditor : public SafePasteTextEdit {
    Q_OBJECT
public:
    // Lays the given text out as it will be drawn; lengths in editor units.
    using TextLayouter = std::function<AnnotationTextLayout(const QString& text)>;

    static constexpr int kGripSize = 15;
    static constexpr int kGripInset = 1;

    explicit PinTextEditor(QWidget* parent = nullptr);
    ~PinTextEditor() override;

    std::function<void()> onCommit;
    std::function<void()> onCancel;
    // Every drag step of the grip, with its horizontal distance in points
    // (negative to the left).
    std::function<void(double)> onResize;

    QColor pillColor() const { return pillColor_; }
    void setPillColor(const QColor& color);
    double pillRadius() const { return pillRadius_; }
    void setPillRadius(double radius);
    QColor textColor() const { return textColor_; }
    // The colour of the text and of the caret.
    void setTextColor(const QColor& color);
    // The space between the pill's edge and the text on every side.
    double textInset() const { return textInset_; }
    void setTextInset(double inset);

    // Without a layouter nothing but the pill is drawn.
    void setTextLayouter(TextLayouter layouter);
    // The host's layout inputs changed (zoom, wrap width, font size).
    void invalidateTextLayout();
    // The text as shown: the text with an input method's unfinished
    // composition at the caret. The host sizes the editor for it.
    QString shownText() const;
    // The shown text laid out by the host's layouter (empty without one).
    const AnnotationTextLayout& textLayout() const;

    // The pill's rectangle in the parent's coordinates. The widget covers it
    // in whole pixels and draws the pill and the text at its exact place.
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);

    // Where the laid-out text's top-left corner lies, in widget coordinates.
    QPointF textOrigin() const;
    // The caret's rectangle in widget coordinates.
    QRectF caretRect() const;
    // The text position (UTF-16 index) nearest to a widget point.
    int positionAt(QPointF point) const;

signals:
    // Editing ended because the focus went elsewhere in the application (a
    // click on the host or another widget, a tab). A window switch or a
    // pop-up menu does not end it: the editing goes on when the user returns.
    void editingFinished();
    // The shown text changed: the text, or an input method's composition.
    void shownTextChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    enum class KeyRole { none, commit, cancel, lineBreak };
    static KeyRole keyRole(const QKeyEvent* event);
    void runLater(const std::function<void()>& callback);
    bool moveByLayout(QKeyEvent* event);
    void placeGrip();
    void repaintAll();
    // Widget point ↔ layout point.
    QPointF toLayout(QPointF widgetPoint) const;
    // The visual line of a shown-text position in the current layout.
    int lineIndexOf(int shownPosition) const;
    // The text position of a shown-text position (they differ after the
    // caret while an input method composes).
    int fromShown(int shownPosition) const;

    QColor pillColor_;
    double pillRadius_ = 6;
    QColor textColor_ = Qt::black;
    double textInset_ = 0;
    QRectF frame_;
    bool selecting_ = false;
    QString preedit_;
    int preeditAt_ = 0;
    int preeditCaret_ = 0;
    TextLayouter layouter_;
    mutable std::optional<AnnotationTextLayout> layout_;
    QPointer<PinTextResizeHandle> grip_;
};

}  // namespace tolva
