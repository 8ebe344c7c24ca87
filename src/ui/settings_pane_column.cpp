/*
 * Stacks cards in a scrolling column of limited width. The column sits between two stretches in an
 * outer holder, and a last stretch below the cards takes the spare height, so addCard() inserts
 * before it.
 */
#include "ui/settings_pane_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/pane_wheel_guard.h"

namespace tolva {

SettingsPaneColumn::SettingsPaneColumn(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Tab moves between the controls, not onto the scrolling area itself.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(holder);
    column_->setMaximumWidth(kMaxWidth);
    cards_ = new QVBoxLayout(column_);
    cards_->setContentsMargins(30, 0, 30, 30);
    cards_->setSpacing(14);
    cards_->addStretch(1);
    centre->addStretch(0);
    // The column takes the width first, up to its maximum, and the rest is split between the
    // sides: a view 1000 wide gives it 760 and leaves 120 on each side.
    centre->addWidget(column_, 1);
    centre->addStretch(0);
    setWidget(holder);
    PaneWheelGuard::protect(this);
}

void SettingsPaneColumn::addCard(QWidget* card) { cards_->insertWidget(cards_->count() - 1, card); }

}  // namespace tolva
