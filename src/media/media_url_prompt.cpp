/*
 * Turns what the user types into an alert's text field into a web address, or none, for `done`. A
 * usable link or a cancel ends it at once; an entry that MediaLink::webUrl() rejects leads to a
 * second alert, and `done` gets none once that is dismissed. `dialogs` and `focus` are captured by
 * reference, so both must outlive the open alert.
 */
#include "media/media_url_prompt.h"

#include <QPointer>
#include <QWidget>

#include "core/media_link.h"
#include "support/alert.h"
#include "support/alert_presenter.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"

namespace tolva {

void MediaURLPrompt::present(IAlertPresenter& alerts, Dialogs& dialogs, FocusRestorer& focus,
                             const QString& current, const QUrl& watchPage, QWidget* window,
                             std::function<void(std::optional<QUrl>)> done) {
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.message = QStringLiteral("Watch a video");
    alert.informativeText = QStringLiteral("Paste a YouTube link or any web page with a video.");
    alert.buttons = {QStringLiteral("Watch"), QStringLiteral("Cancel")};
    AlertTextField field;
    field.text = current;
    field.placeholder = watchPage.toString() + QStringLiteral("…");
    field.width = 420;
    field.height = 24;

    // Taken before the alert opens, since the alert's text field may take the focus itself.
    const FocusHolder previous = focus.rememberHolder();
    QPointer<QWidget> asker(window);
    alerts.showWithTextField(
        alert, field, window,
        [&dialogs, &focus, previous, asker, hadWindow = window != nullptr, done = std::move(done)](
            int response, const QString& text) {
            const auto url = response == Alert::kFirstButton ? MediaLink::webUrl(text) : std::nullopt;
            // The focus goes back after a cancel, but not after an accepted link.
            if (url || response != Alert::kFirstButton) {
                if (!url) focus.giveBack(previous);
                done(url);
                return;
            }
            focus.giveBack(previous);
            Alert refused;
            refused.style = AlertStyle::warning;
            refused.message = QString::fromUtf8(kRejectedTitle);
            refused.informativeText = QString::fromUtf8(kRejectedText);
            refused.buttons = {QStringLiteral("OK")};
            // `asker` turns null when its window is destroyed; `hadWindow` tells that apart from a
            // call made without a window, which still gets the explanation.
            if (hadWindow && !asker) {
                done(std::nullopt);
                return;
            }
            dialogs.ask(refused, [done](int) { done(std::nullopt); }, asker.data());
        });
}

}  // namespace tolva
