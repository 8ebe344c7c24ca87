#include "media/media_url_prompt.h"

#include "core/media_link.h"
#include "support/alert.h"
#include "support/alert_presenter.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"

namespace tolva {

std::optional<QUrl> MediaURLPrompt::present(IAlertPresenter& alerts, Dialogs& dialogs, FocusRestorer& focus,
                                            const QString& current, const QUrl& watchPage) {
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

    const FocusHolder previous = focus.rememberHolder();
    const int response = alerts.runWithTextField(alert, field);
    if (response != Alert::kFirstButton) {
        focus.giveBack(previous);
        return std::nullopt;
    }
    if (const auto url = MediaLink::webUrl(field.text)) return url;
    focus.giveBack(previous);
    Alert refused;
    refused.style = AlertStyle::warning;
    refused.message = QString::fromUtf8(kRejectedTitle);
    refused.informativeText = QString::fromUtf8(kRejectedText);
    refused.buttons = {QStringLiteral("OK")};
    dialogs.runModal(refused);
    return std::nullopt;
}

}  // namespace tolva
