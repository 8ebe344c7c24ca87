/*
 * Keeps one text editor open over a canvas and turns its result into a change of the annotation
 * history. present() closes an open editor, builds a new one from note_ and wires its callbacks;
 * typing then goes to fitToText() and the grip to dragWidth(), both of which set the width first
 * and leave the height to fitHeight(). commit() and cancel() both close through remove(), and only
 * commit() writes to the history. note_ holds the style and wrap width throughout, so it must be
 * filled before present() runs.
 */
#include "common/text_note_editing.h"

#include <algorithm>
#include <cmath>

#include <QTextCursor>

#include "core/annotation_text_renderer.h"

namespace tolva {

namespace {

// Guards the layout code against an empty note area; dragWidth() divides by its width.
bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }

}  // namespace

TextNoteEditing::TextNoteEditing(Host host, AnnotationHistory& history)
    : host_(std::move(host)), history_(history) {}

TextNoteEditing::~TextNoteEditing() {
    if (editor_) editor_->disconnect(host_.canvas);
}

// A new note gets a null id here; commit() replaces it with a fresh one before storing.
AnnotationText TextNoteEditing::noteWith(const QString& text) const {
    AnnotationText note;
    note.id = note_.id.value_or(QUuid());
    note.text = text;
    note.position = note_.position;
    note.color = note_.color;
    note.fontSize = note_.fontSize;
    note.maxWidth = note_.maxWidth;
    return note;
}

double TextNoteEditing::fontSize() const {
    const Space space = host_.space();
    return AnnotationTextRenderer::fontSize(noteWith({}), space.natural, space.scale);
}

bool TextNoteEditing::beginExisting(const QUuid& id) {
    const AnnotationText* found = history_.document().findText(id);
    if (!found) return false;
    // Copied, because present() runs host callbacks before it is done with the text.
    const AnnotationText text = *found;
    note_ = Note{text.id, text.position, text.color, text.fontSize, text.maxWidth, false};
    present(text);
    return true;
}

void TextNoteEditing::present(const AnnotationText& text) {
    // Runs before the area check, so with an empty area the old editor still closes and none
    // replaces it.
    remove(false);
    const Space space = host_.space();
    const Rect& r = space.area;
    if (!hasArea(r)) return;

    QWidget* canvas = host_.canvas;
    const double ps = AnnotationTextRenderer::fontSize(text, space.natural, space.scale);
    const double pad = AnnotationTextRenderer::padding(text, space.natural, space.scale);
    const Size box = AnnotationTextRenderer::size(text, space.natural, space.scale);
    const QPointF origin(r.minX() + r.width() * text.position.x, r.minY() + r.height() * text.position.y);

    const double minWidth = 3 * ps + 2 * pad;
    const double available = std::min(double(canvas->width()), r.maxX()) - origin.x() - kRightMargin;
    // The wrap width, cut to the room on the right but never below the minimum. With ps 20 and pad
    // 4 the minimum is 68; an area 400 wide at maxWidth 0.5 gives 208, and 150 available cuts that
    // to 150. With only 30 available the editor keeps 68 and passes the margin.
    const double limit = std::max(minWidth, std::min(r.width() * note_.maxWidth + 2 * pad, available));
    const double editorWidth = note_.widthIsManual ? limit : std::min(std::max(minWidth, box.width), limit);
    const double editorHeight = std::max(kLineHeightRatio * ps + 2 * pad, box.height);

    auto* editor = new PinTextEditor(canvas);
    editor->setObjectName(host_.editorObjectName);
    if (!host_.editorAccessibleName.isEmpty()) editor->setAccessibleName(host_.editorAccessibleName);
    editor_ = editor;
    restyle();
    editor->setPlainText(text.text);
    setFrame(QRectF(origin, QSizeF(std::max(editorWidth, 40.0), std::max(editorHeight, 24.0))));
    // The callbacks are plain functions on the editor, not connections that end with the canvas,
    // so they check for themselves that it still exists.
    QPointer<QWidget> alive(canvas);
    editor->onCommit = [this, alive] {
        if (alive) commit();
    };
    editor->onCancel = [this, alive] {
        if (alive) cancel();
    };
    editor->onResize = [this, alive](double dx) {
        if (alive) dragWidth(dx);
    };
    // Connected after the text is set, so filling the editor does not trigger a fit; the explicit
    // fitToText() below does the first one.
    QObject::connect(editor, &PinTextEditor::shownTextChanged, canvas, [this, editor] {
        if (editor == editor_) fitToText();
    });
    QObject::connect(editor, &PinTextEditor::editingFinished, canvas, [this, editor] {
        // The focus change that remove() causes must not be reported as the user leaving.
        if (editor != editor_ || closing_) return;
        if (host_.focusLeft) host_.focusLeft();
    });
    editor->show();
    fitToText();
    editor->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    if (host_.editorShown) host_.editorShown();
}

void TextNoteEditing::restyle() {
    PinTextEditor* editor = editor_;
    if (!editor) return;
    const AnnotationText text = noteWith(editor->toPlainText());
    const Space space = host_.space();
    const double pad = AnnotationTextRenderer::padding(text, space.natural, space.scale);
    // The text field's own font only serves input methods and accessibility;
    // the text is laid out and drawn as the note will be.
    editor->setFont(AnnotationTextRenderer::font(text, space.natural, space.scale));
    editor->setTextInset(pad);
    editor->setTextColor(text.color.toQColor());
    editor->setPillColor(AnnotationTextRenderer::backgroundColor(text.color));
    editor->setPillRadius(std::max(pad * 1.6, 2.0));
    // Reads the space and note_ at each call, so a new zoom or wrap width applies without
    // installing another layouter.
    editor->setTextLayouter([this](const QString& shown) {
        const Space now = host_.space();
        return AnnotationTextRenderer::textLayout(noteWith(shown), now.natural, now.scale);
    });
}

void TextNoteEditing::setFrame(const QRectF& frame) {
    if (editor_) editor_->setFrame(frame);
}

double TextNoteEditing::naturalTextWidth(const QString& text) const {
    if (text.isEmpty()) return 0;
    AnnotationText unwrapped = noteWith(text);
    // Wide enough for any line of a note.
    unwrapped.maxWidth = 1e6;
    const Space space = host_.space();
    // Rounded up so the automatic width is not a fraction too narrow for its longest line.
    return std::ceil(AnnotationTextRenderer::textSize(unwrapped, space.natural, space.scale).width);
}

// `right` does not include kRightMargin; callers subtract it.
TextNoteEditing::Room TextNoteEditing::room(const Rect& area) const {
    const double ps = fontSize();
    const double pad = ps * AnnotationTextRenderer::paddingRatio;
    return {pad, 3 * ps + 2 * pad, std::min(double(host_.canvas->width()), area.maxX())};
}

void TextNoteEditing::fitToText() {
    PinTextEditor* editor = editor_;
    const Rect r = host_.space().area;
    if (!editor || !hasArea(r)) return;
    const auto [pad, minWidth, right] = room(r);
    QRectF frame = editor->frame();
    const double available = right - frame.x() - kRightMargin;
    // The widest the editor may be. A manual width stays here, while an automatic one shrinks to
    // the text: natural width 120 with pad 4 gives 128 under a limit of 208.
    double w = std::max(minWidth, std::min(r.width() * note_.maxWidth + 2 * pad, available));
    if (!note_.widthIsManual)
        w = std::min(w, std::max(minWidth, 2 * pad + naturalTextWidth(editor->shownText())));
    // The pill always covers the text as it will be drawn, also where the
    // canvas's edge leaves less room than the note's wrap width.
    w = std::max(w, editor->textLayout().textSize.width + 2 * pad);
    frame.setWidth(std::max(w, 40.0));
    setFrame(frame);
    fitHeight();
}

void TextNoteEditing::fitHeight() {
    PinTextEditor* editor = editor_;
    if (!editor) return;
    const double inset = editor->textInset();
    const double lineHeight = fontSize() * kLineHeightRatio;
    // The laid-out height already counts a line for a space hanging at the
    // end of a full line.
    const double used = editor->textLayout().textSize.height;
    QRectF frame = editor->frame();
    // At least one line high: font size 20 and inset 4 give 28 + 8 = 36, and 56 of laid-out text
    // gives 64.
    frame.setHeight(std::max(2 * inset + lineHeight, used + 2 * inset));
    setFrame(frame);
}

void TextNoteEditing::dragWidth(double dx) {
    PinTextEditor* editor = editor_;
    const Rect r = host_.space().area;
    if (!editor || !hasArea(r)) return;
    const auto [pad, minWidth, right] = room(r);
    QRectF frame = editor->frame();
    const double limit = right - frame.x();
    const double newWidth =
        std::min(std::max(minWidth, limit - kRightMargin), std::max(minWidth, frame.width() + dx));
    note_.widthIsManual = true;
    // Reverses the width formula of fitToText(): 208 wide with pad 4 in an area of 400 stores 0.5.
    note_.maxWidth = std::clamp((newWidth - 2 * pad) / r.width(), 0.03, 1.0);
    // The text is unchanged but wraps differently now, so the old layout must go before
    // fitHeight() measures it.
    editor->invalidateTextLayout();
    frame.setWidth(newWidth);
    setFrame(frame);
    fitHeight();
}

void TextNoteEditing::commit() {
    PinTextEditor* editor = editor_;
    if (!editor) return;
    const QString typed = editor->toPlainText();
    const QString text = host_.keepsTextAsTyped ? typed : typed.trimmed();
    // The id, text and note are taken before remove() lets go of the editor.
    const std::optional<QUuid> id = note_.id;
    AnnotationText note = noteWith(text);
    remove(true);
    note_.id.reset();

    // Looked up after the host's editorRemoved callback, which may have changed the document.
    const AnnotationText* existing = id ? history_.document().findText(*id) : nullptr;
    if (text.trimmed().isEmpty()) {
        // An emptied note is deleted; a new one left empty leaves no trace.
        if (!existing) return;
        history_.perform([&](AnnotationDocument& d) { d.removeText(*id); });
    } else if (existing) {
        // An unchanged note adds no undo step and does not report documentChanged.
        if (*existing == note) return;
        // Replaced in place, so the drawing order stays.
        history_.perform([&](AnnotationDocument& d) {
            for (AnnotationText& t : d.texts) {
                if (t.id != *id) continue;
                t = note;
                break;
            }
        });
    } else {
        // A note whose id has left the document meanwhile is added again under that id.
        if (!id) note.id = QUuid::createUuid();
        history_.perform([&](AnnotationDocument& d) { d.addText(note); });
    }
    if (host_.documentChanged) host_.documentChanged();
}

void TextNoteEditing::cancel() {
    remove(true);
    note_.id.reset();
}

void TextNoteEditing::remove(bool ended) {
    PinTextEditor* editor = editor_;
    if (!editor) return;
    QWidget* canvas = host_.canvas;
    closing_ = true;
    editor->disconnect(canvas);
    editor->onCommit = nullptr;
    editor->onCancel = nullptr;
    editor->onResize = nullptr;
    // The canvas takes the focus before the editor goes, so that it does not
    // wander to another widget of the window; a widget the user has just
    // given the focus (a click elsewhere in the window) keeps it.
    const QWidget* focused = canvas->window()->focusWidget();
    if (!focused || focused == editor || focused == canvas || editor->isAncestorOf(focused))
        canvas->setFocus(Qt::OtherFocusReason);
    editor->hide();
    // Deferred, since this can run inside one of the editor's own callbacks.
    editor->deleteLater();
    editor_ = nullptr;
    closing_ = false;
    // Called last, when editor() is already null, so the host may open another editor from here.
    if (host_.editorRemoved) host_.editorRemoved(ended);
}

}  // namespace tolva
