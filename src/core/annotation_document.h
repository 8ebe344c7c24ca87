#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QUuid>
#include <nlohmann/json_fwd.hpp>

#include "core/annotation_stroke.h"
#include "core/annotation_text.h"
#include "core/size.h"

namespace tolva {

// What is drawn on one image (a pin) or canvas (the screen drawing): strokes in
// drawing order (a later one lies above an earlier one), then all text notes
// above every stroke, in list order. Identifiers are not required to be unique.
//
// Both lists are implicitly shared: copying a document is cheap, and a copy
// only pays for the strokes it changes.
struct AnnotationDocument {
    QList<AnnotationStroke> strokes;
    QList<AnnotationText> texts;

    // No stroke and no note; a stroke without points or a note with empty text
    // still counts.
    bool isEmpty() const { return strokes.isEmpty() && texts.isEmpty(); }
    qsizetype annotationCount() const { return strokes.size() + texts.size(); }

    void addStroke(const AnnotationStroke& stroke) { strokes.append(stroke); }
    void addText(const AnnotationText& text) { texts.append(text); }
    // Removes every stroke (note) with that identifier; the others keep their
    // order.
    void removeStroke(const QUuid& id);
    void removeText(const QUuid& id);
    // The first stroke (note) with that identifier; null when there is none.
    const AnnotationStroke* findStroke(const QUuid& id) const;
    const AnnotationText* findText(const QUuid& id) const;

    // Hit-testing. The point, tolerance and image size share one unit (image
    // pixels, view points); a stroke is hit where its painted line is (only
    // the outline of a rectangle or ellipse, never its inside). Notes take no
    // part.
    //
    // The distance from p to the segment a–b (to a when the ends coincide).
    static double distance(Point p, Point a, Point b);
    // The stroke nearest to the point within the tolerance; among equally
    // near strokes the lower index (drawn earlier) wins. Absent for an image
    // without area.
    std::optional<qsizetype> strokeIndex(Point point, double tolerance, Size imageSize) const;
    // Removes the one stroke strokeIndex() finds; true when it removed one.
    bool eraseStroke(Point point, double tolerance, Size imageSize);

    // Order matters; strokes and notes compare element by element.
    friend bool operator==(const AnnotationDocument&, const AnnotationDocument&) = default;
};

// The JSON form: {"strokes": [...], "texts": [...]}, every field written in
// its fixed order, identifiers as upper-case canonical UUID text. Writing
// fails as a whole (nullopt) when any number is not finite.
std::optional<nlohmann::ordered_json> annotationDocumentToJson(const AnnotationDocument& document);
// Reading is lenient about a stroke's missing or null keys (defaults: a new
// random identifier, no points, red, width 0.006, freehand) and strict about
// everything else: one element that does not read fails the whole document.
// nullopt means unreadable, which is never the same as the empty document.
std::optional<AnnotationDocument> annotationDocumentFromJson(const nlohmann::ordered_json& j);

// The compact JSON text of a document (the screen-drawing file's content), or
// nullopt when a number is not finite.
std::optional<QByteArray> encodeAnnotationDocument(const AnnotationDocument& document);
// nullopt when the bytes are not JSON or not a readable document.
std::optional<AnnotationDocument> decodeAnnotationDocument(QByteArrayView bytes);

}  // namespace tolva
