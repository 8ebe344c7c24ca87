#pragma once

#include <deque>
#include <functional>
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
