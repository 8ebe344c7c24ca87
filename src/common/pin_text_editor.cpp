/*
 * Edits plain text on a rounded pill, while the glyphs come from a layout the host supplies. The
 * base class keeps the document and the cursor; textLayout() caches the host's layout of
 * shownText(). Painting, the caret, mouse positions and line-wise keys all read that one layout,
 * so they agree with what is seen. A change of the text or of an input method's composition drops
 * the cache, repaints and then emits shownTextChanged(). When something else changes that the
 * layouter depends on, the host has to call invalidateTextLayout().
 */
#include "common/pin_text_editor.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace tolva {

// The editor's grip: reports horizontal drags and keeps every click away from
// the text (no caret move, no selection).
class PinTextResizeHandle : public QWidget {
public:
    explicit PinTextResizeHandle(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pinTextResizeHandle"));
        setCursor(Qt::SizeHorCursor);
        // A grip that took the focus would take it from the editor, whose focusOutEvent() would
        // then announce the end of editing as the drag begins.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    std::function<void(double)> onDrag;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The start for the first difference; each move then measures from the one before. A press
        // at 100 with moves to 104 and 110 reports 4 and 6.
        lastX_ = event->globalPosition().x();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Global positions: the grip moves with the editor while it resizes.
        const double x = event->globalPosition().x();
        const double dx = x - lastX_;
        lastX_ = x;
        if (onDrag) onDrag(dx);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::PlaceholderText);
        color.setAlphaF(color.alphaF() * 0.75f);
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Two short diagonals near the corner, measured from the bottom edge.
        const double maxX = width();
        const double bottom = height();
        painter.drawLine(QPointF(maxX - 3, bottom - 6), QPointF(maxX - 9, bottom - 12));
        painter.drawLine(QPointF(maxX - 3, bottom - 10), QPointF(maxX - 7, bottom - 14));
    }

private:
    double lastX_ = 0;
};

namespace {

// The smallest whole-pixel rectangle around the frame, and at least 1 x 1: a frame from x 10.4 to
// 50.2 gives left 10 and width 41.
QRect coveringRect(const QRectF& frame) {
    const int left = int(std::floor(frame.left()));
    const int top = int(std::floor(frame.top()));
    const int right = int(std::ceil(frame.right()));
    const int bottom = int(std::ceil(frame.bottom()));
    return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
}

// A negative leading counts as zero, so it cannot pull a line's lower edge up into its descent.
double lineHeight(const QTextLine& line) {
    return line.ascent() + line.descent() + std::max(line.leading(), 0.0);
}

bool isWhitespaceOrBreak(QChar c) {
    return c.isSpace() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

PinTextEditor::PinTextEditor(QWidget* parent)
    : SafePasteTextEdit(parent), pillColor_(QColor::fromRgbF(0.84f, 0.84f, 0.84f, 0.95f)) {
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setAcceptDrops(false);
    setTabChangesFocus(false);
    setFocusPolicy(Qt::StrongFocus);
    // The pill is the only background.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    // The caret the user sees is the one paintEvent() fills where the host's layout puts it, so
    // the field's own gets no width.
    setCursorWidth(0);

    auto* grip = new PinTextResizeHandle(this);
    QPointer<PinTextEditor> self(this);
    grip->onDrag = [self](double dx) {
        if (!self || !self->onResize) return;
        // Copied before the call, so that the host may replace onResize from inside it without
        // destroying the function that is running.
        const auto resize = self->onResize;
        resize(dx);
    };
    grip_ = grip;
    grip->raise();
    placeGrip();

    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The cache goes before the signal, so a slot that measures the text gets the layout of
        // the new text.
        layout_.reset();
        repaintAll();
        emit shownTextChanged();
    });
    // The base class refreshes areas worked out from its own lines, which need not be where the
    // glyphs are drawn; hence a full repaint for each change of caret or selection.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &PinTextEditor::repaintAll);
    connect(this, &QPlainTextEdit::selectionChanged, this, &PinTextEditor::repaintAll);
}

PinTextEditor::~PinTextEditor() = default;

void PinTextEditor::setPillColor(const QColor& color) {
    pillColor_ = color;
    repaintAll();
}

void PinTextEditor::setPillRadius(double radius) {
    pillRadius_ = radius;
    repaintAll();
}

void PinTextEditor::setTextColor(const QColor& color) {
    textColor_ = color;
    repaintAll();
}

void PinTextEditor::setTextInset(double inset) {
    // The inset only shifts where the layout is drawn, so the cache stays. A host whose wrapping
    // depends on the inset must invalidate the layout itself.
    textInset_ = inset;
    repaintAll();
}

void PinTextEditor::setTextLayouter(TextLayouter layouter) {
    layouter_ = std::move(layouter);
    invalidateTextLayout();
}

void PinTextEditor::invalidateTextLayout() {
    layout_.reset();
    repaintAll();
}

QString PinTextEditor::shownText() const {
    QString text = toPlainText();
    // With "abcd", a composition "xy" at 2 gives "abxycd". The clamp matters when the text has
    // become shorter since the last input method event stored the position.
    if (!preedit_.isEmpty()) text.insert(std::clamp(preeditAt_, 0, int(text.size())), preedit_);
    return text;
}

const AnnotationTextLayout& PinTextEditor::textLayout() const {
    // Built on first use after a reset. The reference holds only until the next reset, so do not
    // keep it across a change of the text. Without a layouter the result is a default one, and
    // callers test its layout pointer before use.
    if (!layout_) layout_ = layouter_ ? layouter_(shownText()) : AnnotationTextLayout{};
    return *layout_;
}

// Turns a position in shownText() into one in the document. With 3 composed characters at 5, shown
// 4 stays 4, shown 6 lies inside the composition and becomes 5, and shown 9 becomes 6.
int PinTextEditor::fromShown(int shownPosition) const {
    if (preedit_.isEmpty() || shownPosition <= preeditAt_) return shownPosition;
    return std::max(preeditAt_, shownPosition - int(preedit_.size()));
}

void PinTextEditor::setFrame(const QRectF& frame) {
    // Stored before setGeometry(), because resizeEvent() compares the two: an older frame would
    // not cover the new geometry and would be replaced by the whole-pixel rectangle.
    frame_ = frame;
    const QRect covering = coveringRect(frame);
    if (geometry() != covering)
        setGeometry(covering);
    else
        repaintAll();
}

QPointF PinTextEditor::textOrigin() const {
    // The pill's exact corner inside the whole-pixel widget.
    const QPointF offset =
        frame_.isValid() ? frame_.topLeft() - QPointF(geometry().topLeft()) : QPointF(0, 0);
    // A frame starting at x 10.4 sits in a widget at 10, which leaves 0.4; with an inset of 6 the
    // text starts at 6.4.
    return offset + QPointF(textInset_, textInset_);
}

// The reverse of the translate and scale in paintEvent(). A factor that is not positive counts as
// 1, to keep the division defined.
QPointF PinTextEditor::toLayout(QPointF widgetPoint) const {
    const double factor = textLayout().factor > 0 ? textLayout().factor : 1;
    return (widgetPoint - textOrigin()) / factor;
}

// Returns -1 without a layout and also for one without lines; a position that belongs to no line
// counts for the last line.
int PinTextEditor::lineIndexOf(int shownPosition) const {
    const AnnotationTextLayout& text = textLayout();
    if (!text.layout) return -1;
    const QTextLine line = text.layout->lineForTextPosition(shownPosition);
    return line.isValid() ? line.lineNumber() : text.layout->lineCount() - 1;
}

QRectF PinTextEditor::caretRect() const {
    const AnnotationTextLayout& text = textLayout();
    const double factor = text.factor;
    const QPointF origin = textOrigin();
    // Grows with the text in half-point steps and never falls under 1: factor 1 gives 1.5, factor
    // 2 gives 3, and factor 0.4 would give 0.5 and is raised to 1.
    const double caretWidth = std::max(1.0, std::round(factor * 3) / 2);
    if (!text.layout || text.layout->lineCount() == 0) {
        // Without a line to measure, the caret takes the height of the font: the layout's own,
        // scaled, or else the widget's.
        const double h =
            text.layout ? QFontMetricsF(text.layout->font()).height() * factor : fontMetrics().height();
        return QRectF(origin.x(), origin.y(), caretWidth, h);
    }
    const QTextLayout& layout = *text.layout;
    // While an input method composes, the caret stands inside the composition.
    const int position = preedit_.isEmpty() ? textCursor().position() : preeditAt_ + preeditCaret_;
    QTextLine line = layout.lineForTextPosition(position);
    if (!line.isValid()) line = layout.lineAt(layout.lineCount() - 1);
    double x = line.cursorToX(position);
    double y = line.y();
    // A space typed at the end of a full line hangs past it; the caret then
    // stands at the start of the line the editor grows by.
    if (text.hangingWhitespace && position == layout.text().size() &&
        line.lineNumber() == layout.lineCount() - 1) {
        x = 0;
        y += lineHeight(line);
    }
    // The width already follows the factor, so only the place and the height are scaled here.
    return QRectF(origin.x() + x * factor, origin.y() + y * factor, caretWidth, lineHeight(line) * factor);
}

int PinTextEditor::positionAt(QPointF point) const {
    const AnnotationTextLayout& text = textLayout();
    if (!text.layout || text.layout->lineCount() == 0) return 0;
    const QTextLayout& layout = *text.layout;
    const QPointF p = toLayout(point);
    QTextLine line = layout.lineAt(0);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine candidate = layout.lineAt(i);
        line = candidate;
        if (p.y() < candidate.y() + lineHeight(candidate)) break;
    }
    // Picks the gap between characters nearest to the point, counted in the shown text, and
    // converts it for the document's cursor.
    return fromShown(line.xToCursor(p.x(), QTextLine::CursorBetweenCharacters));
}

// --- Drawing ----------------------------------------------------------------

void PinTextEditor::repaintAll() { viewport()->update(); }

void PinTextEditor::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const QPointF inset(textInset_, textInset_);
    // Taking the inset off the text origin gives back the pill's exact corner. Without a valid
    // frame the pill covers the whole widget.
    const QRectF pill(textOrigin() - inset, frame_.isValid() ? frame_.size() : QSizeF(size()));
    QPainterPath rounded;
    rounded.addRoundedRect(pill, pillRadius_, pillRadius_);
    painter.fillPath(rounded, pillColor_);

    const AnnotationTextLayout& text = textLayout();
    if (!text.layout) return;

    QList<QTextLayout::FormatRange> selections;
    const QTextCursor cursor = textCursor();
    // The layout counts positions in the shown text. They equal the document's only while nothing
    // is being composed, so the document's selection is marked only then.
    if (!preedit_.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = preeditAt_;
        range.length = int(preedit_.size());
        range.format.setFontUnderline(true);
        selections.append(range);
    } else if (cursor.hasSelection()) {
        QTextLayout::FormatRange range;
        range.start = cursor.selectionStart();
        range.length = cursor.selectionEnd() - cursor.selectionStart();
        range.format.setBackground(
            palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        range.format.setForeground(
            palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
        selections.append(range);
    }

    painter.save();
    painter.setPen(textColor_);
    // Translated before it is scaled, so the origin itself is not scaled: with origin 6.4 and
    // factor 2, layout x 10 lands at 26.4.
    painter.translate(textOrigin());
    painter.scale(text.factor, text.factor);
    text.layout->draw(&painter, QPointF(0, 0), selections);
    painter.restore();

    // Must follow restore(), since caretRect() already answers in widget coordinates and would be
    // scaled twice.
    if (hasFocus() && !cursor.hasSelection()) painter.fillRect(caretRect(), textColor_);
}

void PinTextEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // A geometry set from outside replaces the exact frame.
    if (frame_.isValid() && coveringRect(frame_) != geometry()) frame_ = QRectF(geometry());
    placeGrip();
    repaintAll();
}

void PinTextEditor::placeGrip() {
    if (!grip_) return;
    const int edge = kGripSize + kGripInset;
    // Stands in the bottom-right corner. In an editor smaller than the grip the position stops at
    // 0, so the grip is cut at the right and bottom.
    grip_->setGeometry(std::max(width() - edge, 0), std::max(height() - edge, 0), kGripSize, kGripSize);
    grip_->raise();
}

// --- Keys -------------------------------------------------------------------

PinTextEditor::KeyRole PinTextEditor::keyRole(const QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            return KeyRole::cancel;
        // This is the keypad's key and commits without a modifier, whereas the main Return commits
        // only with Ctrl.
        case Qt::Key_Enter:
            return KeyRole::commit;
        case Qt::Key_Return:
            return (event->modifiers() & Qt::ControlModifier) ? KeyRole::commit : KeyRole::lineBreak;
        default:
            return KeyRole::none;
    }
}

// Posts the callback to the event loop, so it runs after keyPressEvent() has returned and no key
// handler is on the stack when the host closes the editor.
void PinTextEditor::runLater(const std::function<void()>& callback) {
    // The context object drops the call when the editor is gone by then.
    QMetaObject::invokeMethod(
        this,
        [callback] {
            if (callback) callback();
        },
        Qt::QueuedConnection);
}

bool PinTextEditor::event(QEvent* event) {
    // The editor's keys win over the application's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (keyRole(key) != KeyRole::none) {
            // An accepted override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent() then handles, in place of a shortcut on the same key.
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void PinTextEditor::keyPressEvent(QKeyEvent* event) {
    switch (keyRole(event)) {
        case KeyRole::commit: {
            // Accepted before the callback is checked: an ignored key would travel on to the
            // parent widget.
            event->accept();
            if (!onCommit) return;
            QPointer<PinTextEditor> self(this);
            // By the time this runs the editor may be gone or the host may have cleared the
            // callback, so both are checked again. The copy lets the callback replace onCommit
            // while it runs.
            runLater([self] {
                if (!self || !self->onCommit) return;
                const auto commit = self->onCommit;
                commit();
            });
            return;
        }
        case KeyRole::cancel: {
            event->accept();
            if (!onCancel) return;
            QPointer<PinTextEditor> self(this);
            runLater([self] {
                if (!self || !self->onCancel) return;
                const auto cancel = self->onCancel;
                cancel();
            });
            return;
        }
        case KeyRole::lineBreak:
            event->accept();
            // Inserted here for Return with or without Shift, so both give the same break.
            insertPlainText(QStringLiteral("\n"));
            return;
        case KeyRole::none:
            break;
    }
    // A false answer leaves the key to the base class, which also handles typing and moves by
    // character.
    if (moveByLayout(event)) return;
    QPlainTextEdit::keyPressEvent(event);
}

// Line-wise caret moves follow the lines the user sees, which are those of
// the host's layout, not the text field's own.
bool PinTextEditor::moveByLayout(QKeyEvent* event) {
    const AnnotationTextLayout& text = textLayout();
    // While a composition is shown, layout and document positions differ, and the moves below
    // treat them as equal.
    if (!preedit_.isEmpty() || !text.layout || text.layout->lineCount() == 0) return false;
    const QTextLayout& layout = *text.layout;

    enum class Move { up, down, lineStart, lineEnd };
    Move move;
    bool select = false;
    if (event->matches(QKeySequence::MoveToPreviousLine)) {
        move = Move::up;
    } else if (event->matches(QKeySequence::SelectPreviousLine)) {
        move = Move::up;
        select = true;
    } else if (event->matches(QKeySequence::MoveToNextLine)) {
        move = Move::down;
    } else if (event->matches(QKeySequence::SelectNextLine)) {
        move = Move::down;
        select = true;
    } else if (event->matches(QKeySequence::MoveToStartOfLine)) {
        move = Move::lineStart;
    } else if (event->matches(QKeySequence::SelectStartOfLine)) {
        move = Move::lineStart;
        select = true;
    } else if (event->matches(QKeySequence::MoveToEndOfLine)) {
        move = Move::lineEnd;
    } else if (event->matches(QKeySequence::SelectEndOfLine)) {
        move = Move::lineEnd;
        select = true;
    } else {
        return false;
    }

    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    const int lineIndex = std::max(lineIndexOf(position), 0);
    const QTextLine line = layout.lineAt(lineIndex);
    const QString plain = toPlainText();
    int target = position;
    switch (move) {
        case Move::up:
        case Move::down: {
            const int next = lineIndex + (move == Move::up ? -1 : 1);
            if (next < 0)
                target = 0;
            else if (next >= layout.lineCount())
                target = int(plain.size());
            else
                target = layout.lineAt(next).xToCursor(line.cursorToX(position));
            break;
        }
        case Move::lineStart:
            target = line.textStart();
            break;
        case Move::lineEnd: {
            // When "one two" wraps after the space, the first line starts at 0 and has length 4.
            // Position 4 is already the start of the next line, so the step back to 3 keeps the
            // caret on this one.
            target = line.textStart() + line.textLength();
            // Stop before the break or the space that ends a wrapped line.
            const bool lastLine = lineIndex == layout.lineCount() - 1;
            if (!lastLine && target > line.textStart() && isWhitespaceOrBreak(plain.at(target - 1))) --target;
            break;
        }
    }
    // The lines come from the host's layouter, so the target is held within the document;
    // QTextCursor refuses a position outside it.
    cursor.setPosition(std::clamp(target, 0, int(plain.size())),
                       select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    event->accept();
    return true;
}

// --- Focus ------------------------------------------------------------------

void PinTextEditor::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // The caret and the colours of the selection depend on the focus, so both focus events
    // repaint.
    repaintAll();
}

void PinTextEditor::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    repaintAll();
    const Qt::FocusReason reason = event->reason();
    // Switching to another window or opening a menu only interrupts the edit; the focus normally
    // comes back, so the end is not announced.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    // Comes last, so that nothing here touches the editor after a slot has reacted to the end of
    // editing.
    emit editingFinished();
}

// --- Mouse ------------------------------------------------------------------

void PinTextEditor::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The first click into an inactive window acts at once and brings the
    // keyboard along.
    if (!isActiveWindow()) window()->activateWindow();
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    const int position = positionAt(event->position());
    QTextCursor cursor = textCursor();
    if (event->button() == Qt::LeftButton) {
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        // Shift keeps the anchor, so the press extends the selection to the point; a plain press
        // drops it.
        cursor.setPosition(position, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        selecting_ = true;
        return;
    }
    if (event->button() == Qt::MiddleButton) pasteSelectionAt(position);
}

void PinTextEditor::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // Only a press that set selecting_ starts a drag selection. A double click leaves it false, so
    // small movements with the button held do not undo the selected word.
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void PinTextEditor::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !selecting_) return;
    selecting_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms, X11 among them, have this second clipboard for pasting with the middle
    // button. selectedText() separates paragraphs with U+2029, which is turned into the line feed
    // that other programs expect.
    if (textCursor().hasSelection() && clipboard->supportsSelection())
        clipboard->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'),
                           QClipboard::Selection);
}

void PinTextEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(positionAt(event->position()));
    cursor.select(QTextCursor::WordUnderCursor);
    setTextCursor(cursor);
    selecting_ = false;
}

void PinTextEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Has to run first: the base class inserts the committed text and moves the cursor, and the
    // position read below is the place after that text.
    QPlainTextEdit::inputMethodEvent(event);
    const QString preedit = event->preeditString();
    int caret = int(preedit.size());
    // Without a cursor attribute the caret stays at the end of the composition; a given start is
    // held within it.
    for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor) caret = std::clamp(a.start, 0, int(preedit.size()));
    const int at = textCursor().position();
    // These three values describe the whole composition. When none has changed, the layout stays
    // valid and no signal is sent.
    if (preedit == preedit_ && caret == preeditCaret_ && at == preeditAt_) return;
    preedit_ = preedit;
    preeditCaret_ = caret;
    preeditAt_ = at;
    layout_.reset();
    repaintAll();
    emit shownTextChanged();
}

QVariant PinTextEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Input methods place their candidate window by this rectangle. The base class would answer
    // from its own lines, not from the caret that is drawn.
    if (query == Qt::ImCursorRectangle) return caretRect().toAlignedRect();
    return QPlainTextEdit::inputMethodQuery(query);
}

}  // namespace tolva
