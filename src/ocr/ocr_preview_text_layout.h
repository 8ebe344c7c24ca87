#pragma once

#include <vector>

#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPainter;

namespace tolva {

// Text laid out for the copied-text preview: every line of the text (up to a
// line feed) starts a line of its own and wraps at word boundaries inside
// `width`, a word longer than the width anywhere. Only the lines that fit in
// `maxHeight` are kept; when text is left over, the last kept line shows the
// rest of the text on one line, cut with an ellipsis.
class OcrPreviewTextLayout {
public:
    struct Line {
        QString text;
        double top = 0;
        double ascent = 0;
        double height = 0;
    };

    OcrPreviewTextLayout(const QString& text, const QFont& font, double width, double maxHeight);

    // The kept lines, top to bottom, with their tops from the box's top.
    const std::vector<Line>& lines() const { return lines_; }
    QStringList lineTexts() const;
    // The height of all the lines, kept or not.
    int fullHeight() const { return fullHeight_; }
    bool isCut() const { return cut_; }

    void draw(QPainter& painter, QPointF origin) const;

private:
    QFont font_;
    std::vector<Line> lines_;
    int fullHeight_ = 0;
    bool cut_ = false;
};

}  // namespace tolva
