/*
 * Builds a strip of small buttons from one table, packs them into one or two rows for the current
 * width, and turns presses and menu choices into PinToolbarAction values for the delegate. State
 * flows the other way: a setter stores a value, refreshes tints and labels, and lays the strip out
 * again if an item may have appeared or gone. The layout is first computed as a plan and then
 * applied to the widgets. Menus are built from the same stored state just before they open, and
 * their items come back as integer tags that menuAction decodes. The buttons must exist before any
 * setter runs, because the setters use them without a null check.
 */
#include "pins/pin_toolbar_view.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "common/pin_closure_button.h"
#include "core/point.h"
#include "pins/pin_dot_view.h"
#include "pins/pin_toolbar_delegate.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

using ItemID = PinToolbarView::ItemID;
using Kind = PinToolbarAction::Kind;

constexpr double kCornerRadius = 8;
constexpr double kInactiveAlpha = 0.62;
constexpr double kPausedAlpha = 0.55;
constexpr double kIconWidth = 24;
constexpr double kPercentWidth = 44;
constexpr double kDotWidth = 8;
constexpr double kOverflowWidth = 24;
constexpr double kMenuGap = 4;
constexpr int kSwatchSide = 14;

QColor activeOr(const QColor& c, bool active) { return active ? c : withAlpha(c, kInactiveAlpha); }

// Any index other than 0 and 2 reads as Medium, so an out-of-range index still gets a name.
QString widthName(int index) {
    switch (index) {
        case 0:
            return QStringLiteral("Thin");
        case 2:
            return QStringLiteral("Thick");
        default:
            return QStringLiteral("Medium");
    }
}

// Matched to AnnotationColor::palette by position, so a change in the palette's order has to be
// repeated here.
const QString kColorNames[] = {
    QStringLiteral("Red"),  QStringLiteral("Orange"), QStringLiteral("Yellow"), QStringLiteral("Green"),
    QStringLiteral("Blue"), QStringLiteral("Purple"), QStringLiteral("Black"),  QStringLiteral("White"),
};

// Palette entries beyond the named ones are numbered from one: index 8 becomes "Color 9".
QString colorName(std::size_t i) {
    if (i < std::size(kColorNames)) return kColorNames[i];
    return QStringLiteral("Color %1").arg(i + 1);
}

// Rounds before the cast, because int() cuts off: 0.29 * 100 lands just below 29 and would
// otherwise become 28.
int roundedPercent(double opacity) { return int(roundHalfAwayFromZero(opacity * 100)); }

// A 14 x 14 pt swatch: the colour in a circle with a hairline outline.
QIcon swatchIcon(const AnnotationColor& color) {
    QIcon icon;
    // One pixmap for each scale, 14 and 28 pixels wide, so the icon stays sharp on high-density
    // screens.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(int(kSwatchSide * ratio), int(kSwatchSide * ratio));
        // Set before the painter starts, so that the drawing below is in points and the same
        // ellipse suits both sizes.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined; without this the corners around the circle could
        // show garbage.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
        p.setBrush(color.toQColor());
        // The circle spans 1.5 to 12.5 and its 1 pt pen reaches half a point further, to 1 and 13,
        // which leaves a clear point on each side.
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        // Painting has to end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// What packing needs to know of an item, without its widget. The overflow button is not in items_,
// yet it can take part in the packing as an Entry too.
struct Entry {
    ItemID id;
    double width;
    bool core;
    int rank;
};

// Packs the entries into at most two rows of `available` points, starting 6 pt
// from the left; nullopt when they need a third row.
std::optional<PinToolbarView::LayoutPlan> pack(const std::vector<Entry>& entries, double available) {
    using V = PinToolbarView;
    PinToolbarView::LayoutPlan plan;
    double x = V::kInset;
    double y = V::kTopInset;
    // The right edge that entries may touch but not cross. With 50 available it is 56, so two 24
    // pt entries fit exactly: 6 to 30 and 32 to 56.
    const double limit = std::max(available, 1.0) + V::kInset;
    for (const Entry& e : entries) {
        // The first test keeps an entry that is wider than the whole row at the start of that row;
        // wrapping it would gain nothing and use up a row.
        if (x > V::kInset && x + e.width > limit) {
            if (plan.rows == 2) return std::nullopt;
            plan.rows = 2;
            x = V::kInset;
            // The second row starts at 5 + 24 + 2 = 31.
            y = V::kTopInset + V::kRowHeight + V::kRowGap;
        }
        plan.placements.push_back({e.id, QRectF(x, y, e.width, V::kRowHeight)});
        x += e.width + V::kItemGap;
    }
    return plan;
}

}  // namespace

PinToolbarView::PinToolbarView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Pin controls"));
    // The strip keeps the arrow whatever the view beneath it shows.
    setCursor(Qt::ArrowCursor);
    // Creates the child widgets once; later changes only show, hide, move or restyle them.
    buildItems();
}

PinToolbarView::~PinToolbarView() = default;

PinClosureButton* PinToolbarView::makeIconButton(const QString& symbol, const QString& label,
                                                 const PinToolbarAction& action) {
    // The guarded pointer turns null when the toolbar is destroyed, so a handler that runs late
    // does nothing. The handler also touches nothing after perform, since a delegate may delete
    // the toolbar in reply to a command such as close.
    QPointer<PinToolbarView> self(this);
    return new PinClosureButton(
        symbol, label,
        [self, action] {
            if (self) self->perform(action);
        },
        this);
}

// The one button with a text instead of a symbol. Its "100%" stands until the first setZoom, and a
// press asks for actual size.
PinClosureButton* PinToolbarView::makePercentButton() {
    QPointer<PinToolbarView> self(this);
    auto* button = new PinClosureButton(
        PinClosureButton::Title{QStringLiteral("100%")}, QStringLiteral("Zoom level"),
        [self] {
            if (self) self->perform(PinToolbarAction::of(Kind::zoomActual));
        },
        this);
    QFont font = button->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    button->setFont(font);
    button->setContentTintColor(TolvaTheme::windowsNS());
    return button;
}

// Creates the widgets in bar order from the table below, then the overflow button, then brings
// them in line with the initial state. The table's order decides the order in the bar and, on
// equal ranks, which item leaves first; the ItemID value serves merely as an index into buttons_.
void PinToolbarView::buildItems() {
    struct Row {
        ItemID id;
        const char* symbol;
        const char* label;
        bool core;
        bool annotationControl;
        int rank;
        PinToolbarAction action;
        QColor tint;  // invalid: set by state
    };
    // A default QColor is invalid, which makes the loop below skip the tint. A row that uses it
    // needs a matching tint in updateButtonStates, as the nine rows here have.
    const QColor byState;
    const Row rows[] = {
        {ItemID::zoomOut, "minus.magnifyingglass", "Zoom out", false, false, 30,
         PinToolbarAction::of(Kind::zoomOut), TolvaTheme::windowsNS()},
        {ItemID::zoomPercent, nullptr, nullptr, true, false, 0, {}, {}},
        {ItemID::zoomIn, "plus.magnifyingglass", "Zoom in", false, false, 31,
         PinToolbarAction::of(Kind::zoomIn), TolvaTheme::windowsNS()},
        {ItemID::fit, "arrow.up.left.and.arrow.down.right", "Fit to pin", false, false, 85,
         PinToolbarAction::of(Kind::zoomFit), byState},
        {ItemID::live, "pause.fill", "Pause live updates", false, false, 25,
         PinToolbarAction::of(Kind::toggleLive), byState},
        {ItemID::annotate, "square.and.pencil", "Annotate", true, false, 0,
         PinToolbarAction::of(Kind::toggleAnnotate), byState},
        {ItemID::move, "arrow.up.and.down.and.arrow.left.and.right", "Move ink or text", false, false, 45,
         PinToolbarAction::selectTool(PinTool::select), byState},
        {ItemID::pen, "pencil", "Pen", false, true, 50, PinToolbarAction::selectTool(PinTool::pen), byState},
        {ItemID::eraser, "eraser", "Eraser", false, true, 55, PinToolbarAction::selectTool(PinTool::eraser),
         byState},
        {ItemID::text, "textformat", "Text", false, true, 60, PinToolbarAction::selectTool(PinTool::text),
         byState},
        {ItemID::palette, "paintpalette", "Color", false, true, 70, {}, byState},
        {ItemID::width, "lineweight", "Line width", false, true, 68, {}, TolvaTheme::pinsNS()},
        {ItemID::unsavedDot, nullptr, nullptr, false, false, 5, {}, {}},
        {ItemID::undo, "arrow.uturn.backward", "Undo", false, false, 39, PinToolbarAction::of(Kind::undo),
         TolvaTheme::appNS()},
        {ItemID::redo, "arrow.uturn.forward", "Redo", false, false, 40, PinToolbarAction::of(Kind::redo),
         TolvaTheme::appNS()},
        {ItemID::ocr, "text.viewfinder", "Copy text (OCR)", false, false, 90,
         PinToolbarAction::of(Kind::copyText), TolvaTheme::translateNS()},
        {ItemID::copyImage, "doc.on.doc", "Copy image", false, false, 34,
         PinToolbarAction::of(Kind::copyImage), TolvaTheme::videoNS()},
        {ItemID::save, "square.and.arrow.down", "Save as PNG", true, false, 0,
         PinToolbarAction::of(Kind::save), TolvaTheme::calendarNS()},
        {ItemID::opacity, "circle.lefthalf.filled", "Opacity", false, false, 100, {}, TolvaTheme::appNS()},
        {ItemID::clickThrough, "cursorarrow.rays", "Click-through", false, false, 95,
         PinToolbarAction::of(Kind::toggleClickThrough), byState},
        {ItemID::close, "xmark", "Close pin", true, false, 0, PinToolbarAction::of(Kind::close),
         TolvaTheme::dangerNS()},
    };

    for (const Row& row : rows) {
        QWidget* view = nullptr;
        double width = kIconWidth;
        // The percent button brings its own action, so the empty one in its table row is not used.
        if (row.id == ItemID::zoomPercent) {
            view = buttons_[std::size_t(row.id)] = makePercentButton();
            width = kPercentWidth;
        } else if (row.id == ItemID::unsavedDot) {
            // The dot is no PinClosureButton, so its slot in buttons_ stays null and button()
            // returns null for it.
            unsavedDot_ = new PinDotView(this);
            unsavedDot_->setAccessibleName(QStringLiteral("Unsaved annotations"));
            view = unsavedDot_;
            width = kDotWidth;
        } else {
            auto* button =
                makeIconButton(QString::fromLatin1(row.symbol), QString::fromLatin1(row.label), row.action);
            if (row.tint.isValid()) button->setContentTintColor(row.tint);
            buttons_[std::size_t(row.id)] = button;
            view = button;
        }
        items_.push_back({row.id, view, width, row.annotationControl, row.core, row.rank});
    }

    // The menu buttons open their menus instead of sending a command.
    QPointer<PinToolbarView> self(this);
    // These three handlers must be set: the rows of the menu buttons carry a default
    // PinToolbarAction, whose kind is close.
    button(ItemID::palette)->setOnPress([self] {
        if (self) self->popUp(self->makePaletteMenu(), ItemID::palette);
    });
    button(ItemID::width)->setOnPress([self] {
        if (self) self->popUp(self->makeWidthMenu(), ItemID::width);
    });
    button(ItemID::opacity)->setOnPress([self] {
        if (self) self->popUp(self->makeOpacityMenu(), ItemID::opacity);
    });
    buttons_[std::size_t(ItemID::overflow)] = new PinClosureButton(
        QStringLiteral("ellipsis"), QStringLiteral("More pin controls"),
        [self] {
            if (self) self->showOverflowMenu();
        },
        this);

    // Children stack in creation order: bar order, then the overflow button.
    for (const Item& item : items_) item.view->hide();
    overflowButton()->hide();
    // Nothing to undo or redo yet.
    setHistory(false, false);
    // Has to come after the loop, since it uses the buttons of many rows without checking them.
    updateButtonStates();
}

// Decides by state alone whether an item competes for space; whether it then fits is up to
// layoutPlan. An item refused here is hidden without causing an overflow button.
bool PinToolbarView::isVisibleCandidate(const Item& item) const {
    if (item.isAnnotationControl) return annotating_;
    if (item.id == ItemID::unsavedDot) return hasUnsaved_;
    if (item.id == ItemID::live) return isLive_;
    return true;
}

double PinToolbarView::heightForRows(int rows) {
    // The gap count is held at zero or more, so zero rows give just the two insets, 10 pt.
    return kRowHeight * rows + kRowGap * std::max(rows - 1, 0) + 2 * kTopInset;
}

// Packs the candidates, and while they need a third row drops the one with the highest rank and
// tries again. For example, at width 200 with no annotation mode, unsaved marker or live state,
// 162 pt are available; opacity (100), click-through (95) and OCR (90) leave in turn, and the
// overflow button ends the second row at x = 136.
PinToolbarView::LayoutPlan PinToolbarView::layoutPlan(double width) const {
    const auto closeIt =
        std::find_if(items_.begin(), items_.end(), [](const Item& i) { return i.id == ItemID::close; });
    const bool hasClose = closeIt != items_.end();

    std::vector<Entry> candidates;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        // Close is kept out of the packing because it has a fixed place at the right end of the
        // top row.
        if (it == closeIt || !isVisibleCandidate(*it)) continue;
        candidates.push_back({it->id, it->width, it->isCore, it->overflowRank});
    }
    // Close takes 24 + 2 = 26 pt from both rows, so the second row stops short of its column as
    // well.
    const double reserve = hasClose ? closeIt->width + kItemGap : 0;
    // Kept at 1 or more, so a toolbar narrower than its insets still gives a valid width to pack
    // into.
    const double available = std::max(width - 2 * kInset - reserve, 1.0);
    const Entry overflowEntry{ItemID::overflow, kOverflowWidth, true, 0};

    // Finishes a plan by adding close, aligned to the right. In a very narrow toolbar it stops at
    // the left inset instead of moving to a negative position.
    const auto withClose = [&](LayoutPlan plan, bool overflow) {
        if (hasClose) {
            const double x = std::max(width - kInset - closeIt->width, kInset);
            plan.placements.push_back({ItemID::close, QRectF(x, kTopInset, closeIt->width, kRowHeight)});
        }
        plan.showsOverflow = overflow;
        return plan;
    };

    // The first pass tries without the overflow button. Once an item has been dropped the button
    // stays in the list and needs 24 pt itself, so one drop often leads to another.
    bool overflow = false;
    while (true) {
        std::vector<Entry> list = candidates;
        // Added last, so the button follows the remaining items in the bar.
        if (overflow) list.push_back(overflowEntry);
        if (auto plan = pack(list, available)) return withClose(std::move(*plan), overflow);

        // The highest rank leaves first; on a tie the earliest in bar order.
        const Entry* leaving = nullptr;
        for (const Entry& e : candidates)
            if (!e.core && (!leaving || e.rank > leaving->rank)) leaving = &e;

        // Nothing but core items is left and they still do not fit.
        if (!leaving) {
            std::vector<Entry> core;
            for (const Entry& e : candidates)
                if (e.core) core.push_back(e);
            core.push_back(overflowEntry);
            if (auto plan = pack(core, available)) return withClose(std::move(*plan), true);
            // Leaves close alone in the bar. That happens below a width of 108, where the percent,
            // annotate, save and overflow buttons no longer fit in two rows. The plan then reports
            // an overflow but has no frame for its button.
            return withClose(LayoutPlan{}, true);
        }
        // Copied first, because leaving points into candidates and erase_if moves the elements it
        // points at.
        const ItemID gone = leaving->id;
        std::erase_if(candidates, [gone](const Entry& e) { return e.id == gone; });
        overflow = true;
    }
}

// Applies the plan to the widgets. An item without a placement is hidden, whether its state or the
// lack of space kept it out, so no old geometry stays visible.
void PinToolbarView::layoutItems() {
    const LayoutPlan plan = layoutPlan(width());
    // Indexed by ItemID, so the placements can come in any order, such as close after the overflow
    // button.
    std::array<std::optional<QRectF>, kItemIDCount> frames;
    for (const Placement& p : plan.placements) frames[std::size_t(p.id)] = p.frame;

    for (const Item& item : items_) {
        const auto& frame = frames[std::size_t(item.id)];
        if (frame) {
            item.view->setGeometry(frame->toRect());
            item.view->show();
        } else {
            item.view->hide();
        }
    }
    const auto& overflowFrame = frames[std::size_t(ItemID::overflow)];
    // Both tests are needed: a plan that holds close alone reports an overflow without giving the
    // button a frame.
    if (plan.showsOverflow && overflowFrame) {
        overflowButton()->setGeometry(overflowFrame->toRect());
        overflowButton()->show();
    } else {
        overflowButton()->hide();
    }
}

void PinToolbarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Also the first layout, as the items stay hidden until it runs. The plan depends on the width
    // alone, so a parent that changes just the height in answer to the number of rows gets the
    // same plan back, and the two settle.
    layoutItems();
}

void PinToolbarView::visibleSetMayHaveChanged() {
    layoutItems();
    // The parent sizes the toolbar to its rows; tell it to look again.
    updateGeometry();
    // Posted rather than sent, so the parent handles it from the event loop, after the calling
    // setter has finished.
    if (parentWidget()) QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
}

void PinToolbarView::setAnnotating(bool annotating) {
    annotating_ = annotating;
    // Annotation mode changes tints and the annotate label as well as the set of items, so both
    // updates are needed.
    updateButtonStates();
    visibleSetMayHaveChanged();
}

void PinToolbarView::setHasUnsaved(bool hasUnsaved) {
    // An unchanged value stops here, which saves a new layout and a request to the parent.
    if (hasUnsaved_ == hasUnsaved) return;
    hasUnsaved_ = hasUnsaved;
    unsavedDot_->update();
    visibleSetMayHaveChanged();
}

// Tool, colour, line width, opacity and click-through change how buttons look but not which ones
// are shown, so these setters do without a new layout.
void PinToolbarView::setCurrentTool(PinTool tool) {
    currentTool_ = tool;
    updateButtonStates();
}

void PinToolbarView::setCurrentColor(const AnnotationColor& color) {
    currentColor_ = color;
    updateButtonStates();
}

void PinToolbarView::setCurrentWidthIndex(int index) {
    currentWidthIndex_ = index;
    updateButtonStates();
}

void PinToolbarView::setCurrentOpacity(double opacity) {
    currentOpacity_ = opacity;
    updateButtonStates();
}

void PinToolbarView::setClickThrough(bool clickThrough) {
    isClickThrough_ = clickThrough;
    updateButtonStates();
}

// Needs no new layout, because the percent button has a fixed width of 44 whatever its text.
void PinToolbarView::setZoom(int percent, bool isFit) {
    isFit_ = isFit;
    PinClosureButton* b = button(ItemID::zoomPercent);
    b->setText(QString::number(percent) + QStringLiteral("%"));
    // arg() replaces %1 and leaves the bare percent signs alone, so 50 gives "Zoom 50%, click for
    // 100%".
    b->setToolTip(QStringLiteral("Zoom %1%, click for 100%").arg(percent));
    b->setAccessibleName(QStringLiteral("Zoom %1 percent").arg(percent));
    updateButtonStates();
}

void PinToolbarView::setLive(bool enabled, bool paused) {
    if (isLive_ == enabled && livePaused_ == paused) return;
    isLive_ = enabled;
    livePaused_ = paused;
    PinClosureButton* b = button(ItemID::live);
    // The button shows what a press will do, not the current state: play while paused, pause while
    // running.
    b->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    b->setLabel(paused ? QStringLiteral("Resume live updates") : QStringLiteral("Pause live updates"));
    visibleSetMayHaveChanged();
    updateButtonStates();
}

// The flags are stored besides being applied to the buttons, because the overflow menu reads them
// when it is built. The same holds for setCopyTextEnabled.
void PinToolbarView::setHistory(bool undoAvailable, bool redoAvailable) {
    historyAllowsUndo_ = undoAvailable;
    historyAllowsRedo_ = redoAvailable;
    button(ItemID::undo)->setEnabled(undoAvailable);
    button(ItemID::redo)->setEnabled(redoAvailable);
}

void PinToolbarView::setCopyTextEnabled(bool enabled) {
    copyTextEnabled_ = enabled;
    button(ItemID::ocr)->setEnabled(enabled);
}

// Derives tints, labels and the opacity tooltip from the stored state. It touches hidden buttons
// too, so an item that returns to the bar already looks right.
void PinToolbarView::updateButtonStates() {
    button(ItemID::annotate)->setContentTintColor(activeOr(TolvaTheme::drawNS(), annotating_));
    button(ItemID::annotate)
        ->setLabel(annotating_ ? QStringLiteral("Stop annotating") : QStringLiteral("Annotate"));
    button(ItemID::fit)->setContentTintColor(activeOr(TolvaTheme::captureNS(), isFit_));
    button(ItemID::clickThrough)->setContentTintColor(activeOr(TolvaTheme::soundNS(), isClickThrough_));
    button(ItemID::clickThrough)
        ->setLabel(isClickThrough_ ? QStringLiteral("Unlock click-through")
                                   : QStringLiteral("Click-through"));
    button(ItemID::live)
        ->setContentTintColor(livePaused_ ? withAlpha(TolvaTheme::captureNS(), kPausedAlpha)
                                          : TolvaTheme::captureNS());
    // While annotating, the palette button shows the pen colour itself; otherwise it has the
    // dimmed pins colour.
    button(ItemID::palette)
        ->setContentTintColor(annotating_ ? currentColor_.toQColor()
                                          : withAlpha(TolvaTheme::pinsNS(), kInactiveAlpha));
    button(ItemID::move)
        ->setContentTintColor(activeOr(TolvaTheme::windowsNS(), currentTool_ == PinTool::select));
    button(ItemID::pen)->setContentTintColor(activeOr(TolvaTheme::pinsNS(), currentTool_ == PinTool::pen));
    button(ItemID::eraser)
        ->setContentTintColor(activeOr(TolvaTheme::captureNS(), currentTool_ == PinTool::eraser));
    button(ItemID::text)
        ->setContentTintColor(activeOr(TolvaTheme::translateNS(), currentTool_ == PinTool::text));
    button(ItemID::width)->setLabel(QStringLiteral("Line width: ") + widthName(currentWidthIndex_));
    button(ItemID::opacity)->setToolTip(QStringLiteral("Opacity: %1%").arg(roundedPercent(currentOpacity_)));
}

// The one way out for commands from buttons and menus alike; without a delegate they are dropped.
void PinToolbarView::perform(const PinToolbarAction& action) {
    if (delegate_) delegate_->toolbarDidPerform(this, action);
}

// Menus.

void PinToolbarView::addCommand(QMenu& menu, const QString& title, int tag, bool checked,
                                bool enabled) const {
    QAction* action = menu.addAction(title);
    action->setData(tag);
    // An item can be checked only if it is checkable, so this comes first. Items that are not
    // current stay plain.
    action->setCheckable(checked);
    action->setChecked(checked);
    action->setEnabled(enabled);
    // The toolbar may go away while its menu is open.
    QPointer<PinToolbarView> self(const_cast<PinToolbarView*>(this));
    // With the menu as context, the connection ends when the menu is deleted.
    connect(action, &QAction::triggered, &menu, [self, tag] {
        if (self) self->menuAction(tag);
    });
}

std::unique_ptr<QMenu> PinToolbarView::makePaletteMenu() const {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Color"));
    for (std::size_t i = 0; i < AnnotationColor::palette.size(); ++i) {
        const AnnotationColor& color = AnnotationColor::palette[i];
        // The tag carries the palette index, so index 3 becomes 103. If the current colour is not
        // in the palette, no item is checked.
        addCommand(*menu, colorName(i), kPaletteTagBase + int(i), color == currentColor_);
        // addCommand returns nothing, so the action it has just added is fetched as the last one.
        menu->actions().back()->setIcon(swatchIcon(color));
    }
    return menu;
}

std::unique_ptr<QMenu> PinToolbarView::makeWidthMenu() const {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Line width"));
    for (int i = 0; i < 3; ++i) addCommand(*menu, widthName(i), kWidthTagBase + i, i == currentWidthIndex_);
    return menu;
}

std::unique_ptr<QMenu> PinToolbarView::makeOpacityMenu() const {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Opacity"));
    // Compared as whole percents: 0.8 checks the 80% item, while 0.75 checks none.
    const int current = roundedPercent(currentOpacity_);
    for (const int p : kOpacityPercents)
        addCommand(*menu, QStringLiteral("%1%").arg(p), kOpacityTagBase + p, p == current);
    return menu;
}

// Offers the same commands whichever items have left the bar. What varies is the state: the pen
// tools and their submenus need annotation mode, and the live item needs a live pin.
std::unique_ptr<QMenu> PinToolbarView::makeOverflowMenu() const {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Pin controls"));
    const auto tag = [](MenuTag t) { return int(t); };
    addCommand(*menu, QStringLiteral("Fit to pin"), tag(MenuTag::fit), isFit_);
    addCommand(*menu, QStringLiteral("Actual size"), tag(MenuTag::actualSize));
    menu->addSeparator();
    addCommand(*menu, QStringLiteral("Annotate"), tag(MenuTag::annotate), annotating_);
    if (annotating_) {
        addCommand(*menu, QStringLiteral("Pen"), tag(MenuTag::pen), currentTool_ == PinTool::pen);
        addCommand(*menu, QStringLiteral("Eraser"), tag(MenuTag::eraser), currentTool_ == PinTool::eraser);
        addCommand(*menu, QStringLiteral("Text"), tag(MenuTag::text), currentTool_ == PinTool::text);
        // Submenus belong to the menu (a QMenu owns the menus parented to it).
        QMenu* palette = makePaletteMenu().release();
        // Passing the flags along matters: setParent with a parent alone resets them, and the
        // submenu would stop being a popup.
        palette->setParent(menu.get(), palette->windowFlags());
        menu->addMenu(palette);
        QMenu* width = makeWidthMenu().release();
        width->setParent(menu.get(), width->windowFlags());
        menu->addMenu(width);
    }
    menu->addSeparator();
    addCommand(*menu, QStringLiteral("Undo"), tag(MenuTag::undo), false, historyAllowsUndo_);
    addCommand(*menu, QStringLiteral("Redo"), tag(MenuTag::redo), false, historyAllowsRedo_);
    menu->addSeparator();
    addCommand(*menu, QStringLiteral("Copy image"), tag(MenuTag::copyImage));
    addCommand(*menu, QStringLiteral("Copy text (OCR)"), tag(MenuTag::copyText), false, copyTextEnabled_);
    addCommand(*menu, QStringLiteral("Save as PNG"), tag(MenuTag::save));
    QMenu* opacity = makeOpacityMenu().release();
    opacity->setParent(menu.get(), opacity->windowFlags());
    menu->addMenu(opacity);
    addCommand(*menu, QStringLiteral("Click-through"), tag(MenuTag::clickThrough), isClickThrough_);
    if (isLive_)
        addCommand(*menu,
                   livePaused_ ? QStringLiteral("Resume Live Updates") : QStringLiteral("Pause Live Updates"),
                   tag(MenuTag::live), !livePaused_);
    menu->addSeparator();
    addCommand(*menu, QStringLiteral("Close pin"), tag(MenuTag::close));
    return menu;
}

void PinToolbarView::showOverflowMenu() {
    if (!overflowButton()) return;
    popUp(makeOverflowMenu(), ItemID::overflow);
}

void PinToolbarView::popUp(std::unique_ptr<QMenu> menu, ItemID at) {
    const QWidget* anchor = button(at);
    // On this return the unique_ptr still owns the menu and frees it.
    if (!anchor) return;
    // One menu at a time. The QPointer reads null once the earlier menu has been deleted, so no
    // stale pointer is closed.
    if (openMenu_) openMenu_->close();
    // From here the toolbar owns the menu as its parent, and closing it deletes it, so menus do
    // not pile up over the toolbar's lifetime.
    QMenu* shown = menu.release();
    shown->setParent(this, shown->windowFlags());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    openMenu_ = shown;
    // Just below the button.
    shown->popup(mapToGlobal(QPoint(anchor->x(), anchor->y() + anchor->height() + int(kMenuGap))));
}

void PinToolbarView::menuAction(int tag) {
    if (!delegate_) return;
    // The ranges are tested from the highest base down, since each test has no upper bound: 340
    // means opacity 0.4, but tested against the palette base first it would read as colour 240.
    // Likewise 202 is width 2 and 103 is colour 3.
    if (tag >= kOpacityTagBase) {
        perform(PinToolbarAction::setOpacity((tag - kOpacityTagBase) / 100.0));
        return;
    }
    if (tag >= kWidthTagBase) {
        perform(PinToolbarAction::selectWidth(tag - kWidthTagBase));
        return;
    }
    if (tag >= kPaletteTagBase) {
        const std::size_t i = std::size_t(tag - kPaletteTagBase);
        // A tag past the end of the palette is ignored rather than read out of bounds.
        if (i < AnnotationColor::palette.size())
            perform(PinToolbarAction::selectColor(AnnotationColor::palette[i]));
        return;
    }
    // Tags below 100 are the plain commands; a number that matches no case sends nothing.
    switch (MenuTag(tag)) {
        case MenuTag::fit:
            return perform(PinToolbarAction::of(Kind::zoomFit));
        case MenuTag::actualSize:
            return perform(PinToolbarAction::of(Kind::zoomActual));
        case MenuTag::annotate:
            return perform(PinToolbarAction::of(Kind::toggleAnnotate));
        case MenuTag::pen:
            return perform(PinToolbarAction::selectTool(PinTool::pen));
        case MenuTag::eraser:
            return perform(PinToolbarAction::selectTool(PinTool::eraser));
        case MenuTag::text:
            return perform(PinToolbarAction::selectTool(PinTool::text));
        case MenuTag::undo:
            return perform(PinToolbarAction::of(Kind::undo));
        case MenuTag::redo:
            return perform(PinToolbarAction::of(Kind::redo));
        case MenuTag::copyText:
            return perform(PinToolbarAction::of(Kind::copyText));
        case MenuTag::copyImage:
            return perform(PinToolbarAction::of(Kind::copyImage));
        case MenuTag::save:
            return perform(PinToolbarAction::of(Kind::save));
        case MenuTag::clickThrough:
            return perform(PinToolbarAction::of(Kind::toggleClickThrough));
        case MenuTag::live:
            return perform(PinToolbarAction::of(Kind::toggleLive));
        case MenuTag::close:
            return perform(PinToolbarAction::of(Kind::close));
    }
}

// Look and window drag.

void PinToolbarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point in, so that the 1 pt outline lies wholly inside the widget and is not cut off
    // at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A light, opaque material (nothing of the image shows through, so the
    // buttons read on any image), with a breath of the pins colour and a
    // hairline in it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.97f, 0.97f, 0.975f));
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    p.setBrush(withAlpha(TolvaTheme::pinsNS(), 0.07));
    p.setPen(QPen(withAlpha(TolvaTheme::pinsNS(), 0.22), 1));
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

void PinToolbarView::mousePressEvent(QMouseEvent* event) {
    // The base class ignores the event, which lets it go on to the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Global positions, because a local one would shift along with the window being dragged. drag_
    // holds a value from this press until the left button is released.
    drag_.emplace(window(), event->globalPosition());
    event->accept();
}

void PinToolbarView::mouseMoveEvent(QMouseEvent* event) {
    // A move without a drag in progress is left to the base class.
    if (!drag_) return QWidget::mouseMoveEvent(event);
    drag_->moveTo(event->globalPosition());
    event->accept();
}

void PinToolbarView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it.
    if (!drag_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    drag_.reset();
    event->accept();
}

}  // namespace tolva
