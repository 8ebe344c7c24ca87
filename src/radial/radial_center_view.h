#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QWidget>

#include "radial/radial_item.h"

namespace tolva {

// The disc in the middle of the wheel: it names the item under the pointer,
// or asks the user to point at one.
class RadialCenterView final : public QWidget {
    Q_OBJECT
public:
    static const QString pointPrompt;
    static const QString releaseHint;
    static const QString releaseToRun;
    static const QString unavailable;

    explicit RadialCenterView(QWidget* parent = nullptr);

    // Shows an item, or the prompt for none.
    void update(const std::optional<RadialItem>& item);

    QString symbolName() const { return symbol_; }
    QColor symbolTint() const { return symbolTint_; }
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QColor subtitleColor() const { return subtitleColor_; }
    QColor discFill() const { return discFill_; }
    QColor discBorder() const { return discBorder_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor symbolTint_;
    QString title_;
    QString subtitle_;
    QColor subtitleColor_;
    QColor discFill_;
    QColor discBorder_;
};

}  // namespace tolva
