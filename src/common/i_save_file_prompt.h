#pragma once

#include <functional>
#include <optional>

#include <QString>

class QWidget;

namespace tolva {

// Asks the user where to save a file, without blocking the caller.
class ISaveFilePrompt {
public:
    struct Request {
        QString title;
        QString message;
        // Empty: the dialog's own starting folder.
        QString directory;
        QString fileName;
    };
    // The chosen path, or none when the user cancelled.
    using Answer = std::function<void(std::optional<QString>)>;

    virtual ~ISaveFilePrompt() = default;

    // Returns at once; `answer` runs exactly once, later, on the main thread.
    // The prompt is a window-modal sheet on `window` when that is visible and
    // a free-standing dialog otherwise.
    virtual void ask(QWidget* window, const Request& request, Answer answer) = 0;
};

}  // namespace tolva
