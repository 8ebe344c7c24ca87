#include "ocr/engine/ocr_image_preparation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tolva {

namespace {

// Tesseract's line recogniser reads UI text from about 13 pixels of ink on
// as well as it reads it enlarged, and enlarging costs time with the pixels
// (about three times the time at double size). So only smaller text (lines
// of ink up to 12 px, 11 px type at 1x) is doubled, and tiny text enlarged
// further.
constexpr int kTargetInkHeight = 18;
constexpr int kMaxScale = 4;
// Upscaling stops where the prepared image would pass this many pixels.
constexpr qint64 kMaxPreparedPixels = 24'000'000;
constexpr int kBorder = 24;
// A grey this much darker than the background counts as ink.
constexpr int kInkContrast = 48;

}  // namespace

int OcrImagePreparation::backgroundGrey(const QImage& grey) {
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) ++histogram[row[x]];
    }
    return int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

int OcrImagePreparation::typicalInkHeight(const QImage& grey, int background) {
    const int threshold = background - kInkContrast;
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        bool ink = false;
        for (int x = 0; x < grey.width() && !ink; ++x) ink = row[x] < threshold;
        if (ink) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0) runs.push_back(run);
    // Rules and specks are not text.
    std::erase_if(runs, [](int h) { return h < 4; });
    if (runs.empty()) return 0;
    std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

int OcrImagePreparation::scaleFor(int inkHeight, QSize size) {
    if (inkHeight <= 0) return 1;
    int scale = std::clamp(int(std::lround(double(kTargetInkHeight) / inkHeight)), 1, kMaxScale);
    while (scale > 1 && qint64(size.width()) * scale * qint64(size.height()) * scale > kMaxPreparedPixels)
        --scale;
    return scale;
}

OcrImagePreparation::Page OcrImagePreparation::page(const QImage& source) {
    QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    int background = backgroundGrey(grey);
    if (background < 128) {
        grey.invertPixels();
        background = 255 - background;
    }
    return {grey, background};
}

OcrImagePreparation OcrImagePreparation::piece(const Page& page, const QRect& rect, int scale) {
    QImage grey = page.grey.copy(rect);
    // A piece of a dark panel on a light page (or the other way round) is
    // made dark on light on its own.
    int background = page.background;
    if (const int own = backgroundGrey(grey); own < 128) {
        grey.invertPixels();
        background = 255 - own;
    } else if (std::abs(own - background) > kInkContrast) {
        background = own;
    }
    if (scale > 1)
        grey = grey.scaled(grey.width() * scale, grey.height() * scale, Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    QImage framed(grey.width() + 2 * kBorder, grey.height() + 2 * kBorder, QImage::Format_Grayscale8);
    framed.fill(uint(background));
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(framed.scanLine(y + kBorder) + kBorder, grey.constScanLine(y), std::size_t(grey.width()));
    return {framed, double(scale), kBorder};
}

OcrImagePreparation OcrImagePreparation::prepare(const QImage& source) {
    const Page whole = page(source);
    const int scale = scaleFor(typicalInkHeight(whole.grey, whole.background), whole.grey.size());
    return piece(whole, whole.grey.rect(), scale);
}

}  // namespace tolva
