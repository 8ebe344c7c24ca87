#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

enum class AlertStyle { warning = 0, informational = 1, critical = 2 };

// An application-modal alert: its style, message, informative text and
// buttons in order. Running one answers with the response of the chosen
// button: 1000 for the first, 1001 for the second, 1002 for the third.
struct Alert {
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;
    static constexpr int kThirdButton = 1002;

    AlertStyle style = AlertStyle::informational;
    QString message;
    QString informativeText;
    QStringList buttons;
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
