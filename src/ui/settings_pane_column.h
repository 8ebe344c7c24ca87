#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace tolva {

// The scrolling column the card panes stack their cards in: 14 pt apart,
// 30 pt from the sides and the bottom, at most 760 pt wide and centred in a
// wider pane.
class SettingsPaneColumn final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;

    explicit SettingsPaneColumn(QWidget* parent = nullptr);
    void addCard(QWidget* card);
    QWidget* column() const { return column_; }

private:
    QWidget* column_;
    QVBoxLayout* cards_;
};

}  // namespace tolva
