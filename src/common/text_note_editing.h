#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QUuid>

#include "common/pin_text_editor.h"
#include "core/annotation_color.h"
#include "core/annotation_history.h"
#include "core/annotation_text.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace tolva {

// The in-place editing of one text note on a canvas that shows an annotation
// document (a pin's picture, the screen drawing): the note being edited, its
// editor's place, style and size as the text and the wrap-width grip change,
// and storing the note as one undo step. The canvas decides where a note
// starts and hears when the editor comes and goes.
class TextNoteEditing {
public:
    // Where the canvas shows its notes: `area`, in canvas coordinates, holds
    // the notes' normalised coordinates; notes are measured against
    // `natural` at `scale`.
    struct Space {
        Rect area;
        Size natural;
        double scale = 1;
    };
    struct Host {
        QWidget* canvas = nullptr;
        std::function<Space()> space;
        QString editorObjectName;
        // Empty: the editor keeps its own.
        QString editorAccessibleName;
        // Notes are stored exactly as typed, or trimmed of surrounding blanks.
        bool keepsTextAsTyped = false;
        std::function<void()> editorShown;
        // The editor went; `ended` when the editing ended with it (not when
        // another editor replaces it).
        std::function<void(bool ended)> editorRemoved;
        // A commit changed the document (one undo step).
        std::function<void()> documentChanged;
        // The editor lost the focus to another widget of the application.
        std::function<void()> focusLeft;
    };
    // What is being edited.
    struct Note {
        std::optional<QUuid> id;  // none for a new note
        Point position;
        AnnotationColor color = AnnotationColor::Red;
        double fontSize = 0.045;
        double maxWidth = 0.5;
        bool widthIsManual = false;
    };

    // The closest an editor comes to the right edge of the area or canvas.
    static constexpr double kRightMargin = 6;
    static constexpr double kLineHeightRatio = 1.4;

    TextNoteEditing(Host host, AnnotationHistory& history);
    // Cuts the open editor's signals off before the canvas's children go.
    ~TextNoteEditing();
    TextNoteEditing(const TextNoteEditing&) = delete;
    TextNoteEditing& operator=(const TextNoteEditing&) = delete;

    PinTextEditor* editor() const { return editor_; }
    bool isClosing() const { return closing_; }
    Note& note() { return note_; }
    const Note& note() const { return note_; }
    // The edited note with `text`, as it would be stored.
    AnnotationText noteWith(const QString& text) const;
    // The edited note's font size in canvas units.
    double fontSize() const;

    // Takes the note with this id for editing and shows its editor; false
    // when the document has no such note.
    bool beginExisting(const QUuid& id);
    // Shows the editor for `text`, laid out as the note being edited, in
    // place of an open one.
    void present(const AnnotationText& text);
    // Styles and sizes the editor again after the space changed (zoom).
    void restyle();
    void fitToText();
    void fitHeight();
    // A drag of the wrap-width grip by `dx` canvas units.
    void dragWidth(double dx);
    // Ends the editor and stores its note: a new note is added, a changed
    // one replaced in place, an emptied one removed; an unchanged note
    // changes nothing.
    void commit();
    // Ends the editor and keeps the document as it is.
    void cancel();
    // Closes the editor (the note being edited stays chosen).
    void remove(bool ended);

private:
    // The edited note's padding and smallest editor width, and the right
    // edge no editor passes, for the canvas's note area.
    struct Room {
        double pad;
        double minWidth;
        double right;
    };
    Room room(const Rect& area) const;
    double naturalTextWidth(const QString& text) const;
    void setFrame(const QRectF& frame);

    Host host_;
    AnnotationHistory& history_;
    QPointer<PinTextEditor> editor_;
    Note note_;
    bool closing_ = false;
};

}  // namespace tolva
