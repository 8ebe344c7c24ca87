/*
 * Stores, searches and serialises the strokes and notes drawn on an image. Saving builds a JSON
 * tree from the leaves up and decoding walks it back down; in both directions a failure in one
 * element is passed up as nullopt, so no partial document comes out. Hit-testing scales the stored
 * fractions to the caller's units, measures the distance to each stroke's outline and keeps the
 * nearest. Erasing removes the stroke at the index that search returns.
 */
#include "core/annotation_document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/annotation_shape_geometry.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

// --- writing ---

bool finite(double v) { return std::isfinite(v); }

std::string uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// A number that is not finite would be written as null, and readPoint would then refuse the saved
// file. Failing here keeps unreadable output from being produced.
std::optional<Json> pointToJson(const Point& p) {
    if (!finite(p.x) || !finite(p.y)) return std::nullopt;
    return Json::array({p.x, p.y});
}

std::optional<Json> strokeToJson(const AnnotationStroke& stroke) {
    Json points = Json::array();
    for (const Point& p : stroke.points) {
        auto point = pointToJson(p);
        if (!point) return std::nullopt;
        points.push_back(std::move(*point));
    }
    auto color = annotationColorToJson(stroke.color);
    // The width is checked along with the colour, before the object is built, so nothing below
    // this line can fail on a number.
    if (!color || !finite(stroke.width)) return std::nullopt;
    Json j = Json::object();
    j["id"] = uuidText(stroke.id);
    j["points"] = std::move(points);
    j["color"] = std::move(*color);
    j["width"] = stroke.width;
    j["kind"] = std::string(annotationStrokeKindName(stroke.kind));
    return j;
}

std::optional<Json> textToJson(const AnnotationText& note) {
    auto position = pointToJson(note.position);
    auto color = annotationColorToJson(note.color);
    if (!position || !color || !finite(note.fontSize) || !finite(note.maxWidth)) return std::nullopt;
    Json j = Json::object();
    j["id"] = uuidText(note.id);
    j["text"] = note.text.toStdString();
    j["position"] = std::move(*position);
    j["color"] = std::move(*color);
    j["fontSize"] = note.fontSize;
    j["maxWidth"] = note.maxWidth;
    return j;
}

// --- reading ---

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Only the canonical 36-character form, in either case (QUuid alone would
// also take braces and other shapes).
std::optional<QUuid> readUuid(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    const std::string& s = j.get_ref<const std::string&>();
    // The fixed length comes first, so the loop can test dashes by position: groups of 8, 4, 4, 4
    // and 12 digits put them at 8, 13, 18 and 23.
    if (s.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !isHex(s[i])) return std::nullopt;
    }
    return QUuid::fromString(QLatin1StringView(s.data(), qsizetype(s.size())));
}

// Integers and decimals both become doubles, so 1 and 1.0 read the same. A number in quotes is a
// string and is refused.
std::optional<double> readNumber(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    return j.get<double>();
}

std::optional<Point> readPoint(const Json& j) {
    // The size must be checked before indexing, because reading past the end of a const array is
    // undefined. It also refuses triples such as [0.5, 0.25, 1].
    if (!j.is_array() || j.size() != 2) return std::nullopt;
    const auto x = readNumber(j[0]);
    const auto y = readNumber(j[1]);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// An empty array is a successful read with no points, distinct from nullopt, which means that the
// value was no array or held a bad point.
std::optional<QList<Point>> readPoints(const Json& j) {
    if (!j.is_array()) return std::nullopt;
    QList<Point> points;
    points.reserve(qsizetype(j.size()));
    for (const Json& element : j) {
        const auto p = readPoint(element);
        if (!p) return std::nullopt;
        points.append(*p);
    }
    return points;
}

std::optional<AnnotationStrokeKind> readKind(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    return annotationStrokeKindFromName(j.get_ref<const std::string&>());
}

// The value under a key that is present and not null, else nullptr.
const Json* presentValue(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    // The pointer refers into the parsed tree and is valid only as long as that tree lives
    // unchanged, so the readers copy values out before returning.
    return &*it;
}

// Each stroke key is optional: missing or null takes its default; present with
// a value that does not read fails the stroke.
std::optional<AnnotationStroke> readStroke(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    AnnotationStroke stroke;
    if (const Json* v = presentValue(j, "id")) {
        const auto id = readUuid(*v);
        if (!id) return std::nullopt;
        stroke.id = *id;
    } else {
        // The identifier is drawn anew on each read, so reading the same text twice gives two
        // documents that do not compare equal.
        stroke.id = QUuid::createUuid();
    }
    if (const Json* v = presentValue(j, "points")) {
        auto points = readPoints(*v);
        if (!points) return std::nullopt;
        stroke.points = std::move(*points);
    }
    // A null colour leaves the default in place, but an empty object counts as present, lacks its
    // components and fails the stroke.
    if (const Json* v = presentValue(j, "color")) {
        const auto color = annotationColorFromJson(*v);
        if (!color) return std::nullopt;
        stroke.color = *color;
    }
    if (const Json* v = presentValue(j, "width")) {
        const auto width = readNumber(*v);
        if (!width) return std::nullopt;
        stroke.width = *width;
    }
    if (const Json* v = presentValue(j, "kind")) {
        const auto kind = readKind(*v);
        if (!kind) return std::nullopt;
        stroke.kind = *kind;
    }
    return stroke;
}

// Every note key is required.
std::optional<AnnotationText> readText(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const Json* id = presentValue(j, "id");
    const Json* text = presentValue(j, "text");
    const Json* position = presentValue(j, "position");
    const Json* color = presentValue(j, "color");
    const Json* fontSize = presentValue(j, "fontSize");
    const Json* maxWidth = presentValue(j, "maxWidth");
    // The string test stands last because it dereferences text, which is known to be non-null only
    // once the earlier tests have passed.
    if (!id || !text || !position || !color || !fontSize || !maxWidth || !text->is_string()) {
        return std::nullopt;
    }
    const auto noteId = readUuid(*id);
    const auto notePosition = readPoint(*position);
    const auto noteColor = annotationColorFromJson(*color);
    const auto noteFontSize = readNumber(*fontSize);
    const auto noteMaxWidth = readNumber(*maxWidth);
    // All the values are checked together before any is dereferenced to build the note.
    if (!noteId || !notePosition || !noteColor || !noteFontSize || !noteMaxWidth) return std::nullopt;
    return AnnotationText{*noteId,       QString::fromStdString(text->get_ref<const std::string&>()),
                          *notePosition, *noteColor,
                          *noteFontSize, *noteMaxWidth};
}

// --- hit-testing ---

double pointDistance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance to an open or closed polyline, less half the line width, at least 0;
// absent when there is no line (which no tolerance accepts).
std::optional<double> distanceToPolyline(const QList<Point>& points, Point p, double lineWidth) {
    if (points.size() < 2) return std::nullopt;
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < points.size(); ++i) {
        best = std::min(best, AnnotationDocument::distance(p, points[i - 1], points[i]));
    }
    // Taking off half the width measures from the edge of the line, not its centre. With a width
    // of 4, a point 5 away from the centre is at distance 3, and a point 1 away is on the line, at
    // 0.
    return std::max(best - lineWidth / 2, 0.0);
}

// Distance from p to the painted outline of one stroke, in the caller's units;
// absent for a stroke without an outline (no points, a flat ellipse).
std::optional<double> distanceToStroke(const AnnotationStroke& stroke, Point p, Size imageSize) {
    if (stroke.points.isEmpty()) return std::nullopt;
    // Points are stored as fractions of the image, so x = 0.5 on an image 400 wide becomes 200.
    const auto scaled = [&](Point q) { return Point{q.x * imageSize.width, q.y * imageSize.height}; };
    const Point start = scaled(stroke.points.first());
    const Point end = scaled(stroke.points.last());
    // The line width scales with the image's width alone: 0.006 on an image 1000 wide gives 6,
    // whatever the height.
    const double w = stroke.width * imageSize.width;

    double d = std::numeric_limits<double>::infinity();
    switch (stroke.kind) {
        case AnnotationStrokeKind::freehand:
            // A single point has no segment, so the loop below would leave the distance infinite.
            // It is measured as a dot instead.
            if (stroke.points.size() == 1) {
                d = pointDistance(p, start);
            } else {
                for (qsizetype i = 1; i < stroke.points.size(); ++i) {
                    d = std::min(d, AnnotationDocument::distance(p, scaled(stroke.points[i - 1]),
                                                                 scaled(stroke.points[i])));
                }
            }
            break;
        case AnnotationStrokeKind::rectangle:
            // Start and end are opposite corners here. Only the outline is measured: the centre of
            // a box 100 by 80 is 40 from the nearest side, less half the line width.
            return distanceToPolyline(AnnotationShapeGeometry::rectangleCorners(start, end), p, w);
        case AnnotationStrokeKind::ellipse:
            // The curve is replaced by a chain of short straight segments, so the same polyline
            // measurement serves; the segment count sets how closely it follows the ellipse.
            return distanceToPolyline(AnnotationShapeGeometry::ellipsePoints(
                                          start, end, AnnotationShapeGeometry::hitTestEllipseSegments),
                                      p, w);
        case AnnotationStrokeKind::line:
        case AnnotationStrokeKind::arrow:
            // Up to the minimum length a line is treated as the single point at its start, so it
            // can still be found and erased.
            if (pointDistance(start, end) > AnnotationShapeGeometry::minimumLength) {
                d = AnnotationDocument::distance(p, start, end);
                if (stroke.kind == AnnotationStrokeKind::arrow) {
                    // The head is sized for a line at least 1 wide, the same floor drawStroke in
                    // the flattener gives its pen, so very thin arrows keep a head that can be
                    // hit. Both sides of the head are segments from the tip, and the nearest of
                    // the three parts counts.
                    if (const auto head = AnnotationShapeGeometry::arrowHead(start, end, std::max(w, 1.0))) {
                        d = std::min({d, AnnotationDocument::distance(p, end, head->left),
                                      AnnotationDocument::distance(p, end, head->right)});
                    }
                }
            } else {
                d = pointDistance(p, start);
            }
            break;
    }
    // Freehand strokes, lines and arrows arrive here with a centre-line distance; rectangles and
    // ellipses have already returned with half the width taken off.
    return std::max(d - w / 2, 0.0);
}

}  // namespace

double AnnotationDocument::distance(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double q = dx * dx + dy * dy;
    // q is the squared length of the segment. Coinciding ends make it 0, and dividing by it below
    // would give NaN; the negated test catches a NaN length as well.
    if (!(q > 0)) return pointDistance(p, a);
    // t is how far along the segment the nearest point lies, held between the two ends. For a =
    // (0, 0), b = (10, 0) and p = (13, 4), 130 / 100 = 1.3 becomes 1, so the distance is taken to
    // b and is 5. For p = (4, 3), t is 0.4 and the distance is 3.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / q, 0.0, 1.0);
    return pointDistance(p, {a.x + t * dx, a.y + t * dy});
}

std::optional<qsizetype> AnnotationDocument::strokeIndex(Point point, double tolerance,
                                                         Size imageSize) const {
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(imageSize.width > 0) || !(imageSize.height > 0)) return std::nullopt;
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const auto d = distanceToStroke(strokes[i], point, imageSize);
        // The strict comparison lets the earlier stroke keep a tie. Ties are common where strokes
        // overlap, since a point on the paint of both has distance 0 to each. An absent distance
        // is never a candidate.
        if (d && *d <= tolerance && (!best || *d < bestDistance)) {
            best = i;
            bestDistance = *d;
        }
    }
    return best;
}

bool AnnotationDocument::eraseStroke(Point point, double tolerance, Size imageSize) {
    const auto index = strokeIndex(point, tolerance, imageSize);
    if (!index) return false;
    // Removal goes by index because identifiers may repeat; removeStroke would take every stroke
    // sharing this one's.
    strokes.removeAt(*index);
    return true;
}

void AnnotationDocument::removeStroke(const QUuid& id) {
    strokes.removeIf([&](const AnnotationStroke& s) { return s.id == id; });
}

void AnnotationDocument::removeText(const QUuid& id) {
    texts.removeIf([&](const AnnotationText& t) { return t.id == id; });
}

// The returned pointer refers into the list, so adding or removing strokes can leave it dangling.
// Looping over the const list does not detach it from copies that share it.
const AnnotationStroke* AnnotationDocument::findStroke(const QUuid& id) const {
    for (const AnnotationStroke& s : strokes)
        if (s.id == id) return &s;
    return nullptr;
}

const AnnotationText* AnnotationDocument::findText(const QUuid& id) const {
    for (const AnnotationText& t : texts)
        if (t.id == id) return &t;
    return nullptr;
}

std::optional<Json> annotationDocumentToJson(const AnnotationDocument& document) {
    Json strokes = Json::array();
    for (const AnnotationStroke& stroke : document.strokes) {
        auto j = strokeToJson(stroke);
        // One stroke that cannot be written gives up the whole document, so a caller never saves a
        // file that silently lacks a stroke.
        if (!j) return std::nullopt;
        strokes.push_back(std::move(*j));
    }
    Json texts = Json::array();
    for (const AnnotationText& note : document.texts) {
        auto j = textToJson(note);
        if (!j) return std::nullopt;
        texts.push_back(std::move(*j));
    }
    Json j = Json::object();
    j["strokes"] = std::move(strokes);
    j["texts"] = std::move(texts);
    return j;
}

std::optional<AnnotationDocument> annotationDocumentFromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const Json* strokes = presentValue(j, "strokes");
    const Json* texts = presentValue(j, "texts");
    // Both lists must be present even when they have no elements: {"strokes": [], "texts": []}
    // reads as the empty document, while {} is unreadable.
    if (!strokes || !texts || !strokes->is_array() || !texts->is_array()) return std::nullopt;
    AnnotationDocument document;
    document.strokes.reserve(qsizetype(strokes->size()));
    for (const Json& element : *strokes) {
        auto stroke = readStroke(element);
        if (!stroke) return std::nullopt;
        document.strokes.append(std::move(*stroke));
    }
    for (const Json& element : *texts) {
        auto note = readText(element);
        if (!note) return std::nullopt;
        document.texts.append(std::move(*note));
    }
    return document;
}

std::optional<QByteArray> encodeAnnotationDocument(const AnnotationDocument& document) {
    const auto j = annotationDocumentToJson(document);
    if (!j) return std::nullopt;
    // Texts come from QString and are valid UTF-8; replacing is only a guard so
    // that a stray byte can never make saving fail.
    const std::string text = j->dump(-1, ' ', false, Json::error_handler_t::replace);
    // The length is passed explicitly, and the bytes are copied because the string ends with this
    // function.
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<AnnotationDocument> decodeAnnotationDocument(QByteArrayView bytes) {
    // With exceptions off, malformed input gives a discarded value instead of throwing, so that
    // state has to be tested before the tree is used.
    const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return annotationDocumentFromJson(j);
}

}  // namespace tolva
