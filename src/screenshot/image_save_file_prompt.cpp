#include "screenshot/image_save_file_prompt.h"

#include <QFileDialog>

namespace tolva {

namespace {

const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kJpegFilter = QStringLiteral("JPEG image (*.jpg *.jpeg)");

}  // namespace

void ImageSaveFilePrompt::ask(QWidget* window, const Request& request, Answer answer) {
    const bool sheet = window != nullptr && window->isVisible();
    auto* dialog = new QFileDialog(sheet ? window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({kPngFilter, kJpegFilter});
    const bool jpeg = request.fileName.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
                      request.fileName.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    dialog->selectNameFilter(jpeg ? kJpegFilter : kPngFilter);
    dialog->setDefaultSuffix(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        dialog->setDefaultSuffix(filter == kJpegFilter ? QStringLiteral("jpg") : QStringLiteral("png"));
    });
    if (!request.directory.isEmpty()) dialog->setDirectory(request.directory);
    dialog->selectFile(request.fileName);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, answer = std::move(answer)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
                             answer(files.first());
                         } else {
                             answer(std::nullopt);
                         }
                     });
    if (sheet) {
        dialog->open();
    } else {
        dialog->show();
    }
}

}  // namespace tolva
