/*
 * Reads a file into memory under a size cap and decodes the bytes into a picture, either whole or
 * reduced to fit a box. The two steps are separate: the decoding functions and the size query work
 * on bytes already in memory and do not go back to the disk. Reading and decoding report trouble
 * in their result's failure field, which is empty on success.
 */
#include "screenshot/screenshot_file_reader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace tolva {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

ScreenshotFileReader::Bytes ScreenshotFileReader::readBytes(const QString& path, std::int64_t maximumBytes) {
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so opening a FIFO with no writer returns at once.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {{}, systemError(errno)};
    // Closes the descriptor on each return below, the early ones included.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    // Asks the open descriptor and not the path, so the checks hold for the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) return {{}, systemError(errno)};
    if (!S_ISREG(st.st_mode)) return {{}, QStringLiteral("The file is not a regular file.")};
    if (st.st_size > maximumBytes) return {{}, QStringLiteral("The file is too large.")};

    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // read() may give fewer bytes than asked, so each round goes on at done. Bytes added to the
    // file after fstat() are not read, which keeps the size cap.
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {{}, systemError(errno)};
        }
        if (n == 0) break;  // the file shrank while we read it
        done += n;
    }
    // Drops the tail that was never filled. An empty file ends up as empty data without a failure.
    data.truncate(done);
    return {data, std::nullopt};
}

ScreenshotFileReader::Decoded ScreenshotFileReader::decode(const QByteArray& bytes,
                                                           int allocationLimitMegabytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMegabytes);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {{}, DecodeFailure::notAnImage};
    // At 4 bytes a pixel, 20000 by 20000 needs 1.6 billion bytes, over the 1,073,741,824 of a 1024
    // MB limit, and is refused before decoding. Doubles keep the product from overflowing. Without
    // a size in the header only the reader's own limit applies.
    const QSize size = reader.size();
    if (size.isValid() &&
        double(size.width()) * size.height() * 4 > double(allocationLimitMegabytes) * 1024 * 1024)
        return {{}, DecodeFailure::tooLarge};
    QImage image = reader.read();
    if (image.isNull()) return {{}, DecodeFailure::notDecoded};
    return {std::move(image), std::nullopt};
}

ScreenshotFileReader::Decoded ScreenshotFileReader::decodeToFit(const QByteArray& bytes, QSize box,
                                                                QSize* fullSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) return {{}, DecodeFailure::notAnImage};
    QSize size = reader.size();
    // A rotated picture is turned after decoding: fit its stored form.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (fullSize) *fullSize = turned ? size.transposed() : size;
    // A picture stored as 4000 by 3000 and shown upright, for a box of 300 by 800, is fitted to
    // 800 by 300. It decodes at 400 by 300 and is turned to 300 by 400, which fits the box.
    const QSize storedBox = turned ? box.transposed() : box;
    if (size.isValid() && (size.width() > storedBox.width() || size.height() > storedBox.height())) {
        size.scale(storedBox, Qt::KeepAspectRatio);
        // A 10000 by 1 strip fitted to 100 by 100 would get height 0, so each side is kept at 1 or
        // more.
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    // The scaled picture is all that is allocated; a format that can only
    // give its full size is still held to the usual limit.
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    QImage image = reader.read();
    if (image.isNull()) return {{}, DecodeFailure::notDecoded};
    // Needed when the header gave no size, since no reduced size was requested then.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {std::move(image), std::nullopt};
}

QSize ScreenshotFileReader::sizeOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An unknown size is -1 by -1 and stays invalid when transposed.
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

}  // namespace tolva
