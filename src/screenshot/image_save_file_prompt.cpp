/*
 * Opens the shared save dialog with a PNG and a JPEG filter, starts on the one matching the
 * proposed name, and keeps the default suffix in step with the user's choice.
 */
#include "screenshot/image_save_file_prompt.h"

#include <QFileDialog>

#include "common/save_file_dialog.h"

namespace tolva {

namespace {

const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kJpegFilter = QStringLiteral("JPEG image (*.jpg *.jpeg)");

}  // namespace

void ImageSaveFilePrompt::ask(QWidget* window, const Request& request, Answer answer) {
    // "Shot.JPG" starts on JPEG; a name with any other extension, or none, starts on PNG.
    const bool jpeg = request.fileName.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
                      request.fileName.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    SaveFileDialog::open(
        window, request, {kPngFilter, kJpegFilter}, jpeg ? QStringLiteral("jpg") : QStringLiteral("png"),
        std::move(answer), [jpeg](QFileDialog* dialog) {
            dialog->selectNameFilter(jpeg ? kJpegFilter : kPngFilter);
            // The dialog is also the connection's context, so the captured pointer is not used
            // after it is destroyed.
            QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
                dialog->setDefaultSuffix(filter == kJpegFilter ? QStringLiteral("jpg")
                                                               : QStringLiteral("png"));
            });
        });
}

}  // namespace tolva
