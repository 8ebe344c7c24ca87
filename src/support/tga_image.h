#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace tolva {

// Truevision TGA pictures, as image programs write them: colour-mapped, true
// colour (15, 16, 24 or 32 bits) or grey, plain or run-length coded, in any
// of the four orientations. The toolkit's own reader takes only true colour
// with the version 2 footer and turns the rest away before it looks at the
// pixels; this reads them all.
//
// A TGA file has no signature, so the header is checked in full (types,
// depths, the colour map, the length of plain pixels) before anything is
// taken for one.
class TgaImage {
public:
    // The picture's size from its header when `bytes` hold a picture this
    // reads; nothing is decoded.
    static std::optional<QSize> size(const QByteArray& bytes);

    // The picture's pixels; a null image when `bytes` hold none this reads,
    // when they end before its last pixel, or when its pixels would need
    // more than `maxPixelBytes` (checked before anything is allocated).
    static QImage decode(const QByteArray& bytes, qint64 maxPixelBytes);
};

}  // namespace tolva
