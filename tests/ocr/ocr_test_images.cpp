/*
 * Paints text, QR codes and Code 128 bars into images in memory, and scores how close one string
 * is to another. Both barcode functions have ZXing encode without a margin and hand the matrix to
 * one shared painter, which adds the white border itself. Text is measured before it is drawn, so
 * the image fits its widest line.
 */
#include "ocr/ocr_test_images.h"

#include <algorithm>
#include <vector>

#include <QFontMetrics>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace tolva::test {

namespace {

QImage fromMatrix(const ZXing::BitMatrix& matrix, int modulePixels) {
    // Four modules of white on every side. A 21-module QR code at 6 px comes to 21 * 6 + 2 * 24 =
    // 174 px.
    const int quiet = 4 * modulePixels;
    QImage image(matrix.width() * modulePixels + 2 * quiet, matrix.height() * modulePixels + 2 * quiet,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                p.fillRect(quiet + x * modulePixels, quiet + y * modulePixels, modulePixels, modulePixels,
                           Qt::black);
    return image;
}

}  // namespace

QImage renderText(const TextFixture& fixture) {
    QFont font(fixture.family);
    font.setPixelSize(fixture.pixelSize * fixture.scale);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    const int margin = 12 * fixture.scale;
    int width = 0;
    for (const QString& line : fixture.lines) width = std::max(width, metrics.horizontalAdvance(line));
    const int lineHeight = metrics.lineSpacing() + 4 * fixture.scale;
    QImage image(width + 2 * margin, int(fixture.lines.size()) * lineHeight + 2 * margin,
                 QImage::Format_RGB32);
    image.fill(fixture.dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xfb, 0xfb, 0xfb));
    // Opened while the image still has a pixel ratio of 1, so the coordinates are plain pixels;
    // font size and margins already include the scale.
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(fixture.dark ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x1d, 0x1d, 0x1f));
    int y = margin + metrics.ascent();
    for (const QString& line : fixture.lines) {
        p.drawText(margin, y, line);
        y += lineHeight;
    }
    p.end();
    // As a capture of a display at that scale carries it.
    image.setDevicePixelRatio(fixture.scale);
    return image;
}

QImage renderQrCode(const QString& payload, int modulePixels) {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    return fromMatrix(writer.setMargin(0).encode(payload.toStdWString(), 0, 0), modulePixels);
}

QImage renderCode128(const QString& payload, int height) {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
    const ZXing::BitMatrix row = writer.setMargin(0).encode(payload.toStdWString(), 0, 1);
    QImage image = fromMatrix(row, 3);
    return image.scaled(image.width(), height);
}

double characterSimilarity(const QString& expected, const QString& actual) {
    const qsizetype n = expected.size();
    const qsizetype m = actual.size();
    // Two empty texts would divide 0 by 0 below.
    if (n == 0 && m == 0) return 1.0;
    // Two rows of the edit distance table are enough, as a cell needs only its left, upper and
    // upper-left neighbours.
    std::vector<qsizetype> previous(std::size_t(m + 1));
    std::vector<qsizetype> current(std::size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j) previous[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= m; ++j) {
            const qsizetype substitution =
                previous[std::size_t(j - 1)] + (expected[i - 1] == actual[j - 1] ? 0 : 1);
            current[std::size_t(j)] =
                std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The last swap left the finished row in previous. "abc" against "abd" is one substitution, so
    // 1 - 1/3 = 0.67; an empty text against a non-empty one gives 0.
    return 1.0 - double(previous[std::size_t(m)]) / double(std::max(n, m));
}

}  // namespace tolva::test
