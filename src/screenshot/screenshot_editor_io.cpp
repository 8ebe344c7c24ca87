/*
 * Turns an edited picture into a file: the name's extension picks the encoder, symbolic links are
 * followed to the real file, and the picture is encoded in memory before the disk is touched. The
 * checks come before the encoding, so a refused name or a read-only target costs no encoding work.
 * Failures come back as an error value, and an empty optional means success.
 */
#include "screenshot/screenshot_editor_io.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include "core/atomic_file.h"
#include "support/log.h"

namespace tolva {

// "shot.JPG" gives "jpeg" and "shot.tif" gives "tiff". Any other extension passes only if the
// installed image plugins can write it, so the answer can differ between machines.
std::optional<QByteArray> ScreenshotEditorIO::formatFor(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty()) return QByteArrayLiteral("png");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return QByteArrayLiteral("jpeg");
    if (ext == QLatin1String("tif")) return QByteArrayLiteral("tiff");
    const QByteArray format = ext.toLatin1();
    if (QImageWriter::supportedImageFormats().contains(format)) return format;
    return std::nullopt;
}

std::optional<QString> ScreenshotEditorIO::resolvedPath(const QString& path) {
    QFileInfo info(path);
    // The cap of 40 hops is what ends a loop: a link to b that links back to a never reaches a
    // non-link.
    for (int depth = 0; depth < 40; ++depth) {
        if (!info.isSymLink()) return info.absoluteFilePath();
        info.setFile(info.symLinkTarget());
    }
    return std::nullopt;
}

std::optional<ScreenshotEditorIOError> ScreenshotEditorIO::write(const QImage& image, const QString& path,
                                                                 Target target) {
    const std::optional<QByteArray> format = formatFor(path);
    if (!format) return ScreenshotEditorIOError::unsupportedFormat;
    const std::optional<QString> finalPath = resolvedPath(path);
    if (!finalPath) return ScreenshotEditorIOError::writeFailed;

    // Judges the file at the end of the links, which is the one that will be replaced.
    const QFileInfo existing(*finalPath);
    if (target == Target::existingFile && !existing.exists()) {
        qCWarning(Log::app, "The screenshot to save over is gone");
        return ScreenshotEditorIOError::writeFailed;
    }
    // A file made read-only is not replaced behind its owner's back,
    // although its folder would allow swapping in a new one.
    if (existing.exists() &&
        (!existing.isFile() || !existing.isWritable() || !(existing.permissions() & QFileDevice::WriteOwner)))
        return ScreenshotEditorIOError::writeFailed;

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, *format);
        if (image.isNull() || !writer.write(image)) return ScreenshotEditorIOError::writeFailed;
    }

    // The replaced file keeps its permissions; it is renamed into place only
    // after every byte is on the disk.
    if (const std::optional<AtomicFileError> error = AtomicFile::write(*finalPath, bytes)) {
        qCWarning(Log::app, "Could not write the screenshot: %s", qUtf8Printable(error->message()));
        return ScreenshotEditorIOError::writeFailed;
    }
    return std::nullopt;
}

}  // namespace tolva
