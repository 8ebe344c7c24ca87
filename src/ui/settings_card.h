#pragma once

#include <optional>

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace tolva {

// A titled card of a card pane (General, Capture, Sound): an icon tile and
// the title, the card's controls, and an optional footer that wraps.
class SettingsCard final : public QFrame {
    Q_OBJECT
public:
    SettingsCard(const QString& title, const QString& icon, const QColor& tint,
                 const std::optional<QString>& footer, QWidget* content, QWidget* parent = nullptr);

    QLabel* footerLabel() const { return footer_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor tint_;
    QLabel* footer_ = nullptr;
};

}  // namespace tolva
