#pragma once

#include <QWidget>

class QLabel;

namespace tolva {

class PermissionsService;

// The welcome window's second step: what Tarnwick needs of the desktop. On
// an X11 desktop that gives it all, a green line says there is nothing to
// grant; elsewhere the two rows and the reason the check found.
class PermissionsStep final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsStep(PermissionsService& permissions, QWidget* parent = nullptr);
    void refresh();
    QWidget* grantedLine() const { return granted_; }
    QLabel* explanation() const { return explanation_; }
    QWidget* rows() const { return rows_; }

private:
    PermissionsService& permissions_;
    QWidget* rows_;
    QWidget* granted_;
    QLabel* explanation_;
};

}  // namespace tolva
