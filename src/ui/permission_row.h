#pragma once

#include <QWidget>

#include "support/permissions_service.h"

class QLabel;
class QPushButton;

namespace tolva {

// The state and next step of one capability (screen reading or
// accessibility): a badge, a hint for screen reading, and a button to ask
// for it or to restart. Everything is read from the service; the row redraws
// after every change the service announces.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    enum class State { restartRequired, granted, requested, notRequested };

    PermissionRow(PermissionsService::Kind kind, PermissionsService& permissions, QWidget* parent = nullptr);

    static State state(PermissionsService::Kind kind, const PermissionsService& permissions);
    // The badge's text and its accessible name ("Accessibility permission not granted").
    static QString badgeText(State state);
    static QString badgeAccessibleName(PermissionsService::Kind kind, State state);
    // The hint under a screen reading row; empty when none is shown.
    static QString hint(PermissionsService::Kind kind, State state);

    State currentState() const { return state(kind_, permissions_); }
    // The state's button ("Request Access", "Quit and Reopen"); null when none.
    QPushButton* actionButton() const { return action_; }
    QLabel* badge() const { return badgeText_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* requestedLabel() const { return requested_; }

    // Redraws from the service now.
    void refresh();

private:
    PermissionsService::Kind kind_;
    PermissionsService& permissions_;
    QWidget* badgeBox_;
    class SymbolLabel* badgeSymbol_;
    QLabel* badgeText_;
    class SymbolLabel* hintSymbol_;
    QLabel* hint_;
    QWidget* hintRow_;
    QPushButton* action_;
    QLabel* requested_;
    QPushButton* openSettings_;
};

}  // namespace tolva
