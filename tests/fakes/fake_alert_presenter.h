#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "support/alert_presenter.h"

namespace tolva {

// Answers alerts without showing them: each run records the alert and takes
// the next scripted response (the first button when none is left).
class FakeAlertPresenter final : public IAlertPresenter {
public:
    std::vector<Alert> shown;
    std::deque<int> responses;
    // Runs while the alert is "up", before it answers.
    std::function<void(const Alert&)> whileShown;

    // What runWithTextField leaves in the field; none keeps its text.
    std::deque<std::optional<QString>> fieldAnswers;
    std::vector<AlertTextField> fields;
    int runWithTextField(const Alert& alert, AlertTextField& field) override {
        fields.push_back(field);
        if (!fieldAnswers.empty()) {
            if (fieldAnswers.front()) field.text = *fieldAnswers.front();
            fieldAnswers.pop_front();
        }
        return run(alert);
    }
    int run(const Alert& alert) override {
        shown.push_back(alert);
        if (whileShown) whileShown(alert);
        if (responses.empty()) return Alert::kFirstButton;
        const int r = responses.front();
        responses.pop_front();
        return r;
    }
};

}  // namespace tolva
