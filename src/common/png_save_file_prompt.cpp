#include "common/png_save_file_prompt.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace tolva {

void PngSaveFilePrompt::ask(QWidget* window, const Request& request, Answer answer) {
    const bool sheet = window != nullptr && window->isVisible();
    auto* dialog = new QFileDialog(sheet ? window : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Our own dialog, so the message can sit under the file list.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    if (!request.directory.isEmpty()) dialog->setDirectory(request.directory);
    dialog->selectFile(request.fileName);
    if (!request.message.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            auto* label = new QLabel(request.message, dialog);
            label->setWordWrap(true);
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
            answer(files.first());
        } else {
            answer(std::nullopt);
        }
    });
    if (sheet) {
        dialog->open();  // window-modal on the pin
    } else {
        dialog->show();
    }
}

}  // namespace tolva
