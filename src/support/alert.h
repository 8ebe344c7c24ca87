#pragma once

#include <utility>

#include <QString>
#include <QStringList>

namespace tolva {

enum class AlertStyle { warning = 0, informational = 1, critical = 2 };

// An alert: its style, message, informative text and
// buttons in order. Running one answers with the response of the chosen
// button: 1000 for the first, 1001 for the second, 1002 for the third.
// Return answers the default button; a destructive button (one that throws
// work away) never answers Return, whatever the default says, so that a
// reflex key press can never lose work.
struct Alert {
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;
    static constexpr int kThirdButton = 1002;

    AlertStyle style = AlertStyle::informational;
    QString message;
    QString informativeText;
    QStringList buttons;
    // Index of the button Return answers.
    int defaultButton = 0;
    // Index of the button that destroys work; -1 when none does.
    int destructiveButton = -1;

    // A warning that asks before work is lost: `action` first, then
    // "Cancel", which Return answers.
    static Alert destructiveQuestion(QString message, QString informativeText, QString action) {
        Alert alert;
        alert.style = AlertStyle::warning;
        alert.message = std::move(message);
        alert.informativeText = std::move(informativeText);
        alert.buttons = {std::move(action), QStringLiteral("Cancel")};
        alert.defaultButton = 1;
        alert.destructiveButton = 0;
        return alert;
    }

    // The response of the button Escape and the window's close button
    // answer: "Cancel" or "Not Now", the only button, else the last one.
    int dismissalResponse() const {
        const int count = buttons.isEmpty() ? 1 : int(buttons.size());
        for (int i = 0; i < int(buttons.size()); ++i)
            if (buttons[i] == QLatin1String("Cancel") || buttons[i] == QLatin1String("Not Now"))
                return kFirstButton + i;
        return kFirstButton + count - 1;
    }

    // Whether `other` asks the same thing with the same buttons.
    bool sameAs(const Alert& other) const {
        return style == other.style && message == other.message && informativeText == other.informativeText &&
               buttons == other.buttons && defaultButton == other.defaultButton &&
               destructiveButton == other.destructiveButton;
    }

    // The button Return answers, or -1 when Return answers none.
    int returnButton() const {
        const int count = buttons.isEmpty() ? 1 : int(buttons.size());
        if (defaultButton < 0 || defaultButton >= count || defaultButton == destructiveButton) return -1;
        return defaultButton;
    }
};

// A one-line text field shown under the informative text of an alert.
struct AlertTextField {
    QString placeholder;
    QString text;
    // The field's size in points.
    int width = 260;
    int height = 24;
};

}  // namespace tolva
