// A picture opened in the screenshot editor: decoded as the editor decodes
// it, converted to the editor's format, shown in the editor's view, and the
// edits that read every pixel (blur, fill, crop) applied to it.

#include <QColor>

#include "screenshot/screenshot_editor_view.h"
#include "screenshot/screenshot_file_reader.h"
#include "screenshot/screenshot_image_edits.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ScreenshotFileReader::Decoded decoded = ScreenshotFileReader::decode(fuzz::bytes(data, size));
    if (decoded.failure) return 0;
    const QImage bitmap = decoded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return 0;

    {
        ScreenshotEditorView view(bitmap, QStringLiteral("/tmp/picture.png"));
        view.resize(320, 240);
        (void)view.grab();
    }

    // Edits cost time in proportion to the pixels; the decoder is what is
    // fuzzed, so only small pictures are edited.
    if (qint64(bitmap.width()) * bitmap.height() > 256 * 256) return 0;
    const QRectF whole(0, 0, bitmap.width(), bitmap.height());
    const ImageAllocator allocate = ScreenshotImageEdits::allocate;
    const ImageEdit blurred = ScreenshotImageEdits::blur(bitmap, whole, allocate);
    FUZZ_CHECK(blurred.outcome != ImageEditOutcome::applied || blurred.image.size() == bitmap.size(),
               "blurring keeps the picture's size");
    const ImageEdit filled =
        ScreenshotImageEdits::floodFill(bitmap, whole.center(), QColor(Qt::red), allocate);
    FUZZ_CHECK(filled.outcome != ImageEditOutcome::applied || filled.image.size() == bitmap.size(),
               "filling keeps the picture's size");
    const ImageEdit cropped =
        ScreenshotImageEdits::crop(bitmap, whole.adjusted(0, 0, -whole.width() / 2, 0), allocate);
    FUZZ_CHECK(cropped.outcome != ImageEditOutcome::applied || cropped.image.width() <= bitmap.width(),
               "cropping never grows the picture");
    return 0;
}
