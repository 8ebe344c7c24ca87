#pragma once

#include "common/i_save_file_prompt.h"

namespace tolva {

// The save dialog of the screenshot editor: a QFileDialog opened with open()
// that offers PNG and then JPEG, lets the user create folders, adds the
// chosen type's extension to a bare name and confirms replacing a file.
class ImageSaveFilePrompt final : public ISaveFilePrompt {
public:
    void ask(QWidget* window, const Request& request, Answer answer) override;
};

}  // namespace tolva
