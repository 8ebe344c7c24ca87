#pragma once

#include "common/i_save_file_prompt.h"

namespace tolva {

// The save dialog for plain-text files: free-standing unless a visible
// window is given, never blocking the caller.
class TextSaveFilePrompt final : public ISaveFilePrompt {
public:
    void ask(QWidget* window, const Request& request, Answer answer) override;
};

}  // namespace tolva
