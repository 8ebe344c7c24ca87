/*
 * Arranges the palette's items as child tiles under category headings, computing all geometry
 * itself instead of using a Qt layout. setItems regroups the items, reuses or creates tiles and
 * ends in layoutForWidth, which places the tiles, records the heading rectangles and sizes the
 * widget; paintEvent then draws just those headings. groups_, tiles_ and order_ must hold the same
 * ids, because the lookups with at() throw on a missing one. neighbour reads the tiles' positions,
 * so its answers follow the latest layout.
 */
#include "palette/command_palette_grid.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <QLocale>
#include <QPainter>

#include "palette/command_palette_tile.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

constexpr int kHeadingHeight = 14;
constexpr int kHeadingSpacing = 8;
constexpr int kDot = 6;

QFont headingFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    return f;
}

}  // namespace

CommandPaletteGrid::CommandPaletteGrid(QWidget* parent) : QWidget(parent) {}

CommandPaletteGrid::~CommandPaletteGrid() = default;

int CommandPaletteGrid::columnCount(int width) {
    // n columns need n widths but only n - 1 gaps, so one gap is added before dividing: at width
    // 600, (568 + 8) / 140 gives 4. A width too small for one column still gives 1.
    const int inner = width - 2 * kInset;
    return std::max(1, (inner + kSpacing) / (kMinimumColumnWidth + kSpacing));
}

void CommandPaletteGrid::setItems(const std::vector<CommandPaletteItem>& items) {
    groups_ = CommandPaletteGroups::groups(items);
    std::map<QString, CommandPaletteTile*> kept;
    order_.clear();
    for (const auto& group : groups_) {
        for (const CommandPaletteItem& item : group.items) {
            CommandPaletteTile* t = nullptr;
            // Reused tiles move from tiles_ to `kept`, so what remains in tiles_ after the loop
            // belongs to items that are gone. Ids must be unique, since `kept` holds one tile per
            // id.
            if (auto it = tiles_.find(item.id); it != tiles_.end()) {
                t = it->second;
                tiles_.erase(it);
            } else {
                t = new CommandPaletteTile(this);
                connect(t, &QAbstractButton::clicked, this, [this, t] {
                    // Reads the item at the time of the click, so a tile reused by a later refresh
                    // reports its current item and state.
                    if (t->item().isEnabled && onChoose) onChoose(t->item());
                });
            }
            t->setItem(item);
            t->show();
            kept[item.id] = t;
            order_ << item.id;
        }
    }
    // A tile may be the one whose press led here.
    for (auto& [id, t] : tiles_) {
        // Hiding takes the tile off the screen at once, while deletion waits for the event loop,
        // so a click still being handled on it can finish.
        t->hide();
        t->deleteLater();
    }
    tiles_ = std::move(kept);
    layoutForWidth(width());
}

void CommandPaletteGrid::layoutForWidth(int width) {
    headings_.clear();
    const int columns = columnCount(width);
    const int inner = std::max(1, width - 2 * kInset);
    // At width 606, `inner` is 574 and there are four columns: (574 - 24) / 4 gives 137, two
    // pixels remain, and `left` becomes 17.
    const int columnWidth = std::max(1, (inner - (columns - 1) * kSpacing) / columns);
    // Leftover pixels of the division go to both sides equally.
    const int left = kInset + (inner - (columns * columnWidth + (columns - 1) * kSpacing)) / 2;
    int y = kInset;
    bool first = true;
    for (const auto& group : groups_) {
        if (!first) y += kSectionSpacing;
        first = false;
        headings_.push_back({group.category, QRect(kInset + 2, y, inner - 2, kHeadingHeight)});
        y += kHeadingHeight + kHeadingSpacing;
        for (std::size_t start = 0; start < group.items.size(); start += std::size_t(columns)) {
            const std::size_t end = std::min(group.items.size(), start + std::size_t(columns));
            // A row is as tall as its tallest tile. Its tiles share one top, by which neighbour
            // later recognises the row.
            int rowHeight = CommandPaletteTile::kMinimumHeight;
            for (std::size_t i = start; i < end; ++i)
                rowHeight = std::max(rowHeight, tiles_.at(group.items[i].id)->heightForWidth(columnWidth));
            for (std::size_t i = start; i < end; ++i) {
                const int column = int(i - start);
                tiles_.at(group.items[i].id)
                    ->setGeometry(left + column * (columnWidth + kSpacing), y, columnWidth, rowHeight);
            }
            y += rowHeight + (end < group.items.size() ? kSpacing : 0);
        }
    }
    y += kInset;
    // With no groups the two insets alone would still leave a height of 32.
    if (groups_.empty()) y = 0;
    if (size() != QSize(width, y)) resize(width, y);
    setMinimumHeight(y);
    update();
}

CommandPaletteTile* CommandPaletteGrid::tile(const QString& id) const {
    const auto it = tiles_.find(id);
    return it == tiles_.end() ? nullptr : it->second;
}

QStringList CommandPaletteGrid::choosableIds() const {
    QStringList ids;
    for (const QString& id : order_) {
        if (tiles_.at(id)->item().isEnabled) ids << id;
    }
    return ids;
}

QString CommandPaletteGrid::neighbour(const QString& id, Direction direction) const {
    const QStringList ids = choosableIds();
    const qsizetype at = ids.indexOf(id);
    // An unknown or disabled id leads to the first enabled tile, whatever the direction.
    if (at < 0) return ids.isEmpty() ? QString() : ids.front();
    switch (direction) {
        case Direction::left:
            return at > 0 ? ids[at - 1] : id;
        case Direction::right:
            return at + 1 < ids.size() ? ids[at + 1] : id;
        case Direction::up:
        case Direction::down:
            break;
    }
    const QRect from = tiles_.at(id)->geometry();
    const bool down = direction == Direction::down;
    // The nearest row beyond this one, then the tile closest in x within it.
    int rowY = down ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    // Rows holding only disabled tiles are skipped, as `ids` lists enabled ones. If no row lies
    // beyond, rowY keeps its extreme start value, no tile matches it below, and `id` is returned.
    for (const QString& other : ids) {
        const int y = tiles_.at(other)->geometry().top();
        if (down ? (y > from.top() && y < rowY) : (y < from.top() && y > rowY)) rowY = y;
    }
    QString best = id;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString& other : ids) {
        const QRect r = tiles_.at(other)->geometry();
        if (r.top() != rowY) continue;
        const int distance = std::abs(r.center().x() - from.center().x());
        // The strict comparison lets the earlier tile in reading order win a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = other;
        }
    }
    return best;
}

void CommandPaletteGrid::setSelectedId(const QString& id) {
    // The id is not stored, so it has to be set again to reach tiles created later. An id without
    // a tile deselects them all.
    for (auto& [tileId, t] : tiles_) t->setSelected(tileId == id);
}

void CommandPaletteGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = headingFont(this->font());
    p.setFont(font);
    for (const Heading& h : headings_) {
        const QColor color = TolvaTheme::color(h.category);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(h.rect.left(), h.rect.center().y() - kDot / 2.0 + 0.5, kDot, kDot));
        p.setPen(color);
        // Capitals follow the locale's rules and are made only for drawing; the stored category
        // stays as given.
        p.drawText(h.rect.adjusted(kDot + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QLocale().toUpper(h.category));
    }
}

}  // namespace tolva
