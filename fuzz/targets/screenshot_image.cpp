// A new file in the screenshot folder, as the watcher reads it for its
// thumbnail: read with the size cap, decoded within the allocation limit.
// A decoded image has pixels within the limit; a failure says why.

#include "screenshot/screenshot_file_reader.h"
#include "support/fuzz_support.h"

using namespace tolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString path = fuzz::freshFolder() + QStringLiteral("/Screenshot 2026-01-01 at 12.00.00.png");
    FUZZ_CHECK(fuzz::writeFile(path, bytes), "the input is on disk");

    const ScreenshotFileReader::Bytes read = ScreenshotFileReader::readBytes(path);
    FUZZ_CHECK(!read.failure, "a regular file within the cap reads");
    FUZZ_CHECK(read.data == bytes, "the file reads as written");
    const ScreenshotFileReader::Bytes capped = ScreenshotFileReader::readBytes(path, bytes.size() - 1);
    FUZZ_CHECK(bytes.isEmpty() || capped.failure, "a file over the cap is refused");

    const ScreenshotFileReader::Decoded decoded = ScreenshotFileReader::decode(read.data);
    if (decoded.failure) {
        FUZZ_CHECK(decoded.image.isNull(), "a failure gives no image");
        return 0;
    }
    FUZZ_CHECK(!decoded.image.isNull(), "a decoded image has pixels");
    FUZZ_CHECK(double(decoded.image.width()) * decoded.image.height() * 4 <=
                   double(ScreenshotFileReader::kAllocationLimitMegabytes) * 1024 * 1024,
               "a decoded image stays within the allocation limit");
    return 0;
}
