#pragma once

#include <optional>

#include "common/i_save_file_prompt.h"

namespace tolva {

// Answers the save dialog from the test instead of showing one: the answer
// waits until the test gives it.
class ScriptedSavePrompt final : public ISaveFilePrompt {
public:
    void ask(QWidget* window, const Request& request, Answer answer) override {
        ++asks;
        lastWindow = window;
        lastRequest = request;
        pending = std::move(answer);
    }
    void answerWith(std::optional<QString> path) {
        Answer answer = std::move(pending);
        pending = nullptr;
        answer(std::move(path));
    }

    int asks = 0;
    QWidget* lastWindow = nullptr;
    Request lastRequest;
    Answer pending;
};

}  // namespace tolva
