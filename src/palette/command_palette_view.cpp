/*
 * Lays out the palette's card and turns key presses and clicks into calls on the model's
 * callbacks. rebuild() is the path from the model to the screen: the model's `changed`, each edit
 * of the filter and resetForShow() run it, and it filters the items, refills the grid, settles the
 * choice and renews the footer texts. The filter field takes the keyboard, and eventFilter() picks
 * out the keys that move or confirm the choice before the field sees them. The choice is kept as
 * an id in selectedId_, so it can outlive a refill of the grid.
 */
#include "palette/command_palette_view.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "palette/command_palette_model.h"
#include "palette/command_palette_tile.h"
#include "support/icon_registry.h"
#include "support/log.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// Labels draw their text with WindowText and line edits with Text; setting both lets one helper
// serve the two kinds.
void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

}  // namespace

CommandPaletteView::CommandPaletteView(CommandPaletteModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAccessibleName(QStringLiteral("Tarnwick actions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setFixedSize(20, 20);
    header->addWidget(icon_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(QStringLiteral("Tarnwick Actions"), this);
    title_->setFont(sized(font(), 15, QFont::DemiBold));
    subtitle_ = new QLabel(
        QStringLiteral("Click a tile. Window resizing uses mouse placement, not quick-snap shortcuts."),
        this);
    subtitle_->setFont(sized(font(), 11));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIconSize(QSize(18, 18));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAccessibleName(QStringLiteral("Close command palette"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The callback is looked up at the moment of the click, so it may be set or replaced after the
    // view is built.
    connect(close, &QToolButton::clicked, this, [this] {
        if (model_.onClose) model_.onClose();
    });
    close_ = close;
    header->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(16, 0, 16, 10);
    filter_ = new QLineEdit(this);
    filter_->setFrame(false);
    filter_->setPlaceholderText(QStringLiteral("Type to filter actions"));
    filter_->setAccessibleName(QStringLiteral("Filter actions"));
    filter_->setFont(sized(font(), 13));
    filter_->setMinimumHeight(28);
    filter_->setTextMargins(4, 0, 4, 0);
    filter_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    filter_->installEventFilter(this);
    // The slot uses grid_ and scroll_, which are created further down, so the field's text must
    // not change before they exist.
    connect(filter_, &QLineEdit::textChanged, this, [this] {
        // With the old choice dropped first, rebuild() picks the best match for the new query
        // instead of keeping a tile that still happens to match.
        selectedId_.clear();
        rebuild();
        scroll_->verticalScrollBar()->setValue(0);
    });
    filterRow->addWidget(filter_);
    column->addLayout(filterRow);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area leaves the grid's size alone; layoutGrid() hands it the width to lay out
    // for.
    scroll_->setWidgetResizable(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    grid_ = new CommandPaletteGrid;
    grid_->onChoose = [this](const CommandPaletteItem& item) { choose(item); };
    scroll_->setWidget(grid_);
    // The card shows through the tiles' area (setWidget turns filling on).
    grid_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 8);
    footer->setSpacing(10);
    auto* hint = new QHBoxLayout;
    hint->setSpacing(5);
    placementIcon_ = new QLabel(this);
    placementIcon_->setFixedSize(12, 12);
    placementHint_ = new QLabel(this);
    launcherHint_ = new QLabel(this);
    for (QLabel* l : {placementHint_, launcherHint_}) l->setFont(sized(font(), 10));
    hint->addWidget(placementIcon_);
    hint->addWidget(placementHint_);
    footer->addLayout(hint);
    footer->addStretch(1);
    footer->addSpacing(8);
    footer->addWidget(launcherHint_);
    column->addLayout(footer);

    // A model filled before this connection was made has already sent its signal, so the first
    // rebuild() is called by hand below.
    connect(&model_, &CommandPaletteModel::changed, this, [this] { rebuild(); });
    applyColors();
    rebuild();
}

// The icons are rendered in a fixed colour, so a new palette means making them again, not just
// repainting. It runs once at construction and then on each palette change.
void CommandPaletteView::applyColors() {
    const QColor text = palette().color(QPalette::WindowText);
    const QColor secondary = withAlpha(text, 0.6);
    const qreal dpr = devicePixelRatioF();
    icon_->setPixmap(QPixmap::fromImage(
        IconRegistry::image(QStringLiteral("square.grid.2x2.fill"), QSize(20, 20), TolvaTheme::app(), dpr)));
    setTextColor(title_, text);
    setTextColor(subtitle_, secondary);
    setTextColor(launcherHint_, secondary);
    setTextColor(placementHint_, TolvaTheme::windows());
    setTextColor(filter_, text);
    QPalette fp = filter_->palette();
    fp.setColor(QPalette::PlaceholderText, withAlpha(text, 0.45));
    filter_->setPalette(fp);
    placementIcon_->setPixmap(QPixmap::fromImage(
        IconRegistry::image(QStringLiteral("rectangle.dashed"), QSize(12, 12), TolvaTheme::windows(), dpr)));
    static_cast<QToolButton*>(close_)->setIcon(
        IconRegistry::icon(QStringLiteral("xmark.circle.fill"), secondary));
    // The magnifier is added on the first run and just gets a new icon later; otherwise each
    // palette change would add another one. This relies on it being the field's first action.
    if (filter_->actions().isEmpty()) {
        filter_->addAction(IconRegistry::icon(QStringLiteral("magnifyingglass"), secondary),
                           QLineEdit::LeadingPosition);
    } else {
        filter_->actions().front()->setIcon(IconRegistry::icon(QStringLiteral("magnifyingglass"), secondary));
    }
    update();
}

void CommandPaletteView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // applyColors() sets palettes on child widgets, not on this one, so it does not trigger itself
    // again.
    if (event->type() == QEvent::PaletteChange) applyColors();
}

QString CommandPaletteView::query() const { return filter_->text(); }

void CommandPaletteView::setQuery(const QString& text) { filter_->setText(text); }

QString CommandPaletteView::placementHint() const { return placementHint_->text(); }

QString CommandPaletteView::launcherHint() const { return launcherHint_->text(); }

void CommandPaletteView::setOpaque(bool opaque) {
    opaque_ = opaque;
    update();
}

// clear() sends textChanged only if there was text. The explicit steps after it cover a field that
// was already empty, where the choice, the tiles and the scroll position still need a reset.
void CommandPaletteView::resetForShow() {
    filter_->clear();
    selectedId_.clear();
    rebuild();
    scroll_->verticalScrollBar()->setValue(0);
    filter_->setFocus(Qt::OtherFocusReason);
}

void CommandPaletteView::rebuild() {
    // Filtering starts from the model's full list each time, so a shorter query brings tiles back.
    const std::vector<CommandPaletteItem> shown = CommandPaletteGroups::filtered(model_.items(), query());
    if (!query().isEmpty())
        qCDebug(Log::app, "Command palette shows %d of %d tiles", int(shown.size()),
                int(model_.items().size()));
    grid_->setItems(shown);
    layoutGrid();
    const QStringList choosable = grid_->choosableIds();
    // A choice that can still be chosen survives, so a live update of the model does not move the
    // keyboard's place. One that was filtered out or became disabled is replaced or dropped.
    if (!choosable.contains(selectedId_)) {
        // A filter selects its best enabled match (`shown` is best first).
        selectedId_.clear();
        // Trimmed, so a query of spaces alone chooses nothing; Return then has no tile to act on.
        if (!query().trimmed().isEmpty()) {
            // If the best match is disabled and the second is enabled, the second is chosen. If
            // none is enabled, the choice stays empty.
            for (const CommandPaletteItem& item : shown) {
                if (!item.isEnabled) continue;
                selectedId_ = item.id;
                break;
            }
        }
    }
    grid_->setSelectedId(selectedId_);
    placementHint_->setText(QStringLiteral("Window resizing: hold ") + model_.placementShortcut() +
                            QStringLiteral(" and move the pointer"));
    launcherHint_->setText(model_.launcherShortcut() + QStringLiteral(" opens \u00b7 Esc closes"));
    update();
}

// The viewport's width leaves out the vertical scroll bar, so the tiles do not run under it.
void CommandPaletteView::layoutGrid() { grid_->layoutForWidth(scroll_->viewport()->width()); }

void CommandPaletteView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutGrid();
}

// Used for keyboard moves, which may lead to a tile outside the visible part. An id without a
// tile, such as the empty one, clears the choice on screen and scrolls nothing.
void CommandPaletteView::select(const QString& id) {
    selectedId_ = id;
    grid_->setSelectedId(id);
    if (CommandPaletteTile* t = grid_->tile(id))
        scroll_->ensureWidgetVisible(t, 0, CommandPaletteGrid::kInset);
}

void CommandPaletteView::chooseSelected() {
    CommandPaletteTile* t = grid_->tile(selectedId_);
    // The tile can be missing, as when nothing is chosen; Return is then swallowed without effect.
    if (t && t->item().isEnabled) choose(t->item());
}

void CommandPaletteView::choose(const CommandPaletteItem& item) {
    if (!item.isEnabled) return;
    // `item` may refer to data inside a tile, and the callback can write to the model, which
    // refills the grid during the call. The copy keeps the action valid until the callback
    // returns.
    const LauncherAction action = item.action;
    if (model_.onAction) model_.onAction(action);
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
    // The viewport also changes width when the scroll bar comes or goes, without a resize of this
    // view, so it is watched on its own. Returning false lets it handle the event as usual.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        layoutGrid();
        return false;
    }
    if (watched != filter_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    using D = CommandPaletteGrid::Direction;
    const auto move = [this](D d) {
        // With no choice yet, any of the moving keys starts at the first choosable tile, whatever
        // its direction. If there is none, value(0) gives an empty id instead of failing on an
        // empty list.
        select(selectedId_.isEmpty() ? grid_->choosableIds().value(0) : grid_->neighbour(selectedId_, d));
        return true;
    };
    switch (key->key()) {
        case Qt::Key_Up:
            return move(D::up);
        case Qt::Key_Down:
            return move(D::down);
        // Taken here because Tab would otherwise move the focus out of the field. Shift+Tab
        // arrives as Key_Backtab.
        case Qt::Key_Tab:
            return move(D::right);
        case Qt::Key_Backtab:
            return move(D::left);
        // The caret gets these keys while there is text and no choice, as when no enabled action
        // matches. Once rebuild() has chosen a match, they move the choice.
        case Qt::Key_Left:
        case Qt::Key_Right:
            // In a typed filter the arrows move the caret; otherwise the choice.
            if (!query().isEmpty() && selectedId_.isEmpty()) return false;
            return move(key->key() == Qt::Key_Left ? D::left : D::right);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseSelected();
            return true;
        // Typed characters and the remaining keys, Esc among them, go on to the field.
        default:
            return false;
    }
}

void CommandPaletteView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a pixel of inset centres the one-pixel outline on whole pixels, which keeps its
    // straight sides sharp.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    const QColor window = palette().color(QPalette::Window);
    p.fillPath(card, withAlpha(window, opaque_ ? 1.0 : 0.94));
    QLinearGradient wash(rect().topLeft(), rect().bottomRight());
    const QColor accent = TolvaTheme::app();
    wash.setColorAt(0, withAlpha(accent, 0.07));
    wash.setColorAt(0.5, withAlpha(accent, 0.0245));
    wash.setColorAt(1, Qt::transparent);
    p.fillPath(card, wash);

    const QColor text = palette().color(QPalette::WindowText);
    // The filter field's well.
    QPainterPath field;
    // The field itself is styled transparent and borderless, so its background is painted here, 2
    // pixels wider on each side.
    field.addRoundedRect(QRectF(filter_->geometry()).adjusted(-2, 0, 2, 0), 8, 8);
    p.fillPath(field, withAlpha(text, 0.06));
    p.setPen(QPen(withAlpha(text, filter_->hasFocus() ? 0.16 : 0.10), 1));
    p.drawPath(field);

    // The dividers above and below the tiles.
    const QRect area = scroll_->geometry();
    p.setPen(QPen(withAlpha(text, 0.10), 1));
    // The line sits just outside the scroll area, whose children paint over this widget and could
    // cover it.
    p.drawLine(QPointF(0, area.top() - 0.5), QPointF(width(), area.top() - 0.5));
    p.drawLine(QPointF(0, area.bottom() + 0.5), QPointF(width(), area.bottom() + 0.5));

    // Tiles in the model but no groups in the grid means the filter left nothing. An empty model
    // shows no message.
    if (!model_.items().empty() && grid_->groups().empty()) {
        p.setPen(withAlpha(text, 0.55));
        p.setFont(sized(font(), 13));
        p.drawText(area, Qt::AlignCenter,
                   QStringLiteral("No actions match \u201c%1\u201d").arg(query().trimmed()));
    }

    // The outline comes last so that it lies over the ends of the dividers, which run the full
    // width.
    p.setPen(QPen(withAlpha(text, 0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
}

}  // namespace tolva
