/*
 * Builds the file dialog, lets the caller customise it, then shows it without blocking: open()
 * returns before the user has chosen, and the result arrives through the dialog's finished signal.
 */
#include "common/save_file_dialog.h"

#include <QFileDialog>

namespace tolva {

void SaveFileDialog::open(QWidget* window, const ISaveFilePrompt::Request& request,
                          const QStringList& nameFilters, const QString& defaultSuffix,
                          ISaveFilePrompt::Answer answer,
                          const std::function<void(QFileDialog*)>& customise) {
    const bool sheet = window != nullptr && window->isVisible();
    // A hidden window counts as none, so the dialog then has no parent and must delete itself on
    // closing.
    auto* dialog = new QFileDialog(sheet ? window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters);
    dialog->setDefaultSuffix(defaultSuffix);
    if (customise) customise(dialog);
    if (!request.directory.isEmpty()) dialog->setDirectory(request.directory);
    // Selected after the folder is set, so that a bare name belongs to that folder.
    dialog->selectFile(request.fileName);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, answer = std::move(answer)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
                             answer(files.first());
                         } else {
                             // Cancelling and accepting without a file name both answer nullopt.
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
