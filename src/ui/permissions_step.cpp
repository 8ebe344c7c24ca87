/*
 * Shows either a single green line or the two permission rows with an explanation, depending on
 * whether the service reports both grants. The constructor builds both versions at once and
 * refresh() only switches their visibility and sets the explanation, so no widget is created or
 * deleted when a grant changes. The rows follow the service on their own; the step listens to the
 * same signal just to choose between the versions. The service is held by reference and must
 * outlive the step.
 */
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
    titleRow->addWidget(S::label(QStringLiteral("Screen and window access"), S::largeTitle(), this));
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    layout->addWidget(S::secondary(QStringLiteral("Tarnwick reads the screen for snips and copied text, and "
                                                  "moves the focused window of another program when you "
                                                  "place it. Nothing it reads leaves this computer."),
                                   QApplication::font(), this));
    // The rows and their divider share one container, so refresh() can hide them together.
    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    rows->addWidget(new PermissionRow(PermissionsService::Kind::screenRecording, permissions, rows_));
    auto* divider = new QFrame(rows_);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,50); border: none;"));
    rows->addWidget(divider);
    rows->addWidget(new PermissionRow(PermissionsService::Kind::accessibility, permissions, rows_));
    layout->addWidget(rows_);

    granted_ = new QWidget(this);
    auto* grantedLayout = new QHBoxLayout(granted_);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    grantedLayout->setSpacing(6);
    const QColor green(0x28, 0xa7, 0x45);
    grantedLayout->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 14, green, granted_));
    QLabel* grantedText = S::label(QStringLiteral("Nothing to grant: on this desktop Tarnwick can do both."),
                                   S::callout(), granted_);
    grantedText->setWordWrap(true);
    S::setTextColor(grantedText, green);
    grantedLayout->addWidget(grantedText, 1);
    layout->addWidget(granted_);
    explanation_ = S::secondary(QString(), S::callout(), this);
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);
    layout->addStretch(1);

    // Queued, because the signal comes before the new values are in place; read directly, the
    // grants would still be the old ones. A call still waiting when the step is destroyed is
    // dropped.
    connect(&permissions_, &PermissionsService::willChange, this,
            [this] { QMetaObject::invokeMethod(this, &PermissionsStep::refresh, Qt::QueuedConnection); });
    refresh();
}

void PermissionsStep::refresh() {
    // One missing grant is enough to bring back both rows: with screen recording given and
    // accessibility not, the granted one stays in the list with its badge.
    const bool both = permissions_.screenRecordingGranted() && permissions_.accessibilityGranted();
    granted_->setVisible(both);
    // An X11 desktop gives both as they are: the rows only matter where
    // something is missing, and then the reason the check found is shown.
    rows_->setVisible(!both);
    const QString why = permissions_.missingReason();
    // With no reason from the service, a general sentence says what each permission is for.
    explanation_->setText(why.isEmpty() ? QStringLiteral("Snips need screen capture; placing windows needs "
                                                         "window control.")
                                        : why);
    explanation_->setVisible(!both);
}

}  // namespace tolva
