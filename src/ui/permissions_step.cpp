#include "ui/permissions_step.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "support/permissions_service.h"
#include "support/tolva_theme.h"
#include "ui/permission_row.h"
#include "ui/symbol_label.h"
#include "ui/text_styles.h"

namespace tolva {

namespace S = TextStyles;

PermissionsStep::PermissionsStep(PermissionsService& permissions, QWidget* parent)
    : QWidget(parent), permissions_(permissions) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(9);
    titleRow->addWidget(
        new SymbolLabel(QStringLiteral("lock.shield.fill"), 24, TolvaTheme::calendar(), this));
    titleRow->addWidget(S::label(QStringLiteral("Grant access"), S::largeTitle(), this));
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    layout->addWidget(
        S::secondary(QStringLiteral("Tarnwick") +
                         QStringLiteral(" needs two permissions from the system. Both are used only on "
                                        "this computer."),
                     QApplication::font(), this));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    rows->addWidget(new PermissionRow(PermissionsService::Kind::screenRecording, permissions, this));
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,50); border: none;"));
    rows->addWidget(divider);
    rows->addWidget(new PermissionRow(PermissionsService::Kind::accessibility, permissions, this));
    layout->addLayout(rows);

    granted_ = new QWidget(this);
    auto* grantedLayout = new QHBoxLayout(granted_);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    grantedLayout->setSpacing(6);
    const QColor green(0x28, 0xa7, 0x45);
    grantedLayout->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 14, green, granted_));
    QLabel* grantedText = S::label(QStringLiteral("Both permissions are granted."), S::callout(), granted_);
    S::setTextColor(grantedText, green);
    grantedLayout->addWidget(grantedText);
    grantedLayout->addStretch(1);
    layout->addWidget(granted_);
    explanation_ = S::secondary(
        QStringLiteral("Screen Recording is used for snips. Accessibility is used for window shortcuts."),
        S::callout(), this);
    layout->addWidget(explanation_);
    layout->addStretch(1);

    connect(&permissions_, &PermissionsService::willChange, this,
            [this] { QMetaObject::invokeMethod(this, &PermissionsStep::refresh, Qt::QueuedConnection); });
    refresh();
}

void PermissionsStep::refresh() {
    const bool both = permissions_.screenRecordingGranted() && permissions_.accessibilityGranted();
    granted_->setVisible(both);
    explanation_->setVisible(!both);
}

}  // namespace tolva
