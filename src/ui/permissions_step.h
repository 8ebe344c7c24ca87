#pragma once

#include <QWidget>

class QLabel;

namespace tolva {

class PermissionsService;

// The welcome window's second step: both permission rows and a line that
// turns green once both are granted.
class PermissionsStep final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsStep(PermissionsService& permissions, QWidget* parent = nullptr);
    void refresh();
    QWidget* grantedLine() const { return granted_; }
    QLabel* explanation() const { return explanation_; }

private:
    PermissionsService& permissions_;
    QWidget* granted_;
    QLabel* explanation_;
};

}  // namespace tolva
