#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include "harness/test_fonts.h"

namespace tolva::test {

// Images for the recognition tests, made at test time.
struct TextFixture {
    QString family;
    int pixelSize;  // at 1x
    int scale;      // 1 or 2
    bool dark;      // light text on a dark ground
    QStringList lines;
};

// The lines drawn one under another with the family's ordinary line spacing,
// as a window would show them; the image carries the scale as its device
// pixel ratio.
QImage renderText(const TextFixture& fixture);

// A QR code (or another format) of `payload`, `modulePixels` per module,
// with its quiet zone.
QImage renderQrCode(const QString& payload, int modulePixels = 6);
QImage renderCode128(const QString& payload, int height = 80);

// Characters in common: 1 − edit distance / length of the longer text.
double characterSimilarity(const QString& expected, const QString& actual);

}  // namespace tolva::test
