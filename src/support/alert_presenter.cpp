/*
 * Turns the callback-based show calls into calls that return the answer. Both run variants go
 * through wait, which passes the alert on with a callback and then, if need be, spins a local
 * event loop until that callback quits it. The waiting_ flag, kept per presenter, marks that loop
 * as running.
 */
#include "support/alert_presenter.h"

#include <memory>
#include <optional>

#include <QEventLoop>
#include <QPointer>

#include "support/log.h"

namespace tolva {

int IAlertPresenter::run(const Alert& alert, QWidget* parent) { return wait(alert, nullptr, parent); }

int IAlertPresenter::runWithTextField(const Alert& alert, AlertTextField& field, QWidget* parent) {
    return wait(alert, &field, parent);
}

int IAlertPresenter::wait(const Alert& alert, AlertTextField* field, QWidget* parent) {
    if (waiting_) {
        // Waiting inside the wait would stack event loops without end (a
        // flood of questions overflowed the stack that way).
        qCWarning(Log::app, "A question came while another waited for its answer; it is dismissed");
        return alert.dismissalResponse();
    }
    struct State {
        std::optional<int> response;
        QString text;
        QPointer<QEventLoop> loop;
    };
    // Shared with the callback, so an answer that comes after this call has returned still writes
    // to live memory and finds `loop` null.
    auto state = std::make_shared<State>();
    const FieldAnswer answered = [state](int response, const QString& text) {
        state->response = response;
        state->text = text;
        if (state->loop) state->loop->quit();
    };
    if (field)
        showWithTextField(alert, *field, parent, answered);
    else
        show(alert, parent, [answered](int response) { answered(response, QString()); });
    // An answer given during the show call is already stored; a loop started now would have missed
    // its quit.
    if (!state->response) {
        QEventLoop loop;
        state->loop = &loop;
        waiting_ = true;
        loop.exec();
        waiting_ = false;
    }
    if (field && state->response) field->text = state->text;
    // The loop can also end without an answer, as when the application quits; that counts as a
    // dismissal.
    return state->response.value_or(alert.dismissalResponse());
}

}  // namespace tolva
