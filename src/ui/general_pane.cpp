#include "ui/general_pane.h"

#include <QFrame>
#include <QVBoxLayout>

#include "support/permissions_service.h"
#include "support/tolva_theme.h"
#include "ui/permission_row.h"
#include "ui/settings_card.h"
#include "ui/settings_pane_column.h"

namespace tolva {

GeneralPane::GeneralPane(PermissionsService& permissions, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* column = new SettingsPaneColumn(this);
    layout->addWidget(column);

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(12);
    rowsLayout->addWidget(new PermissionRow(PermissionsService::Kind::screenRecording, permissions, rows));
    auto* divider = new QFrame(rows);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,50); border: none;"));
    rowsLayout->addWidget(divider);
    rowsLayout->addWidget(new PermissionRow(PermissionsService::Kind::accessibility, permissions, rows));
    column->addCard(new SettingsCard(
        QStringLiteral("Permissions"), QStringLiteral("lock.shield.fill"), TolvaTheme::windows(),
        QStringLiteral("Access is only used when you snip or move a window."), rows));
}

}  // namespace tolva
