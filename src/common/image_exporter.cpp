/*
 * Encodes pin images as PNG and hands the bytes to the clipboard or to a file. Both routes go
 * through pngData, so a copied pin and a saved one record their resolution the same way. A save
 * runs in two halves: presentSavePanel asks for a path, and finishSave later flattens, encodes and
 * writes, stopping at the first step that fails. Nothing is kept between calls; what the second
 * half needs travels inside the callback.
 */
#include "common/image_exporter.h"

#include <cmath>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QMimeData>
#include <QStandardPaths>

#include "common/i_save_file_prompt.h"
#include "core/annotation_flattener.h"

namespace tolva {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kMetersPerInch = 0.0254;
const QString kPngMimeType = QStringLiteral("image/png");

// PNG stores its resolution per metre, hence the detour through inches: 2 pixels per point is 144
// per inch, and 144 / 0.0254 rounds to 5669.
int dotsPerMeter(double pixelsPerPoint) {
    return static_cast<int>(std::lround(kPointsPerInch * pixelsPerPoint / kMetersPerInch));
}

bool hasPixels(const QImage& image) { return !image.isNull() && image.width() > 0 && image.height() > 0; }

// Guards the divisions by the point size: zero, negative and NaN sides fail the comparison with 0,
// infinite ones the finite check.
bool usablePointSize(const std::optional<QSizeF>& pointSize) {
    return pointSize && pointSize->width() > 0 && pointSize->height() > 0 && std::isfinite(pointSize->width()) &&
           std::isfinite(pointSize->height());
}

}  // namespace

QString ImageExporter::picturesDirectory() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A folder that is configured but does not exist is not created; the home folder takes its
    // place.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

QString ImageExporter::defaultFileName(const QDateTime& when) {
    // The quotes keep "at" literal, since a bare "a" in a Qt format stands for am/pm.
    return QStringLiteral("Pin ") + QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) +
           QStringLiteral(".png");
}

std::optional<QByteArray> ImageExporter::pngData(const QImage& image, std::optional<QSizeF> pointSize) {
    if (!hasPixels(image)) return std::nullopt;
    // Setting the resolution detaches this copy, so the caller's image keeps its own.
    QImage copy = image;
    if (usablePointSize(pointSize)) {
        // Each axis gets its own density: 400 pixels over 200 points gives 2 pixels per point.
        copy.setDotsPerMeterX(dotsPerMeter(image.width() / pointSize->width()));
        copy.setDotsPerMeterY(dotsPerMeter(image.height() / pointSize->height()));
    } else {
        // Written explicitly so that a resolution the image already carried does not reach the
        // file.
        copy.setDotsPerMeterX(dotsPerMeter(1.0));
        copy.setDotsPerMeterY(dotsPerMeter(1.0));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(copy)) return std::nullopt;
    buffer.close();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

bool ImageExporter::copyToClipboard(QClipboard* clipboard, const QImage& image, std::optional<QSizeF> pointSize) {
    if (clipboard == nullptr || !hasPixels(image)) return false;
    // Encoding comes before the clear, so a failure here leaves the old clipboard contents in
    // place.
    const std::optional<QByteArray> png = pngData(image, pointSize);
    if (!png) return false;
    QImage sized = image;
    if (usablePointSize(pointSize)) sized.setDevicePixelRatio(image.width() / pointSize->width());
    clipboard->clear(QClipboard::Clipboard);
    auto* data = new QMimeData;
    data->setData(kPngMimeType, *png);
    data->setImageData(sized);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // setMimeData returns nothing, so reading the clipboard back is how a refusal is noticed.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    return now != nullptr && now->hasFormat(kPngMimeType);
}

void ImageExporter::presentSavePanel(ISaveFilePrompt& prompt, const QImage& base, const AnnotationDocument& document,
                                     std::optional<QSizeF> pointSize, QWidget* window, SaveCompletion completion) {
    ISaveFilePrompt::Request request;
    request.title = QStringLiteral("Save pin");
    request.message = QStringLiteral("Choose where to save the pin.");
    request.directory = picturesDirectory();
    request.fileName = defaultFileName(QDateTime::currentDateTime());
    // The answer may arrive after this function has returned, so the image, document and size are
    // captured by value.
    prompt.ask(window, request,
               [base, document, pointSize, completion = std::move(completion)](std::optional<QString> path) {
                   const std::optional<SaveResult> result = finishSave(path, base, document, pointSize);
                   if (completion) completion(result);
               });
}

std::optional<ImageExporter::SaveResult> ImageExporter::finishSave(const std::optional<QString>& path,
                                                                   const QImage& base,
                                                                   const AnnotationDocument& document,
                                                                   std::optional<QSizeF> pointSize) {
    // Only a missing or empty path gives none; every later failure returns the path with its
    // error.
    if (!path || path->isEmpty()) return std::nullopt;
    const std::optional<QImage> flattened = AnnotationFlattener::flattenedImage(base, document);
    if (!flattened) return SaveResult{*path, ExportError::emptyImage()};
    const std::optional<QByteArray> png = pngData(*flattened, pointSize);
    if (!png) return SaveResult{*path, ExportError::encodingFailed()};
    if (std::optional<ExportError> error = writeAtomically(*path, *png)) return SaveResult{*path, std::move(error)};
    return SaveResult{*path, std::nullopt};
}

std::optional<ExportError> ImageExporter::writeAtomically(const QString& path, const QByteArray& bytes,
                                                           AtomicFileAccess access) {
    // A value here means failure: the file error's message is carried over into the export error,
    // and none means the bytes were written.
    if (std::optional<AtomicFileError> error = AtomicFile::write(path, bytes, access))
        return ExportError::writeFailed(error->message());
    return std::nullopt;
}

}  // namespace tolva
