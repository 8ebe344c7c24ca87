#pragma once

#include <QWidget>

namespace tolva {

class PermissionsService;

// The General section, made of cards.
class GeneralPane final : public QWidget {
    Q_OBJECT
public:
    GeneralPane(PermissionsService& permissions, QWidget* parent = nullptr);
};

}  // namespace tolva
