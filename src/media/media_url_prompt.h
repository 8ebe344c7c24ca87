#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QUrl>

class QWidget;

namespace tolva {

class Dialogs;
class FocusRestorer;
class IAlertPresenter;

// The alert that asks for a link to watch: only http and https addresses
// come out of it; anything else is explained in a second alert.
class MediaURLPrompt {
public:
    MediaURLPrompt() = delete;

    static constexpr const char* kRejectedTitle = "That link cannot be opened";
    static constexpr const char* kRejectedText =
        "Use an http:// or https:// address, for example a YouTube watch link.";

    // Asks, prefilled with `current`, modal to `window` (the video window)
    // when given; `done` gets the normalised link, or none when the user
    // cancelled or the entry was refused.
    static void present(IAlertPresenter& alerts, Dialogs& dialogs, FocusRestorer& focus, const QString& current,
                        const QUrl& watchPage, QWidget* window, std::function<void(std::optional<QUrl>)> done);
};

}  // namespace tolva
