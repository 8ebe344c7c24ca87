#pragma once

#include <functional>

#include <QString>

#include "support/alert.h"

class QWidget;

namespace tolva {

// Brings the program forward and shows alerts above other windows with the
// keyboard focus, one at a time. An alert never blocks the program's other
// windows: one asked by a window is window-modal to it, any other is
// non-modal, so an overlay opened by a global shortcut while it is up takes
// the keyboard and the pointer as usual. Alerts that arrive while one is up
// wait their turn; one equal to an alert already up or waiting joins it and
// gets the same answer, so a flood of the same message shows it once.
class IAlertPresenter {
public:
    using Answer = std::function<void(int response)>;
    using FieldAnswer = std::function<void(int response, const QString& text)>;

    virtual ~IAlertPresenter() = default;

    // Shows the alert when its turn comes and returns at once; `done` gets
    // the response of the chosen button (Alert::kFirstButton and on).
    // `parent`, when given, is the window that asks: the alert is modal to
    // that window only, and shows on its own if the window is gone by then.
    virtual void show(const Alert& alert, QWidget* parent, Answer done) = 0;
    // The same with a text field under the text; `done` also gets what the
    // user left in the field.
    virtual void showWithTextField(const Alert& alert, const AlertTextField& field, QWidget* parent,
                                   FieldAnswer done) = 0;
    // Changes an alert without a field that is up or waiting (the one equal
    // to `shown`) to say `now`, keeping its place and its answers; false when
    // none is (it was answered), or it cannot change where it is.
    virtual bool amend(const Alert& shown, const Alert& now) {
        (void)shown;
        (void)now;
        return false;
    }

    // For the few callers that need the answer before they go on: shows the
    // alert and waits in a local event loop for it. Such waits never nest:
    // one asked while another waits gets the dismissal at once, unseen.
    int run(const Alert& alert, QWidget* parent = nullptr);
    int runWithTextField(const Alert& alert, AlertTextField& field, QWidget* parent = nullptr);

private:
    int wait(const Alert& alert, AlertTextField* field, QWidget* parent);

    bool waiting_ = false;
};

}  // namespace tolva
