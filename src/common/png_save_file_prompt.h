#pragma once

#include "common/i_save_file_prompt.h"

namespace tolva {

// The save dialog for PNG files: a QFileDialog opened with open(), which
// offers only PNG, lets the user create folders, adds ".png" to a bare name
// and confirms replacing an existing file.
class PngSaveFilePrompt : public ISaveFilePrompt {
public:
    void ask(QWidget* window, const Request& request, Answer answer) override;
};

}  // namespace tolva
