/*
 * Puts the shared save dialog up with PNG as its only filter and slips the request's message, if
 * there is one, into the dialog's own grid layout.
 */
#include "common/png_save_file_prompt.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include "common/save_file_dialog.h"

namespace tolva {

void PngSaveFilePrompt::ask(QWidget* window, const Request& request, Answer answer) {
    const QString message = request.message;
    SaveFileDialog::open(window, request, {QStringLiteral("PNG image (*.png)")}, QStringLiteral("png"),
                         std::move(answer), [message](QFileDialog* dialog) {
                             if (message.isEmpty()) return;
                             // The message sits under the file list.
                             if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
                                 auto* label = new QLabel(message, dialog);
                                 label->setWordWrap(true);
                                 // rowCount() is the first row past those in use, so with four
                                 // rows the label goes to row 4, spanning all columns.
                                 grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
                             }
                         });
}

}  // namespace tolva
