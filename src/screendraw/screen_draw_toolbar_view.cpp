/*
 * Builds the floating drawing toolbar, paints it, and turns clicks on it into actions. Data runs
 * in two directions: a click builds an Action that send() hands to the onAction callback, and the
 * resulting state comes back through update(), which restyles the controls. The buttons keep no
 * choice of their own, so a clicked tool, colour or width is not shown as selected until the owner
 * calls update() with the new state. The constructor creates the controls in left-to-right order,
 * and update() relies on them all existing. Pressing the toolbar outside its controls drags the
 * window that holds it.
 */
#include "screendraw/screen_draw_toolbar_view.h"

#include <cmath>

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/screen_draw_preferences.h"
#include "support/icon_registry.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// Replaces the alpha of the colour instead of multiplying it: alpha(labelColor(), 0.25) gives
// black at 0.25, not at 0.85 * 0.25.
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// These colours are fixed and do not follow the desktop palette. The translucent blacks rely on
// the near-white fill that the toolbar paints behind its controls.
QColor secondaryLabelColor() { return QColor::fromRgbF(0, 0, 0, 0.5f); }
QColor tertiaryLabelColor() { return QColor::fromRgbF(0, 0, 0, 0.26f); }
QColor separatorColor() { return QColor::fromRgbF(0, 0, 0, 0.1f); }
QColor labelColor() { return QColor::fromRgbF(0, 0, 0, 0.85f); }
QColor systemOrange() { return QColor::fromRgbF(1, 0.58f, 0); }

// NativeText spells the keys as the platform does, so the tooltips match what the user sees in
// other programs.
QString keys(QKeyCombination combination) {
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

QWidget* separator(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedSize(1, 18);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, alpha(separatorColor(), 0.45 * 2));
    line->setPalette(p);
    return line;
}

// The offered value nearest to `value`; the earlier on a tie.
template <std::size_t N>
double nearestOption(const std::array<double, N>& options, double value, double fallback) {
    // The fallback serves an empty option list and nothing else; a value far outside the range
    // still snaps to the nearest end. With options 2, 4 and 8, a value of 6 is 2 away from both 4
    // and 8, and the strict comparison below keeps 4.
    if (options.empty()) return fallback;
    double best = options[0];
    for (double o : options)
        if (std::abs(o - value) < std::abs(best - value)) best = o;
    return best;
}

}  // namespace

// --- Buttons ----------------------------------------------------------------

ScreenDrawIconButton::ScreenDrawIconButton(const QString& symbol, const QString& label, Action onPress,
                                           QWidget* parent)
    : PinClosureButton(symbol, label, std::move(onPress), parent) {
    setFixedSize(kSide, kSide);
    setContentTintColor(secondaryLabelColor());
}

void ScreenDrawIconButton::setBackground(const QColor& color) {
    // The toolbar sets the background of its tool buttons at each state change, so an unchanged
    // colour returns early and costs no repaint.
    if (background_ == color) return;
    background_ = color;
    update();
}

// Lays the rounded highlight under the symbol that the base class draws. The painter lives inside
// the block so that it has ended before the base class paints: Qt does not allow two active
// painters on one widget.
void ScreenDrawIconButton::paintEvent(QPaintEvent* event) {
    if (background_.alpha() > 0) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    PinClosureButton::paintEvent(event);
}

// The index is the button's position in AnnotationColor::palette; the button for the picked screen
// colour passes -1, which matches no palette entry.
ScreenDrawColorButton::ScreenDrawColorButton(int colorIndex, const QColor& swatch, QWidget* parent)
    : QAbstractButton(parent), colorIndex_(colorIndex), swatch_(swatch) {
    setFixedSize(kSide, kSide);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ScreenDrawColorButton::setSwatch(const QColor& color) {
    swatch_ = color;
    update();
}

void ScreenDrawColorButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void ScreenDrawColorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for the rest of the painting, so a disabled button that is also selected
    // gets a faded ring too.
    if (!isEnabled()) p.setOpacity(0.45);
    // The inset leaves room for the selection ring. The swatch outline, 1 wide at 3.5, starts 3
    // from the edge, while the ring, 2 wide at 0.75, ends at 1.75, so 1.25 of background stays
    // visible between them.
    const QRectF oval = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
    p.setBrush(swatch_);
    p.setPen(QPen(alpha(labelColor(), 0.25), 1));
    p.drawEllipse(oval);
    if (selected_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(TolvaTheme::drawNS(), 2));
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

ScreenDrawWidthButton::ScreenDrawWidthButton(double widthValue, QWidget* parent)
    : QAbstractButton(parent), widthValue_(widthValue) {
    setFixedSize(kSide, kSide);
    setFocusPolicy(Qt::NoFocus);
    // The rounding affects the texts alone: a width of 2.5 reads "3 pt pen" while widthValue_
    // keeps 2.5 for drawing and for comparing.
    const QString whole = QString::number(qint64(std::round(widthValue)));
    setToolTip(whole + QStringLiteral(" pt pen"));
    setAccessibleName(whole + QStringLiteral(" point pen"));
}

void ScreenDrawWidthButton::setSelected(bool selected) {
    selected_ = selected;
    update();
}

void ScreenDrawWidthButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws the stroke at its real thickness, held between 1 and the height less 3 above and
    // below. On a button 24 high, a width of 0.5 would show as 1 and a width of 30 as 18. Half of
    // this value is also the corner radius, which gives the bar round ends.
    const double t = std::min(std::max(widthValue_, 1.0), height() - 6.0);
    p.setPen(Qt::NoPen);
    p.setBrush(labelColor());
    p.drawRoundedRect(QRectF(3, (height() - t) / 2, width() - 6, t), t / 2, t / 2);
    if (selected_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(TolvaTheme::drawNS(), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

// --- Toolbar ----------------------------------------------------------------

QColor ScreenDrawToolbarView::highlight(ScreenDrawTool tool) {
    // Related tools share a colour, which the toolbar uses for both the button and the title.
    // There is no default case, so a value that matches none of the cases gets the drawing colour
    // returned after the switch.
    switch (tool) {
        case ScreenDrawTool::pen:
            return TolvaTheme::pinsNS();
        case ScreenDrawTool::eraser:
        case ScreenDrawTool::eyedropper:
            return TolvaTheme::captureNS();
        case ScreenDrawTool::line:
        case ScreenDrawTool::arrow:
        case ScreenDrawTool::rectangle:
        case ScreenDrawTool::ellipse:
            return TolvaTheme::drawNS();
        case ScreenDrawTool::text:
        case ScreenDrawTool::inspector:
            return TolvaTheme::translateNS();
        case ScreenDrawTool::move:
            return TolvaTheme::windowsNS();
        case ScreenDrawTool::ruler:
            return TolvaTheme::notesNS();
    }
    return TolvaTheme::drawNS();
}

ScreenDrawIconButton* ScreenDrawToolbarView::addIcon(const QString& symbol, const QString& label,
                                                     Action action) {
    // The lambda keeps its own copy of the action, so the caller's variable may go out of scope.
    // It calls send() at the time of the click, which lets onAction be set or replaced after
    // construction. The button is appended to stack_, so the order of calls is the order on
    // screen, and stack_ must exist first.
    auto* button = new ScreenDrawIconButton(
        symbol, label, [this, action] { send(action); }, this);
    stack_->addWidget(button);
    return button;
}

ScreenDrawToolbarView::ScreenDrawToolbarView(const QString& drawShortcut, const QString& clickThroughShortcut,
                                             QWidget* parent)
    : QWidget(parent), drawShortcut_(drawShortcut), clickThroughShortcut_(clickThroughShortcut) {
    resize(720, kHeight);
    // Without this the area outside the rounded corners painted in paintEvent would be filled with
    // an opaque background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Screen drawing controls"));
    stack_ = new QHBoxLayout(this);
    stack_->setContentsMargins(12, 4, 12, 4);
    stack_->setSpacing(4);
    stack_->setAlignment(Qt::AlignVCenter);

    auto* handle = new QLabel(this);
    handle->setPixmap(QPixmap::fromImage(IconRegistry::image(
        QStringLiteral("line.3.horizontal"), QSize(12, 14), tertiaryLabelColor(), devicePixelRatioF())));
    handle->setFixedSize(12, 14);
    handle->setAccessibleName(QStringLiteral("Drag to move the drawing toolbar"));
    // Lets a press on the handle reach the toolbar itself, whose mouse handlers do the dragging;
    // the title below is set up the same way.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack_->addWidget(handle);

    titleLabel_ = new QLabel(QStringLiteral("Draw"), this);
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(11);
    titleFont.setWeight(QFont::DemiBold);
    titleLabel_->setFont(titleFont);
    // The text changes with the tool and with click-through; the fixed width keeps the buttons to
    // its right from shifting.
    titleLabel_->setFixedWidth(92);
    titleLabel_->setAccessibleName(QStringLiteral("Screen drawing mode"));
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack_->addWidget(titleLabel_);
    stack_->addWidget(separator(this));

    using K = Action::Kind;
    // The row order is the button order in the toolbar. The labels hold characters outside ASCII,
    // such as the dash and the degree sign, hence the fromUtf8 conversion in the loop below. A
    // tool added here also needs a case in highlight() to get a colour of its own.
    const struct {
        ScreenDrawTool tool;
        const char* symbol;
        const char* label;
    } tools[] = {
        {ScreenDrawTool::pen, "pencil.tip", "Pen — drag to draw freehand"},
        {ScreenDrawTool::eraser, "eraser", "Eraser — click or drag over ink to remove it"},
        {ScreenDrawTool::line, "line.diagonal", "Line — hold Shift for 45° steps"},
        {ScreenDrawTool::arrow, "arrow.up.right", "Arrow — hold Shift for 45° steps"},
        {ScreenDrawTool::rectangle, "rectangle", "Rectangle — hold Shift for a square"},
        {ScreenDrawTool::ellipse, "circle", "Ellipse — hold Shift for a circle"},
        {ScreenDrawTool::text, "textformat", "Text — click to type a note, click elsewhere to finish it; Escape ends the screen drawing"},
        {ScreenDrawTool::move, "arrow.up.and.down.and.arrow.left.and.right", "Move — drag ink or text"},
        {ScreenDrawTool::eyedropper, "eyedropper", "Color picker — click to copy a hex color"},
        {ScreenDrawTool::ruler, "ruler", "Ruler — drag to measure points and pixels"},
        {ScreenDrawTool::inspector, "magnifyingglass",
         "Pixel inspector — hover to magnify and read coordinates"},
    };
    for (const auto& t : tools) {
        Action a;
        a.kind = K::tool;
        a.tool = t.tool;
        toolButtons_.emplace_back(t.tool,
                                  addIcon(QString::fromUtf8(t.symbol), QString::fromUtf8(t.label), a));
    }

    textSizeButton_ = new QComboBox(this);
    QFont small = textSizeButton_->font();
    small.setPixelSize(10);
    textSizeButton_->setFont(small);
    textSizeButton_->setFixedSize(64, 22);
    textSizeButton_->setFocusPolicy(Qt::NoFocus);
    textSizeButton_->setToolTip(QStringLiteral("Text size"));
    textSizeButton_->setAccessibleName(QStringLiteral("Text size"));
    // Items are added in the order of textSizeOptions, so an item's index is also its index in
    // that array. The click handler and update() both depend on this.
    for (double option : ScreenDrawPreferences::textSizeOptions)
        textSizeButton_->addItem(QString::number(qint64(std::round(option))) + QStringLiteral(" pt"));
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // update() can move the selection without sending an action back. The action carries the exact
    // option, not the rounded number in the item text.
    connect(textSizeButton_, &QComboBox::activated, this, [this](int index) {
        const auto& options = ScreenDrawPreferences::textSizeOptions;
        if (index < 0 || std::size_t(index) >= options.size()) return;
        Action a;
        a.kind = Action::Kind::textSize;
        a.value = options[std::size_t(index)];
        send(a);
    });
    stack_->addWidget(textSizeButton_);
    stack_->addWidget(separator(this));

    auto* palette = new QHBoxLayout;
    palette->setSpacing(3);
    for (std::size_t i = 0; i < AnnotationColor::palette.size(); ++i) {
        QColor c = AnnotationColor::palette[i].toQColor();
        // An invalid palette colour still gets a visible swatch, in red. The click handler sends
        // the palette entry itself, so this substitute affects the display alone.
        if (!c.isValid()) c = Qt::red;
        auto* swatch = new ScreenDrawColorButton(int(i), c, this);
        swatch->setAccessibleName(QStringLiteral("Pen color ") + QString::number(i + 1));
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] {
            const int index = swatch->colorIndex();
            if (index < 0 || std::size_t(index) >= AnnotationColor::palette.size()) return;
            Action a;
            a.kind = Action::Kind::color;
            a.color = AnnotationColor::palette[std::size_t(index)];
            a.colorIndex = index;
            send(a);
        });
        colorButtons_.push_back(swatch);
        palette->addWidget(swatch);
    }
    // Kept out of colorButtons_, so update() handles its selection separately. It starts disabled
    // because no colour has been picked yet, and its action carries no colour: the receiver has to
    // remember the picked one.
    customColorButton_ = new ScreenDrawColorButton(-1, Qt::white, this);
    customColorButton_->setToolTip(QStringLiteral("Picked screen color (use the color picker first)"));
    customColorButton_->setAccessibleName(QStringLiteral("Picked screen color"));
    customColorButton_->setEnabled(false);
    connect(customColorButton_, &QAbstractButton::clicked, this, [this] {
        Action a;
        a.kind = Action::Kind::customColor;
        send(a);
    });
    palette->addWidget(customColorButton_);
    stack_->addLayout(palette);
    stack_->addWidget(separator(this));

    auto* widths = new QHBoxLayout;
    widths->setSpacing(2);
    for (double w : ScreenDrawPreferences::penWidthOptions) {
        auto* preset = new ScreenDrawWidthButton(w, this);
        // The width is captured by value, since the loop variable is gone by the time of a click.
        connect(preset, &QAbstractButton::clicked, this, [this, w] {
            Action a;
            a.kind = Action::Kind::width;
            a.value = w;
            send(a);
        });
        widthButtons_.push_back(preset);
        widths->addWidget(preset);
    }
    stack_->addLayout(widths);
    stack_->addWidget(separator(this));

    undoButton_ = addIcon(QStringLiteral("arrow.uturn.backward"),
                          QStringLiteral("Undo (%1)").arg(keys(Qt::CTRL | Qt::Key_Z)), Action{K::undo});
    undoButton_->setContentTintColor(TolvaTheme::appNS());
    redoButton_ =
        addIcon(QStringLiteral("arrow.uturn.forward"),
                QStringLiteral("Redo (%1)").arg(keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)), Action{K::redo});
    redoButton_->setContentTintColor(TolvaTheme::appNS());
    // Qt calls the Super key Meta; the shortcut texts of the program say
    // Super.
    clearButton_ = addIcon(QStringLiteral("trash"), QStringLiteral("Clear all ink (Super+Alt+Backspace)"),
                           Action{K::clear});
    clearButton_->setContentTintColor(TolvaTheme::dangerNS());
    saveButton_ = addIcon(QStringLiteral("square.and.arrow.down"),
                          QStringLiteral("Save a screenshot with the ink (%1)").arg(keys(Qt::CTRL | Qt::Key_S)),
                          Action{K::save});
    saveButton_->setContentTintColor(TolvaTheme::appNS());
    // Takes up any width beyond what the controls need, which keeps the click-through and finish
    // buttons at the right end.
    stack_->addStretch(1);
    clickThroughButton_ = addIcon(QStringLiteral("cursorarrow.click"),
                                  QStringLiteral("Let clicks pass through while the ink stays visible (") +
                                      clickThroughShortcut_ + QLatin1Char(')'),
                                  Action{K::toggleClickThrough});
    finishButton_ =
        addIcon(QStringLiteral("xmark"), QStringLiteral("Done drawing (") + drawShortcut_ + QLatin1Char(')'),
                Action{K::finish});
    finishButton_->setContentTintColor(TolvaTheme::dangerNS());
}

// Returns null for a tool without a button, so callers must check the result.
ScreenDrawIconButton* ScreenDrawToolbarView::toolButton(ScreenDrawTool tool) const {
    for (const auto& [t, b] : toolButtons_)
        if (t == tool) return b;
    return nullptr;
}

// The preferred width of the row with its margins and spacing; the stretch adds nothing to it. The
// current width of the widget plays no part.
int ScreenDrawToolbarView::fittingWidth() const { return stack_->sizeHint().width(); }

// Without a handler the action is dropped, so clicks before onAction is set do nothing.
void ScreenDrawToolbarView::send(const Action& action) {
    if (onAction) onAction(action);
}

// Brings the controls in line with the given state; this is separate from QWidget's repaint call
// of the same name. It sends no action, so the owner can call it while answering one without
// starting a loop.
void ScreenDrawToolbarView::update(const State& state) {
    // A selected button gets the full colour over a 16% wash of it. The others get a 58% tint and
    // a fully transparent background, which the button's paintEvent skips.
    const auto style = [](ScreenDrawIconButton* button, bool selected, const QColor& h) {
        button->setContentTintColor(selected ? h : alpha(h, 0.58));
        button->setBackground(selected ? alpha(h, 0.16) : QColor(Qt::transparent));
    };
    for (const auto& [tool, button] : toolButtons_) style(button, state.tool == tool, highlight(tool));
    // What lasts from this call is the background: both branches at the end of this method set the
    // button's tint again, so they must stay after it.
    style(clickThroughButton_, state.isClickThrough, TolvaTheme::soundNS());

    // A stored size need not be one of the offered ones, so it is first snapped to the nearest.
    // The loop then finds that option's index, comparing with a small tolerance rather than
    // testing doubles for equality.
    const double size = nearestOption(ScreenDrawPreferences::textSizeOptions, state.textFontSize, 20);
    for (std::size_t i = 0; i < ScreenDrawPreferences::textSizeOptions.size(); ++i) {
        if (std::abs(ScreenDrawPreferences::textSizeOptions[i] - size) > 0.01) continue;
        textSizeButton_->setCurrentIndex(int(i));
        break;
    }

    undoButton_->setEnabled(state.canUndo);
    redoButton_->setEnabled(state.canRedo);
    clearButton_->setEnabled(state.canClear);

    // Snapping first means a preset is marked even when the pen width lies between two of them.
    // With presets 2 and 4, for example, a width of 3.5 marks 4.
    const double width = nearestOption(ScreenDrawPreferences::penWidthOptions, state.penWidth, 4);
    for (ScreenDrawWidthButton* b : widthButtons_) b->setSelected(std::abs(b->widthValue() - width) <= 0.01);

    // A picked colour in use clears the palette selection even if colorIndex still names an entry,
    // so the row does not show two rings.
    for (ScreenDrawColorButton* b : colorButtons_)
        b->setSelected(!state.usesCustomColor && b->colorIndex() == state.colorIndex);

    // A picked colour that cannot be converted shows as white but stays usable. With none picked,
    // the swatch turns grey and the button is disabled, which fades it further.
    if (state.customColor) {
        QColor c = state.customColor->toQColor();
        customColorButton_->setSwatch(c.isValid() ? c : QColor(Qt::white));
        customColorButton_->setEnabled(true);
        customColorButton_->setToolTip(QStringLiteral("Use the color picked from the screen"));
    } else {
        customColorButton_->setSwatch(tertiaryLabelColor());
        customColorButton_->setEnabled(false);
        customColorButton_->setToolTip(QStringLiteral("Picked screen color (use the color picker first)"));
    }
    customColorButton_->setSelected(state.usesCustomColor);

    // Works on a copy of the label's palette; each branch sets the text colour, and the copy is
    // applied once at the end.
    QPalette titlePalette = titleLabel_->palette();
    // Click-through takes precedence over the tool: the title names the mode instead of the tool,
    // and the same button now offers the way back. The other branch must undo each of these
    // changes, since the button keeps its symbol, tint and texts between calls.
    if (state.isClickThrough) {
        titleLabel_->setText(QStringLiteral("Click-through"));
        titlePalette.setColor(QPalette::WindowText, systemOrange());
        clickThroughButton_->setSymbol(QStringLiteral("pencil.tip"));
        clickThroughButton_->setContentTintColor(systemOrange());
        clickThroughButton_->setLabel(QStringLiteral("Return to drawing (") + clickThroughShortcut_ +
                                      QLatin1Char(')'));
        clickThroughButton_->setAccessibleName(QStringLiteral("Return to drawing"));
    } else {
        titleLabel_->setText(state.tool.title());
        titlePalette.setColor(QPalette::WindowText, highlight(state.tool));
        clickThroughButton_->setSymbol(QStringLiteral("cursorarrow.click"));
        clickThroughButton_->setContentTintColor(secondaryLabelColor());
        clickThroughButton_->setLabel(
            QStringLiteral("Let clicks pass through while the ink stays visible (") + clickThroughShortcut_ +
            QLatin1Char(')'));
        clickThroughButton_->setAccessibleName(QStringLiteral("Click-through"));
    }
    titleLabel_->setPalette(titlePalette);
}

void ScreenDrawToolbarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset centres the 1-wide border on the outermost pixels; on the bare
    // rectangle half of the line would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(alpha(TolvaTheme::drawNS(), 0.24), 1));
    p.setBrush(QColor::fromRgbF(0.97f, 0.97f, 0.97f, 0.96f));
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    // The second pass lays a 7% tint over the near-white fill. It has no pen, so the translucent
    // border is not drawn twice and darkened.
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(TolvaTheme::drawNS(), 0.07));
    p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

// The toolbar moves by its background: its window follows the pointer.
void ScreenDrawToolbarView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Remembers where inside the window the pointer took hold. With the pointer at (500, 40) and
    // the window at (300, 12) the offset is (200, 28); moving the pointer to (510, 45) then puts
    // the window at (310, 17). Global coordinates are needed because local ones shift as the
    // window moves.
    dragOffset_ = event->globalPosition() - QPointF(window()->pos());
}

void ScreenDrawToolbarView::mouseMoveEvent(QMouseEvent* event) {
    // The offset is set between a left press and the next release, so moves outside a drag are
    // ignored.
    if (!dragOffset_) return;
    // Moves the top-level window, which may be a panel around this view, rather than the view
    // inside it.
    window()->move((event->globalPosition() - *dragOffset_).toPoint());
}

// The release of any button ends the drag, not just that of the left one.
void ScreenDrawToolbarView::mouseReleaseEvent(QMouseEvent*) { dragOffset_.reset(); }

}  // namespace tolva
