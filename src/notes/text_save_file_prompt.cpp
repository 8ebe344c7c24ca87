#include "notes/text_save_file_prompt.h"

#include "common/save_file_dialog.h"

namespace tolva {

void TextSaveFilePrompt::ask(QWidget* window, const Request& request, Answer answer) {
    SaveFileDialog::open(window, request, {QStringLiteral("Plain text (*.txt)")}, QStringLiteral("txt"),
                         std::move(answer));
}

}  // namespace tolva
