/*
 * Scans the image once from the top, keeping the current band's runs open and writing their
 * rectangles only when a row's runs differ.
 */
#include "screendraw/ink_outline.h"

#include <algorithm>
#include <utility>

namespace tolva {

std::vector<QRect> inkOutline(const QImage& layer, int alphaThreshold) {
    std::vector<QRect> out;
    if (layer.isNull()) return out;
    const QImage image = (layer.format() == QImage::Format_ARGB32_Premultiplied ||
                          layer.format() == QImage::Format_ARGB32)
                             ? layer
                             : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // At 0 fully clear pixels would count as ink and each row would be one full run.
    const int threshold = std::clamp(alphaThreshold, 1, 255);
    using Runs = std::vector<std::pair<int, int>>;  // [begin, end) columns
    Runs open;
    int openTop = 0;
    Runs runs;
    const auto close = [&](int bottom) {
        // QRect takes inclusive corners, hence the - 1: columns [2, 5) with openTop 3 and bottom 7
        // give (2, 3) to (4, 6).
        for (const auto& [begin, end] : open) out.emplace_back(QPoint(begin, openTop), QPoint(end - 1, bottom - 1));
        open.clear();
    };
    for (int y = 0; y < image.height(); ++y) {
        runs.clear();
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        const int w = image.width();
        while (x < w) {
            while (x < w && qAlpha(row[x]) < threshold) ++x;
            if (x == w) break;
            const int begin = x;
            while (x < w && qAlpha(row[x]) >= threshold) ++x;
            runs.emplace_back(begin, x);
        }
        if (runs == open) continue;
        close(y);
        open.swap(runs);
        openTop = y;
    }
    // No differing row follows the last band, so it is written here.
    close(image.height());
    return out;
}

}  // namespace tolva
