#pragma once

#include <QAbstractButton>
#include <QColor>

#include "palette/command_palette_item.h"

namespace tolva {

// One tile of the palette, drawn by hand: the symbol, the check mark of an
// active action, the title (at most two lines) and the shortcut.
class CommandPaletteTile final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kInset = 9;
    static constexpr int kMinimumHeight = 80;
    static constexpr qreal kCornerRadius = 9;
    static constexpr qreal kDisabledOpacity = 0.52;

    explicit CommandPaletteTile(QWidget* parent = nullptr);

    void setItem(const CommandPaletteItem& item);
    const CommandPaletteItem& item() const { return item_; }
    // The keyboard's choice, drawn like the pointer's.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }

    // The height the tile's text needs at this width (at least 80).
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    // What the tile's look follows; public so tests can read it.
    struct Look {
        QColor fill;
        QColor stroke;
        qreal strokeWidth = 1;
        bool checkMark = false;
        qreal opacity = 1;
    };
    Look look() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    CommandPaletteItem item_;
    QColor groupColor_;
    bool hovering_ = false;
    bool selected_ = false;
};

}  // namespace tolva
