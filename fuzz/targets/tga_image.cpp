// TGA pictures from the clipboard and from files: any bytes give a picture
// or nothing, within the pixel limit; a picture comes only from bytes whose
// header reads as one, at the size that header gives.

#include "support/tga_image.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small pictures only, so that each input's work stays bounded.
    constexpr qint64 kMaxPixelBytes = 4 * 1024 * 1024;
    const QByteArray bytes = fuzz::bytes(data, size);
    const std::optional<QSize> header = TgaImage::size(bytes);
    const QImage image = TgaImage::decode(bytes, kMaxPixelBytes);
    if (image.isNull()) return 0;
    FUZZ_CHECK(header.has_value(), "a picture comes from a header that reads as one");
    FUZZ_CHECK(image.size() == *header, "the picture has its header's size");
    FUZZ_CHECK(qint64(image.width()) * image.height() * 4 <= kMaxPixelBytes,
               "the picture stays within the limit");
    FUZZ_CHECK(TgaImage::decode(bytes, kMaxPixelBytes) == image, "decoding is repeatable");
    return 0;
}
