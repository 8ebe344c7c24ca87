/*
 * Wraps text into lines once, in the constructor, and keeps those that fit a height. The first
 * pass lays out every paragraph and records where each line starts in the whole text; the second
 * copies lines until the next would not fit, then shortens the last one. `draw` only replays the
 * stored lines.
 */
#include "ocr/ocr_preview_text_layout.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace tolva {

namespace {

struct Laid {
    QString text;
    qsizetype start = 0;  // in the whole text
    double top = 0;
    double ascent = 0;
    double height = 0;
};

QString withoutLineEnd(QString line) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    return line;
}

}  // namespace

OcrPreviewTextLayout::OcrPreviewTextLayout(const QString& text, const QFont& font, double width,
                                           double maxHeight)
    : font_(font) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<Laid> laid;
    double y = 0;
    qsizetype paragraphStart = 0;
    // One layout per paragraph: a single layout would run the paragraphs
    // together, since it takes a line feed for a space.
    while (paragraphStart <= text.size()) {
        // Text that is empty or ends in a line feed still yields a last, empty paragraph, because
        // the loop also runs with the start equal to the size.
        qsizetype end = text.indexOf(u'\n', paragraphStart);
        if (end < 0) end = text.size();
        QString paragraph = text.mid(paragraphStart, end - paragraphStart);
        if (paragraph.endsWith(u'\r')) paragraph.chop(1);
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            laid.push_back({withoutLineEnd(paragraph.mid(line.textStart(), line.textLength())),
                            paragraphStart + line.textStart(), y, line.ascent(), line.height()});
            y += line.height();
        }
        layout.endLayout();
        paragraphStart = end + 1;
    }
    fullHeight_ = int(std::ceil(y));

    const QFontMetricsF metrics(font);
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const Laid& line = laid[i];
        // This can hold only for the first line, as each later one was already checked as the
        // next; then no line is kept and the text counts as cut.
        if (line.top + line.height > maxHeight + 0.5) {
            cut_ = true;
            break;
        }
        const bool nextFits = i + 1 >= laid.size() || laid[i + 1].top + laid[i + 1].height <= maxHeight + 0.5;
        if (nextFits) {
            lines_.push_back({line.text, line.top, line.ascent, line.height});
            continue;
        }
        // `start` counts in the whole text, so the rest covers the later paragraphs too.
        QString rest = text.mid(line.start);
        rest.replace(u'\n', u' ');
        lines_.push_back({metrics.elidedText(withoutLineEnd(rest), Qt::ElideRight, width), line.top,
                          line.ascent, line.height});
        cut_ = true;
        break;
    }
}

QStringList OcrPreviewTextLayout::lineTexts() const {
    QStringList out;
    for (const Line& line : lines_) out << line.text;
    return out;
}

// `drawText` takes the baseline, hence top plus ascent.
void OcrPreviewTextLayout::draw(QPainter& painter, QPointF origin) const {
    painter.save();
    painter.setFont(font_);
    for (const Line& line : lines_)
        painter.drawText(QPointF(origin.x(), origin.y() + line.top + line.ascent), line.text);
    painter.restore();
}

}  // namespace tolva
