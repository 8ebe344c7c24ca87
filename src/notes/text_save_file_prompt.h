#pragma once

#include "common/i_save_file_prompt.h"

namespace tolva {

// The save dialog for a copy of the note: plain text, ".txt" added to a bare
// name.
class TextSaveFilePrompt final : public ISaveFilePrompt {
public:
    void ask(QWidget* window, const Request& request, Answer answer) override;
};

}  // namespace tolva
