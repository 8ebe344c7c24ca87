#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "support/alert_presenter.h"

namespace tolva {

// Answers alerts without showing them: each one records the alert and takes
// the next scripted response (the first button when none is left), at once
// unless `deferAnswers` keeps the answers until `answerNext`.
class FakeAlertPresenter final : public IAlertPresenter {
public:
    std::vector<Alert> shown;
    std::vector<QWidget*> parents;
    std::deque<int> responses;
    // Runs while the alert is "up", before it answers.
    std::function<void(const Alert&)> whileShown;

    // What a text field is left with; none keeps its text.
    std::deque<std::optional<QString>> fieldAnswers;
    std::vector<AlertTextField> fields;

    bool deferAnswers = false;
    std::deque<std::function<void()>> pending;
    // Answers the oldest alert still up with the next scripted response.
    void answerNext() {
        if (pending.empty()) return;
        auto next = std::move(pending.front());
        pending.pop_front();
        next();
    }

    void showWithTextField(const Alert& alert, const AlertTextField& field, QWidget* parent,
                           FieldAnswer done) override {
        fields.push_back(field);
        QString text = field.text;
        if (!fieldAnswers.empty()) {
            if (fieldAnswers.front()) text = *fieldAnswers.front();
            fieldAnswers.pop_front();
        }
        record(alert, parent, [done = std::move(done), text](int response) {
            if (done) done(response, text);
        });
    }
    void show(const Alert& alert, QWidget* parent, Answer done) override {
        record(alert, parent, std::move(done));
    }
    // An alert still up (answers deferred) changes in place.
    int amendments = 0;
    bool amend(const Alert& was, const Alert& now) override {
        if (!deferAnswers || pending.empty()) return false;
        for (std::size_t i = shown.size() - pending.size(); i < shown.size(); ++i) {
            if (!shown[i].sameAs(was)) continue;
            shown[i] = now;
            ++amendments;
            return true;
        }
        return false;
    }

private:
    void record(const Alert& alert, QWidget* parent, Answer done) {
        shown.push_back(alert);
        parents.push_back(parent);
        if (whileShown) whileShown(alert);
        int r = Alert::kFirstButton;
        if (!responses.empty()) {
            r = responses.front();
            responses.pop_front();
        }
        auto answer = [done = std::move(done), r] {
            if (done) done(r);
        };
        if (deferAnswers)
            pending.push_back(std::move(answer));
        else
            answer();
    }
};

}  // namespace tolva
