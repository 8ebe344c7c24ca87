#pragma once

#include <memory>

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

#include "core/annotation_text.h"
#include "core/point.h"
#include "core/size.h"

class QPainter;
class QPaintDevice;
class QTextDocument;
class QTextLayout;

namespace tolva {

// A note's text laid out for measuring and drawing: lines from the top-left
// corner, left-aligned, wrapping at word boundaries (inside a word only when
// it is wider than a line), each line as tall as the font's ascent, descent
// and leading; line breaks of any kind start a new line. The layout is in the
// reference font's units; `factor` turns them into destination units.
struct AnnotationTextLayout {
    std::shared_ptr<QTextLayout> layout;
    // Destination units per layout unit.
    double factor = 1;
    // The laid-out text in whole destination units, one default line taller
    // when a trailing space hangs past a full line; (0, 0) for empty text.
    Size textSize;
    bool hangingWhitespace = false;
};

// Lays out, measures and draws text notes: semibold text on a rounded,
// translucent grey box chosen against the text colour. This is the one place
// that measures note text; everything that shows a note (the exported image,
// the canvases, their note editors) goes through it so that all agree.
//
// Every function takes the note, the size (W, H) in which the note's fractions
// are measured and a scale from those units to the destination's units;
// lengths are in destination units.
//
// Qt renders fonts only at whole pixel sizes, and hinting would bend advances
// differently at each size. So the text is laid out once at a fixed reference
// pixel size without hinting and scaled to the note's exact size: a note wraps
// at the same words and keeps its proportions at every zoom, and on any screen
// or image.
class AnnotationTextRenderer {
public:
    AnnotationTextRenderer() = delete;

    static constexpr double paddingRatio = 0.28;
    // The box's colour: light behind dark text, dark behind light text.
    static constexpr double luminanceThreshold = 0.55;

    // max(6, H × fontSize × scale).
    static double fontSize(const AnnotationText& note, Size imageSize, double scale);
    // The application's font (the desktop's font), semibold, unhinted, at
    // fontSize() rounded to whole pixels (the closest Qt renders). For a note
    // editor's own text; drawing and measuring go through textLayout().
    static QFont font(const AnnotationText& note, Size imageSize, double scale);
    // The two text attributes: the font and the note's colour as foreground.
    static QTextCharFormat attributes(const AnnotationText& note, Size imageSize, double scale);
    // max(3 × fontSize, W × maxWidth × scale).
    static double wrapWidth(const AnnotationText& note, Size imageSize, double scale);
    // paddingRatio × fontSize().
    static double padding(const AnnotationText& note, Size imageSize, double scale);

    // The note's text laid out at the wrap width (see AnnotationTextLayout).
    static AnnotationTextLayout textLayout(const AnnotationText& note, Size imageSize, double scale);

    // The laid-out text's size rounded up to whole units, one default line
    // taller when a trailing space hangs past a full line; (0, 0) for empty
    // text.
    static Size textSize(const AnnotationText& note, Size imageSize, double scale);
    // The box: textSize() plus one padding on each side; (0, 0) for empty
    // text.
    static Size size(const AnnotationText& note, Size imageSize, double scale);

    // White 0.84 at alpha 0.95 when the text colour's luminance is below the
    // threshold; otherwise (also when it is not a number) white 0.14 at alpha
    // 0.92.
    static QColor backgroundColor(const AnnotationColor& textColor);

    // Draws the note with its box's top-left corner at origin (destination
    // units) into a painter whose y grows downward. Empty text, or a painter
    // that is not active, draws nothing.
    static void draw(QPainter& painter, const AnnotationText& note, Point origin, Size imageSize,
                     double scale);

    // True when the laid-out text ends in a space or tab (not a line break)
    // that hangs past the right edge of a full line: the caret then stands on
    // a line the layout does not count, and an editor must grow by one line.
    // slack: how close to the line's width counts as full, in layout units.
    static bool hasHangingTrailingWhitespace(const QTextLayout& layout, double slack = 0.5);
    // The same test on a text document's own layout (a note editor's text);
    // false when the document has no laid-out text.
    static bool hasHangingTrailingWhitespace(const QTextDocument& document);
};

}  // namespace tolva
