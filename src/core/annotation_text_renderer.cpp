#include "core/annotation_text_renderer.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tolva {
namespace {

// The pixel size at which note text is laid out before scaling to its size.
constexpr int kReferencePixelSize = 100;

QFont unhintedFont(double pixelSize) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(std::min(pixelSize, 1e6)))));
    font.setWeight(QFont::DemiBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Qt lays text out in 26.6 fixed point; wider lines would overflow it. No
// line of text comes near this width (in reference units).
constexpr double kWidestLayoutLine = 1e6;

// Every kind of line break starts a new line of the same paragraph.
QString layoutText(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : result) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
    }
    return result;
}

// A line's height: the font's ascent, descent and (positive) leading, without
// Qt's rounding up to whole pixels.
double lineHeight(const QTextLine& line) {
    return line.ascent() + line.descent() + std::max(line.leading(), 0.0);
}

// The bottom of the last line and the widest line, in layout units.
QSizeF usedSize(const QTextLayout& layout) {
    double width = 0;
    double height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        width = std::max(width, line.naturalTextWidth());
        height = line.y() + lineHeight(line);
    }
    return {width, height};
}

// The hanging-whitespace test on a layout of text (a text document's blocks
// keep their text outside their layouts).
bool hangs(const QString& text, const QTextLayout& layout, double slack) {
    if (text.isEmpty()) return false;
    const QChar last = text.back();
    if (last.isSurrogate() || !(last.category() == QChar::Separator_Space || last == u'\t')) return false;
    const QTextLine line = layout.lineForTextPosition(int(text.size() - 1));
    if (!line.isValid()) return false;
    const double containerWidth = line.width();
    if (!(containerWidth > 1)) return false;
    // The x after the last character, trailing whitespace included (Qt leaves
    // it out of the line's natural width when it hangs past the edge).
    const double usedWidth = line.cursorToX(int(text.size())) - line.x();
    return usedWidth >= containerWidth - slack;
}

}  // namespace

double AnnotationTextRenderer::fontSize(const AnnotationText& note, Size imageSize, double scale) {
    return std::max(6.0, imageSize.height * note.fontSize * scale);
}

QFont AnnotationTextRenderer::font(const AnnotationText& note, Size imageSize, double scale) {
    return unhintedFont(fontSize(note, imageSize, scale));
}

QTextCharFormat AnnotationTextRenderer::attributes(const AnnotationText& note, Size imageSize, double scale) {
    QTextCharFormat format;
    format.setFont(font(note, imageSize, scale));
    format.setForeground(note.color.toQColor());
    return format;
}

double AnnotationTextRenderer::wrapWidth(const AnnotationText& note, Size imageSize, double scale) {
    return std::max(3 * fontSize(note, imageSize, scale), imageSize.width * note.maxWidth * scale);
}

double AnnotationTextRenderer::padding(const AnnotationText& note, Size imageSize, double scale) {
    return paddingRatio * fontSize(note, imageSize, scale);
}

AnnotationTextLayout AnnotationTextRenderer::textLayout(const AnnotationText& note, Size imageSize,
                                                        double scale) {
    AnnotationTextLayout result;
    result.factor = fontSize(note, imageSize, scale) / kReferencePixelSize;
    result.layout = std::make_shared<QTextLayout>(layoutText(note.text), unhintedFont(kReferencePixelSize));
    QTextLayout& layout = *result.layout;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);

    const double width = std::min(wrapWidth(note, imageSize, scale) / result.factor, kWidestLayoutLine);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += lineHeight(line);
    }
    layout.endLayout();

    if (note.text.isEmpty()) return result;
    QSizeF used = usedSize(layout);
    result.hangingWhitespace = hasHangingTrailingWhitespace(layout, 0.5 / result.factor);
    if (result.hangingWhitespace) used.rheight() += QFontMetricsF(layout.font()).lineSpacing();
    result.textSize = {std::ceil(used.width() * result.factor), std::ceil(used.height() * result.factor)};
    return result;
}

Size AnnotationTextRenderer::textSize(const AnnotationText& note, Size imageSize, double scale) {
    if (note.text.isEmpty()) return {0, 0};
    return textLayout(note, imageSize, scale).textSize;
}

Size AnnotationTextRenderer::size(const AnnotationText& note, Size imageSize, double scale) {
    if (note.text.isEmpty()) return {0, 0};
    const Size text = textSize(note, imageSize, scale);
    const double p = padding(note, imageSize, scale);
    return {text.width + 2 * p, text.height + 2 * p};
}

QColor AnnotationTextRenderer::backgroundColor(const AnnotationColor& textColor) {
    if (textColor.luminance() < luminanceThreshold) return QColor::fromRgbF(0.84f, 0.84f, 0.84f, 0.95f);
    return QColor::fromRgbF(0.14f, 0.14f, 0.14f, 0.92f);
}

void AnnotationTextRenderer::draw(QPainter& painter, const AnnotationText& note, Point origin, Size imageSize,
                                  double scale) {
    if (note.text.isEmpty() || !painter.isActive()) return;
    const AnnotationTextLayout text = textLayout(note, imageSize, scale);
    const double p = padding(note, imageSize, scale);
    const Size t = text.textSize;

    const QRectF textRect(origin.x + p, origin.y + p, std::max(t.width, 1.0), std::max(t.height, 1.0));
    const QRectF box = textRect.adjusted(-p, -p, p, p);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 1.6 * p, 1.6 * p);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillPath(rounded, backgroundColor(note.color));
    // Glyphs may reach a little above and below their line box (accents,
    // descenders), never sideways past the wrap width.
    painter.setClipRect(textRect.adjusted(0, -0.2 * p, 0, 0.2 * p), Qt::IntersectClip);
    painter.setPen(note.color.toQColor());
    painter.translate(textRect.topLeft());
    painter.scale(text.factor, text.factor);
    text.layout->draw(&painter, QPointF(0, 0));
    painter.restore();
}

bool AnnotationTextRenderer::hasHangingTrailingWhitespace(const QTextLayout& layout, double slack) {
    return hangs(layout.text(), layout, slack);
}

bool AnnotationTextRenderer::hasHangingTrailingWhitespace(const QTextDocument& document) {
    const QTextBlock block = document.lastBlock();
    if (!block.isValid() || !document.documentLayout()) return false;
    document.documentLayout()->documentSize();  // lays the document out if it is not yet
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return false;
    return hangs(block.text(), *layout, 0.5);
}

}  // namespace tolva
