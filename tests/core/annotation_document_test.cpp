/*
 * Checks the annotation document as an in-memory value and then as JSON. The first tests build
 * documents from fixed identifiers through two small builders and check counting, removal, lookup
 * and equality. The JSON tests share one deliberately awkward document that must survive encoding
 * and decoding unchanged. The remaining tests pin down the reader, which either returns a whole
 * document or nothing: strokes may leave keys out and get defaults, while notes must be complete.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/annotation_document.h"

namespace tolva {
namespace {

// Fixed identifiers let a test repeat one on purpose and let the JSON tests spell out the expected
// text. They are written in lower case here, while the encoder writes upper case, so comparisons
// through QUuid also show that case carries no meaning.
const QUuid kId1 = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid kId2 = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const QUuid kId3 = QUuid::fromString(QStringLiteral("e4eaaaf2-d142-11e1-b3e4-080027620cdd"));

// The identifier comes first and has no default because most callers are testing what happens when
// identifiers repeat or differ. Passing {} for the points gives a stroke with no points, which the
// document accepts.
AnnotationStroke stroke(const QUuid& id, QList<Point> points = {{0.1, 0.2}},
                        AnnotationStrokeKind kind = AnnotationStrokeKind::freehand) {
    return {id, std::move(points), AnnotationColor::Blue, 0.01, kind};
}

AnnotationText note(const QUuid& id, const QString& text) {
    return {id, text, {0.25, 0.75}, AnnotationColor::Black, 0.05, 0.4};
}

TEST(AnnotationDocumentTest, CountsAndEmptiness) {
    AnnotationDocument d;
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(d.annotationCount(), 0);
    d.addStroke(stroke(kId1, {}));
    EXPECT_FALSE(d.isEmpty()) << "a stroke without points still counts";
    d.addText(note(kId2, QString()));
    d.addText(note(kId2, QStringLiteral("again")));
    EXPECT_EQ(d.annotationCount(), 3) << "an empty note and a repeated identifier still count";
}

TEST(AnnotationDocumentTest, StrokeAccessors) {
    AnnotationStroke s = stroke(kId1, {});
    EXPECT_FALSE(s.isDrawable());
    // With no points, both accessors return something that tests as false instead of reading the
    // first or last element of an empty list.
    EXPECT_FALSE(s.startPoint());
    EXPECT_FALSE(s.endPoint());
    s.points = {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}};
    EXPECT_TRUE(s.isDrawable());
    EXPECT_EQ(s.startPoint(), (Point{0.1, 0.2}));
    EXPECT_EQ(s.endPoint(), (Point{0.5, 0.6}));
}

// The strokes carry identifiers 1, 2, 1, 3, so the two matches are not adjacent. Removing 1 must
// leave 2 and 3 in that order; stopping at the first match would leave three strokes. Notes with
// the same identifier must stay, because strokes and notes are separate lists.
TEST(AnnotationDocumentTest, RemovingByIdentifierRemovesEveryMatchAndKeepsOrder) {
    AnnotationDocument d;
    d.addStroke(stroke(kId1, {{0, 0}}));
    d.addStroke(stroke(kId2, {{1, 1}}));
    d.addStroke(stroke(kId1, {{2, 2}}));
    d.addStroke(stroke(kId3, {{3, 3}}));
    d.addText(note(kId1, QStringLiteral("a")));
    d.addText(note(kId2, QStringLiteral("b")));
    d.addText(note(kId2, QStringLiteral("c")));

    d.removeStroke(kId1);
    // ASSERT rather than EXPECT, since the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(d.strokes.size(), 2);
    EXPECT_EQ(d.strokes[0].id, kId2);
    EXPECT_EQ(d.strokes[1].id, kId3);
    EXPECT_EQ(d.texts.size(), 3) << "removing a stroke leaves notes alone";

    const AnnotationDocument before = d;
    d.removeStroke(QUuid::createUuid());
    d.removeText(QUuid::createUuid());
    EXPECT_EQ(d, before) << "an unknown identifier changes nothing";

    d.removeText(kId2);
    ASSERT_EQ(d.texts.size(), 1);
    EXPECT_EQ(d.texts[0].text, QStringLiteral("a"));
}

TEST(AnnotationDocumentTest, FindingByIdentifierTakesTheFirstMatchOfItsOwnKind) {
    AnnotationDocument d;
    d.addStroke(stroke(kId1, {{0, 0}}));
    d.addStroke(stroke(kId1, {{2, 2}}));
    d.addText(note(kId2, QStringLiteral("b")));
    d.addText(note(kId2, QStringLiteral("c")));

    ASSERT_TRUE(d.findStroke(kId1));
    // The address is compared, so the result must point into the document's own list and not at a
    // copy. The list is not shared with another document here, so the non-const index does not
    // detach it and move its elements.
    EXPECT_EQ(d.findStroke(kId1), &d.strokes[0]);
    ASSERT_TRUE(d.findText(kId2));
    EXPECT_EQ(d.findText(kId2)->text, QStringLiteral("b"));
    EXPECT_FALSE(d.findStroke(kId2)) << "a note's identifier finds no stroke";
    EXPECT_FALSE(d.findText(kId1)) << "a stroke's identifier finds no note";
    EXPECT_FALSE(d.findStroke(kId3));
}

TEST(AnnotationDocumentTest, Equality) {
    AnnotationDocument a;
    a.addStroke(stroke(kId1, {{0, 0}}));
    a.addStroke(stroke(kId2, {{1, 1}}));
    a.addText(note(kId3, QStringLiteral("caf\u00e9")));

    AnnotationDocument same = a;
    EXPECT_EQ(a, same);

    AnnotationDocument reordered;
    reordered.addStroke(a.strokes[1]);
    reordered.addStroke(a.strokes[0]);
    reordered.texts = a.texts;
    EXPECT_NE(a, reordered) << "order matters";

    AnnotationDocument movedPoint = a;
    // The copy shares its lists with the original until this write detaches them. The tiny step
    // from 0 to 1e-9 must already make the documents unequal, so points are not compared with a
    // generous tolerance.
    movedPoint.strokes[0].points[0].x = 1e-9;
    EXPECT_NE(a, movedPoint);
    EXPECT_EQ(a.strokes[0].points[0].x, 0) << "a copy is independent";

    AnnotationDocument decomposed = a;
    // This is a plain e followed by a combining acute accent, against the single character in the
    // first document. QString's own == compares code units and would call them different, so
    // document equality has to handle canonical equivalence itself.
    decomposed.texts[0].text = QStringLiteral("cafe\u0301");
    EXPECT_EQ(a, decomposed) << "texts compare by canonical equivalence";

    // Each entry changes one field of a fresh copy, so each field has to count in the comparison
    // on its own. The unary plus turns each lambda into a plain function pointer; without it every
    // lambda has its own type and the braced list has no common element type.
    for (auto change :
         {+[](AnnotationText& t) { t.fontSize += 0.001; }, +[](AnnotationText& t) { t.maxWidth += 0.001; },
          +[](AnnotationText& t) { t.position.y += 0.001; },
          +[](AnnotationText& t) { t.color = AnnotationColor::White; },
          +[](AnnotationText& t) { t.id = QUuid(); },
          +[](AnnotationText& t) { t.text += QLatin1Char(' '); }}) {
        AnnotationDocument changed = a;
        change(changed.texts[0]);
        EXPECT_NE(a, changed);
    }
}

// --- JSON ---

AnnotationDocument richDocument() {
    // Other tests index into this document: three points in strokes[0], a nextafter value in
    // strokes[1], at least four strokes, and two notes. Keep that layout when adding to it. Some
    // identifiers are random, so two calls give unequal documents and a test must compare against
    // the one it built.
    AnnotationDocument d;
    // Thirds have no short decimal form. The points at -0.5 and 1.25 and the red of 1.5 lie
    // outside 0 to 1, so a reader or writer that clamped them would break the round trip.
    d.addStroke({kId1,
                 {{0.1, 0.2}, {1.0 / 3.0, 2.0 / 3.0}, {-0.5, 1.25}},
                 AnnotationColor{1.5, 0, 0.1, 0.3},
                 0.006,
                 AnnotationStrokeKind::freehand});
    for (AnnotationStrokeKind kind : allAnnotationStrokeKinds) {
        // nextafter gives the very next double above 0.9, which is lost if the writer prints too
        // few digits. The width of 1e-300 is lost if small numbers are written in fixed notation
        // with limited decimals.
        d.addStroke({QUuid::createUuid(),
                     {{0.1, 0.1}, {std::nextafter(0.9, 1.0), 0.7}},
                     AnnotationColor::Green,
                     1e-300,
                     kind});
    }
    d.addStroke({kId2, {}, AnnotationColor::Red, 0, AnnotationStrokeKind::line});
    // The newline and the quotes need JSON escapes, and the emoji takes a surrogate pair in
    // QString but four bytes in UTF-8.
    d.addText({kId3,
               QStringLiteral("Line one\nzwei \u00fc \U0001F600 \"quoted\""),
               {0.5, 0.5},
               AnnotationColor::White,
               0.045,
               0.3});
    // The null QString should come back as an empty string, which Qt treats as equal to a null
    // one.
    d.addText({kId1, QString(), {0, 0}, AnnotationColor::Black, 1e-9, 0});
    return d;
}

TEST(AnnotationDocumentJsonTest, WritesEveryFieldInOrderCompactly) {
    AnnotationDocument d;
    d.addStroke({kId1, {{0.5, 0.25}}, AnnotationColor::Red, 0.006, AnnotationStrokeKind::arrow});
    d.addText({kId2, QStringLiteral("Hi"), {0.1, 0.2}, AnnotationColor::Black, 0.05, 0.4});
    // The comparison is on exact bytes, so it fixes key order, the absence of spaces, upper-case
    // identifiers and whole numbers written as 1.0. A change to any of these alters the stored
    // form even if the reader still accepts it.
    const auto bytes = encodeAnnotationDocument(d);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->toStdString(),
              R"({"strokes":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","points":[[0.5,0.25]],)"
              R"("color":{"red":0.93,"green":0.2,"blue":0.2,"alpha":1.0},"width":0.006,"kind":"arrow"}],)"
              R"("texts":[{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","text":"Hi","position":[0.1,0.2],)"
              R"("color":{"red":0.0,"green":0.0,"blue":0.0,"alpha":1.0},"fontSize":0.05,"maxWidth":0.4}]})");
    // Both lists are written even when empty, because the reader refuses a document that lacks
    // either key.
    EXPECT_EQ(encodeAnnotationDocument(AnnotationDocument{}), QByteArray(R"({"strokes":[],"texts":[]})"));
}

TEST(AnnotationDocumentJsonTest, RoundTripIsExact) {
    const AnnotationDocument d = richDocument();
    const auto bytes = encodeAnnotationDocument(d);
    ASSERT_TRUE(bytes);
    const auto back = decodeAnnotationDocument(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
    // Exactness of doubles and text, not just equality by tolerance.
    EXPECT_EQ(back->strokes[0].points[1].x, 1.0 / 3.0);
    EXPECT_EQ(back->strokes[1].points[1].x, std::nextafter(0.9, 1.0));
    EXPECT_EQ(back->texts[0].text, d.texts[0].text);
    // Encoding the decoded document must give the same bytes, so repeated loading and saving does
    // not drift.
    EXPECT_EQ(encodeAnnotationDocument(*back), bytes);
}

// JSON has no form for NaN or infinity, and nlohmann writes them as null. For a stroke the reader
// takes null as a request for the default, so an infinite width would silently come back as 0.006.
// Refusing the whole document prevents that.
TEST(AnnotationDocumentJsonTest, WritingFailsAsAWholeOnANonFiniteNumber) {
    using Change = void (*)(AnnotationDocument&);
    const Change changes[] = {
        [](AnnotationDocument& d) { d.strokes[0].points[2].y = NAN; },
        [](AnnotationDocument& d) { d.strokes[0].width = INFINITY; },
        [](AnnotationDocument& d) { d.strokes[3].color.alpha = -INFINITY; },
        [](AnnotationDocument& d) { d.texts[0].position.x = NAN; },
        [](AnnotationDocument& d) { d.texts[1].fontSize = INFINITY; },
        [](AnnotationDocument& d) { d.texts[1].maxWidth = NAN; },
        [](AnnotationDocument& d) { d.texts[0].color.red = NAN; },
    };
    int i = 0;
    for (const Change change : changes) {
        SCOPED_TRACE(i++);
        AnnotationDocument d = richDocument();
        change(d);
        EXPECT_FALSE(encodeAnnotationDocument(d));
        // The step that builds the JSON value must refuse too, not just the one that produces
        // bytes.
        EXPECT_FALSE(annotationDocumentToJson(d));
    }
}

TEST(AnnotationDocumentJsonTest, AStrokeTakesDefaultsForMissingOrNullKeys) {
    // An absent key and an explicit null must lead to the same stroke, so both forms go through
    // the same checks.
    for (const char* json : {R"({"strokes":[{}],"texts":[]})",
                             R"({"strokes":[{"id":null,"points":null,"color":null,"width":null,"kind":null}],
                                 "texts":[]})"}) {
        SCOPED_TRACE(json);
        const auto d = decodeAnnotationDocument(json);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->strokes.size(), 1);
        const AnnotationStroke& s = d->strokes[0];
        EXPECT_EQ(s.kind, AnnotationStrokeKind::freehand);
        EXPECT_TRUE(s.points.isEmpty());
        EXPECT_EQ(s.color, (AnnotationColor{0.93, 0.2, 0.2, 1}));
        EXPECT_EQ(s.width, 0.006);
        EXPECT_FALSE(s.id.isNull());
        // A generated identifier is a random version 4 one, so strokes stored without identifiers
        // can still be told apart once read.
        EXPECT_EQ(s.id.version(), QUuid::Random);
        const auto again = decodeAnnotationDocument(json);
        EXPECT_NE(again->strokes[0].id, s.id) << "each read generates a new identifier";
    }
}

// Unknown keys such as "version" and "extra" are ignored. Integers are accepted where a double is
// stored, and exponents are read in either case: 1E2 gives 100 and -2e-3 gives -0.002.
TEST(AnnotationDocumentJsonTest, ReadsKeysInAnyOrderAnyNumberAndEitherCase) {
    const auto d = decodeAnnotationDocument(
        R"({"version":7,"texts":[{"maxWidth":1,"fontSize":0,"color":{"alpha":1,"blue":0,"green":0,"red":0},
             "position":[1,-2e-3],"text":"x","id":"0f8fad5b-d9cb-469f-a165-70867728950e","extra":[1]}],
            "strokes":[{"kind":"ellipse","width":2,"points":[[0,1],[1E2,-0.5]],"id":"0F8FAD5B-d9cb-469f-A165-70867728950e"}]})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->strokes[0].kind, AnnotationStrokeKind::ellipse);
    EXPECT_EQ(d->strokes[0].width, 2);
    EXPECT_EQ(d->strokes[0].points, (QList<Point>{{0, 1}, {100, -0.5}}));
    EXPECT_EQ(d->strokes[0].id, kId1);
    EXPECT_EQ(d->texts[0].id, kId1);
    EXPECT_EQ(d->texts[0].position, (Point{1, -0.002}));
    EXPECT_EQ(d->texts[0].maxWidth, 1);
}

// Bad elements are placed next to good ones, so a reader that skipped what it could not parse
// would return a partial document and fail here. Returning nothing keeps a caller from saving over
// data it never saw.
TEST(AnnotationDocumentJsonTest, AnythingElseMakesTheWholeDocumentUnreadable) {
    const std::string goodStroke = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"line"})";
    const std::string goodNote =
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","text":"t","position":[0,0],)"
        R"("color":{"red":0,"green":0,"blue":0,"alpha":1},"fontSize":0.1,"maxWidth":0.5})";
    // Sanity: the good parts read.
    ASSERT_TRUE(
        decodeAnnotationDocument(R"({"strokes":[)" + goodStroke + R"(],"texts":[)" + goodNote + "]}"));

    const auto withStroke = [&](const std::string& s) {
        return R"({"strokes":[)" + goodStroke + "," + s + R"(],"texts":[)" + goodNote + "]}";
    };
    // Taking one key at a time out of a complete note shows that each is required on its own,
    // unlike in a stroke.
    const auto withoutNoteKey = [&](const std::string& key) {
        auto j = nlohmann::ordered_json::parse(goodNote);
        j.erase(key);
        return R"({"strokes":[],"texts":[)" + j.dump() + "]}";
    };
    // The value is parsed as JSON, so "null" means a real null and a string needs its own quotes,
    // as in R"("big")".
    const auto withNoteValue = [&](const std::string& key, const std::string& value) {
        auto j = nlohmann::ordered_json::parse(goodNote);
        j[key] = nlohmann::ordered_json::parse(value);
        return R"({"strokes":[],"texts":[)" + j.dump() + "]}";
    };
    // The cases go from the outer shape to strokes and then to notes. Identifiers must have the
    // plain hyphenated form, which is stricter than QUuid::fromString, as that also takes braces.
    // Defaults cover absent and null keys but not values of the wrong type, such as false for a
    // width. A width of 1e400 is valid JSON syntax but exceeds the largest double, about 1.8e308.
    const std::string cases[] = {
        "",
        "not json",
        R"({"strokes":[],"texts":[]}trailing)",
        "[]",
        "null",
        R"({"strokes":[]})",
        R"({"texts":[]})",
        R"({"strokes":null,"texts":[]})",
        R"({"strokes":{},"texts":[]})",
        R"({"strokes":[],"texts":"none"})",
        withStroke(R"("stroke")"),
        withStroke(R"({"kind":"Line"})"),
        withStroke(R"({"kind":"circle"})"),
        withStroke(R"({"kind":3})"),
        withStroke(R"({"id":"not-a-uuid"})"),
        withStroke(R"({"id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}"})"),
        withStroke(R"({"id":"0F8FAD5BD9CB469FA16570867728950E"})"),
        withStroke(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950G"})"),
        withStroke(R"({"id":42})"),
        withStroke(R"({"points":[[0,0],[1]]})"),
        withStroke(R"({"points":[[0,0,0]]})"),
        withStroke(R"({"points":[["0",0]]})"),
        withStroke(R"({"points":[null]})"),
        withStroke(R"({"points":{"x":0}})"),
        withStroke(R"({"color":{"red":1,"green":1,"blue":1}})"),
        withStroke(R"({"color":"red"})"),
        withStroke(R"({"width":"wide"})"),
        withStroke(R"({"width":false})"),
        withoutNoteKey("id"),
        withoutNoteKey("text"),
        withoutNoteKey("position"),
        withoutNoteKey("color"),
        withoutNoteKey("fontSize"),
        withoutNoteKey("maxWidth"),
        withNoteValue("maxWidth", "null"),
        withNoteValue("text", "null"),
        withNoteValue("text", "7"),
        withNoteValue("fontSize", R"("big")"),
        withNoteValue("position", "[0]"),
        withNoteValue("color", R"({"red":0,"green":0,"blue":0,"alpha":"1"})"),
        withNoteValue("id", R"("0F8FAD5B-D9CB-469F-A165")"),
        R"({"strokes":[],"texts":[1]})",
        R"({"strokes":[[0,0]],"texts":[]})",
        R"({"strokes":[{"width":1e400}],"texts":[]})",
        "{\"strokes\":[],\"texts\":[{\"text\":\"\xff\"}]}",
    };
    for (const std::string& json : cases) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(decodeAnnotationDocument(QByteArrayView(json.data(), qsizetype(json.size()))));
    }
}

TEST(AnnotationDocumentJsonTest, AnEmptyDocumentIsReadableAndDistinctFromUnreadable) {
    // Whitespace around and inside the document is allowed. An empty document and a failed read
    // must stay distinguishable, so check has_value before isEmpty.
    const auto empty = decodeAnnotationDocument(R"( {"strokes": [], "texts": []} )");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(decodeAnnotationDocument(R"({"strokes": [], "texts": [{}]})").has_value());
}

}  // namespace
}  // namespace tolva
