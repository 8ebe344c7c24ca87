/*
 * Builds a new save dialog for each request and returns at once; the callback later gets the
 * chosen path, or nullopt when the user cancels or nothing is selected. The callback lives in the
 * dialog's own connection, so this class keeps no state between requests.
 */
#include "notes/text_save_file_prompt.h"

#include <QFileDialog>

namespace tolva {

void TextSaveFilePrompt::ask(QWidget* window, const Request& request, Answer answer) {
    auto* dialog = new QFileDialog(window && window->isVisible() ? window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Plain text (*.txt)"));
    // A name typed without an extension gains one: "notes" comes back as "notes.txt".
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    if (!request.directory.isEmpty()) dialog->setDirectory(request.directory);
    dialog->selectFile(request.fileName);
    // This signal follows both accepting and rejecting, so a cancelled dialog is answered too.
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, answer = std::move(answer)](int result) {
                         const QStringList files = dialog->selectedFiles();
                         if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
                             answer(files.first());
                         } else {
                             answer(std::nullopt);
                         }
                     });
    // Free-standing, as the notepad floats above ordinary windows anyway.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
}

}  // namespace tolva
