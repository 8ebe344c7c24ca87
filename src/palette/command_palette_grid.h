#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QRect>
#include <QString>
#include <QWidget>

#include "palette/command_palette_groups.h"
#include "palette/command_palette_item.h"

namespace tolva {

class CommandPaletteTile;

// The scrolling content of the palette: one section per category (a dot and
// the category in capitals over a grid of tiles). Tiles are kept by id, so a
// refresh changes a tile in place.
class CommandPaletteGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 16;
    static constexpr int kSectionSpacing = 14;
    static constexpr int kMinimumColumnWidth = 132;
    static constexpr int kSpacing = 8;

    enum class Direction { left, right, up, down };

    explicit CommandPaletteGrid(QWidget* parent = nullptr);
    ~CommandPaletteGrid() override;

    // The tiles to show, in order.
    void setItems(const std::vector<CommandPaletteItem>& items);
    const std::vector<CommandPaletteGroups::Group>& groups() const { return groups_; }

    // Lays the content out for this width and takes the height it needs.
    void layoutForWidth(int width);
    static int columnCount(int width);

    CommandPaletteTile* tile(const QString& id) const;
    // The enabled tiles in reading order.
    QStringList choosableIds() const;
    // The enabled tile next to `id` in that direction: left and right follow
    // the reading order, up and down go to the nearest tile of the row above
    // or below. `id` itself when there is none.
    QString neighbour(const QString& id, Direction direction) const;
    void setSelectedId(const QString& id);

    // A press on an enabled tile.
    std::function<void(const CommandPaletteItem&)> onChoose;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Heading {
        QString category;
        QRect rect;
    };

    std::vector<CommandPaletteGroups::Group> groups_;
    std::map<QString, CommandPaletteTile*> tiles_;
    std::vector<Heading> headings_;
    QStringList order_;
};

}  // namespace tolva
