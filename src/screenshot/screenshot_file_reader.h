#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tolva {

// Reads screenshot files defensively: only regular files (a FIFO or device
// never blocks the reader), never more than a size cap, and decoding within
// an allocation limit, so a hostile or broken file is refused, not obeyed.
class ScreenshotFileReader {
public:
    ScreenshotFileReader() = delete;

    static constexpr std::int64_t kMaximumFileBytes = std::int64_t(256) * 1024 * 1024;
    // Megabytes of decoded pixels one image may take.
    static constexpr int kAllocationLimitMegabytes = 1024;

    struct Bytes {
        QByteArray data;
        // The reading failure's own description when reading failed.
        std::optional<QString> failure;
    };
    static Bytes readBytes(const QString& path, std::int64_t maximumBytes = kMaximumFileBytes);

    enum class DecodeFailure {
        // Not an image format we can read.
        notAnImage,
        // A known format whose pixels could not be had (broken data).
        notDecoded,
        // Its pixels would take more than the allocation limit.
        tooLarge,
    };
    struct Decoded {
        QImage image;
        std::optional<DecodeFailure> failure;
    };
    static Decoded decode(const QByteArray& bytes, int allocationLimitMegabytes = kAllocationLimitMegabytes);
    // The picture's size as its header gives it (turned as it will be
    // shown); invalid when unknown.
    static QSize sizeOf(const QByteArray& bytes);
    // Decoded straight at a size that fits within `box` (aspect kept; never
    // enlarged), so a picture of any size costs about the box's pixels;
    // `fullSize` receives the picture's own size.
    static Decoded decodeToFit(const QByteArray& bytes, QSize box, QSize* fullSize = nullptr);
};

}  // namespace tolva
