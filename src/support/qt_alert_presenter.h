#pragma once

#include <QMessageBox>

#include "support/alert.h"
#include "support/alert_presenter.h"

namespace tolva {

class IWindowSystem;

// The message box icon that shows an alert's style.
QMessageBox::Icon messageBoxIcon(AlertStyle style);

// Adds the alert's buttons to `box` in their order ("OK" when it has none),
// makes its Return button the default (none at all when that would be the
// destructive one) and returns them; `escape` is the button Escape answers.
QList<QAbstractButton*> addAlertButtons(QMessageBox& box, const Alert& alert, int escape);

// Alerts as message boxes that stay above other windows (pins included) and
// take the focus through the window manager's activation request, which it
// honours even while another program is in front.
class QtAlertPresenter final : public IAlertPresenter {
public:
    explicit QtAlertPresenter(IWindowSystem& windowSystem) : windowSystem_(windowSystem) {}
    int run(const Alert& alert) override;
    int runWithTextField(const Alert& alert, AlertTextField& field) override;

private:
    int exec(const Alert& alert, AlertTextField* field);
    int execStacked(const Alert& alert, AlertTextField* field);

    IWindowSystem& windowSystem_;
};

}  // namespace tolva
