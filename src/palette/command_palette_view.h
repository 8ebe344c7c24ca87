#pragma once

#include <QString>
#include <QWidget>

#include "palette/command_palette_grid.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace tolva {

class CommandPaletteModel;
struct CommandPaletteItem;

// The palette's content: a header with a close control, a filter field, the
// tiles grouped by category in a scrolling grid, and a footer with two hints.
// It reports the user's choices only through the model's callbacks: a press
// on an enabled tile (or Return on the chosen one) calls `onAction`, the
// close control `onClose`. Typing filters the tiles; the arrow keys and Tab
// move the keyboard's choice.
class CommandPaletteView final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 16;

    explicit CommandPaletteView(CommandPaletteModel& model, QWidget* parent = nullptr);

    // An empty filter, no choice, the top of the list, the field focused.
    void resetForShow();

    QString query() const;
    void setQuery(const QString& text);
    QString selectedId() const { return selectedId_; }

    CommandPaletteGrid* grid() const { return grid_; }
    QLineEdit* filterField() const { return filter_; }
    QAbstractButton* closeButton() const { return close_; }
    QString placementHint() const;
    QString launcherHint() const;
    // Without a compositing manager nothing may show through the card.
    void setOpaque(bool opaque);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void applyColors();
    void select(const QString& id);
    void chooseSelected();
    void choose(const CommandPaletteItem& item);
    void layoutGrid();

    CommandPaletteModel& model_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    CommandPaletteGrid* grid_ = nullptr;
    QLabel* placementIcon_ = nullptr;
    QLabel* placementHint_ = nullptr;
    QLabel* launcherHint_ = nullptr;
    QString selectedId_;
    bool opaque_ = false;
};

}  // namespace tolva
