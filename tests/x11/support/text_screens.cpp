/*
 * Paints known lines of text into images and scores how closely text read back from them matches.
 * The screen builders return a picture together with its lines in the order drawn, and
 * charactersAlike takes such lines as the truth. Every glyph comes from a DejaVu file loaded by
 * path, with colours and positions fixed in code or passed in. The scoring half knows nothing of
 * the pictures: it works on strings alone.
 */
#include "x11/support/text_screens.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace tolva::test {

namespace {

// QFont is looked up by family name, so the name is taken from the file just registered. A file
// that does not load gives id -1 and no families; value(0) then yields an empty name and Qt falls
// back to another font.
QFont dejaVu(const char* fontFile, int pixelSize) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") +
                                                     QString::fromLatin1(fontFile));
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace

QImage renderedLines(QSize size, const char* fontFile, int pixelSize, const QStringList& lines, int left,
                     int top, int pitch, QColor paper, QColor ink) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter p(&image);
    const QFont font = dejaVu(fontFile, pixelSize);
    p.setFont(font);
    p.setPen(ink);
    const QFontMetrics metrics(font);
    // Integer division: at 15 px the half size adds 7 px to the font's line spacing.
    if (pitch == 0) pitch = metrics.lineSpacing() + pixelSize / 2;
    // drawText places the baseline at y, so the ascent is added to make `top` the upper edge of
    // the first line.
    for (int i = 0; i < lines.size(); ++i) p.drawText(left, top + metrics.ascent() + i * pitch, lines[i]);
    return image;
}

QStringList numberedRows(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QStringLiteral("Row number %1 has words here").arg(i);
    return out;
}

TextScreen mixedSizesScreen(QSize size) {
    const std::pair<int, QString> sized[] = {
        {28, QStringLiteral("Quarterly results overview")},
        {18, QStringLiteral("Revenue grew in every region this year")},
        {14, QStringLiteral("Costs were held flat against the plan")},
        {10, QStringLiteral("Figures are rounded to the nearest thousand")},
        {11, QStringLiteral("Prepared by the finance team in March")},
        {20, QStringLiteral("Next steps for the coming quarter")},
        {10, QStringLiteral("See the appendix for the full breakdown")},
    };
    TextScreen screen{QImage(size, QImage::Format_RGB32), {}};
    screen.picture.fill(QColor(0xfb, 0xfb, 0xfb));
    QPainter p(&screen.picture);
    p.setPen(QColor(0x1d, 0x1d, 0x1f));
    int y = 20;
    for (const auto& [pixelSize, line] : sized) {
        const QFont font = dejaVu("DejaVuSans.ttf", pixelSize);
        p.setFont(font);
        const QFontMetrics m(font);
        p.drawText(20, y + m.ascent(), line);
        // The gap below a line grows with its size: 14 + 4 = 18 px after the 28 px heading, 5 + 4
        // = 9 px after a 10 px line.
        y += m.lineSpacing() + pixelSize / 2 + 4;
        screen.truth << line;
    }
    return screen;
}

TextScreen fourColumnPage() {
    const QStringList words = {QStringLiteral("amber"), QStringLiteral("birch"), QStringLiteral("cedar"),
                               QStringLiteral("delta")};
    TextScreen page{QImage(1560, 300, QImage::Format_RGB32), {}};
    page.picture.fill(QColor(0xfb, 0xfb, 0xfb));
    QPainter p(&page.picture);
    for (int column = 0; column < 4; ++column) {
        QStringList lines;
        for (int row = 1; row <= 8; ++row)
            lines << QStringLiteral("%1 line %2 of the %1 column").arg(words[column]).arg(row);
        p.drawImage(column * 390, 0, renderedLines(QSize(390, 300), "DejaVuSans.ttf", 15, lines, 20, 20, 30));
        page.truth << lines;
    }
    return page;
}

double textSimilarity(const QString& a, const QString& b) {
    if (a.isEmpty() && b.isEmpty()) return 1;
    // Two rows of the edit distance table are enough, since a cell needs only its left, upper and
    // upper-left neighbours. Row 0 is the cost of building a prefix of `b` from nothing.
    std::vector<int> previous(std::size_t(b.size()) + 1), current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j) previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[std::size_t(j)] =
                std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1,
                          previous[std::size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    // The swap leaves the finished row in `previous`, which still is row 0 when `a` is empty. For
    // "cedar" and "cellar" the distance is 2 and the longer length 6, so the result is about 0.67.
    return 1.0 - double(previous.back()) / double(std::max(a.size(), b.size()));
}

double charactersAlike(const QStringList& truth, const QStringList& read) {
    double matched = 0, total = 0;
    for (const QString& line : truth) {
        double best = 0;
        // Candidates are not used up: two true lines may match the same line read, and surplus
        // lines in `read` cost nothing.
        for (const QString& candidate : read) best = std::max(best, textSimilarity(line, candidate));
        matched += best * double(line.size());
        total += double(line.size());
    }
    // A 10-character line read perfectly and a 30-character line at 0.5 give (10 + 15) / 40 =
    // 0.625. With no characters to read the score is 1.
    return total > 0 ? matched / total : 1;
}

}  // namespace tolva::test
