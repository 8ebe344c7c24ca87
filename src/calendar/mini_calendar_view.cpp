/*
 * Builds the calendar card and turns clicks and typed dates into calls on the model. The widgets
 * don't change the page themselves: the model emits changed(), and rebuild() then sets the title
 * and the selected date and fills the grid anew for the current zoom. Opacity takes a similar
 * round trip through the settings store, whose change signal updates the slider, the percentage
 * and the painted background. The header, grid and lower rows are created once, and only the
 * grid's contents are replaced. The model and the settings are held by reference and must outlive
 * the view's use of them.
 */
#include "calendar/mini_calendar_view.h"

#include <cmath>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "calendar/mini_calendar_cells.h"
#include "calendar/mini_calendar_date_parser.h"
#include "calendar/mini_calendar_model.h"
#include "support/icon_registry.h"
#include "support/settings_store.h"
#include "support/tolva_theme.h"

namespace tolva {

namespace {

// QSlider holds whole numbers, so an opacity of 0.85 is kept as 850 and one step is 0.001.
constexpr int kOpacitySteps = 1000;

// Works on its own copy of the font, so passing a widget's font doesn't change that widget. The
// size is in pixels, not points, to suit the fixed pixel sizes of the card.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QToolButton* iconButton(const QString& symbol, const QString& label, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(IconRegistry::icon(symbol, withAlpha(TolvaTheme::calendar(), 0.82)));
    button->setIconSize(QSize(11, 11));
    button->setFixedSize(24, 24);
    button->setAutoRaise(true);
    // A click must not move the keyboard focus to the button; the arrow keys are meant for paging.
    button->setFocusPolicy(Qt::NoFocus);
    // The button shows only an icon, so the label reaches the user through the tooltip and
    // assistive tools.
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

QPushButton* textButton(const QString& text, const QString& label, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(sized(button->font(), 11, QFont::Medium));
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; }")
                              .arg(TolvaTheme::calendar().name()));
    return button;
}

// Rounds to the nearest whole percent: 0.337 shows as 34, though the slider keeps the finer value.
int percent(double opacity) { return int(std::round(opacity * 100.0)); }

}  // namespace

// The order matters: the build functions create the widgets that the two signal handlers and
// rebuild() use without a null check, so the connections come after them and the first rebuild()
// comes last.
MiniCalendarView::MiniCalendarView(MiniCalendarModel& model, SettingsStore& settings,
                                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings), onClose_(std::move(onClose)) {
    setFixedSize(kSize);
    setAccessibleName(QStringLiteral("Mini calendar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(buildHeader());

    // The cells live in a widget of their own, so rebuildGrid() can empty the layout without
    // touching the rows around it.
    gridHost_ = new QWidget(this);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gridHost_);
    // Takes up the spare height, which keeps the rows below at the bottom of the fixed-size card
    // when the grid has fewer or lower rows.
    column->addStretch(1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(withAlpha(palette().color(QPalette::Mid), 0.5).name(QColor::HexArgb)));
    column->addWidget(divider);

    selectedDateLabel_ = new QLabel(this);
    selectedDateLabel_->setFont(sized(font(), 12, QFont::Medium));
    column->addWidget(selectedDateLabel_);
    auto* datesOnly = new QLabel(QStringLiteral("No events — dates only."), this);
    datesOnly->setFont(sized(font(), 10));
    datesOnly->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(datesOnly);
    column->addWidget(buildDateJumpRow());
    column->addWidget(buildOpacityRow());

    connect(&model_, &MiniCalendarModel::changed, this, &MiniCalendarView::rebuild);
    connect(&settings_, &SettingsStore::changed, this, [this] {
        const double opacity = settings_.settings().calendar.resolvedBackgroundOpacity();
        // Setting the slider would otherwise emit valueChanged, whose handler writes the settings
        // again from inside their own change signal.
        const QSignalBlocker block(opacitySlider_);
        opacitySlider_->setValue(int(std::lround(opacity * kOpacitySteps)));
        opacityLabel_->setText(QString::number(percent(opacity)) + QLatin1Char('%'));
        // paintEvent() reads the opacity from the settings each time, so asking for a repaint is
        // enough.
        update();
    });
    rebuild();
}

QWidget* MiniCalendarView::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* previous = iconButton(QStringLiteral("chevron.left"), QStringLiteral("Previous"), header);
    // The model's own slot is the target; the title and grid follow through changed(), not from
    // here.
    connect(previous, &QToolButton::clicked, &model_, &MiniCalendarModel::previousPage);
    row->addWidget(previous);

    titleButton_ = new QPushButton(header);
    titleButton_->setFlat(true);
    titleButton_->setFocusPolicy(Qt::NoFocus);
    titleButton_->setMinimumWidth(130);
    titleButton_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; text-align: left; padding: 0; }"));
    // The button has no text of its own: the title and the chevron are labels laid out inside it.
    auto* titleRow = new QHBoxLayout(titleButton_);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    titleLabel_ = new QLabel(titleButton_);
    // Lets a click on the label fall through to the button beneath, which would otherwise not
    // receive it. The chevron needs the same.
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLabel_->setFont(sized(font(), 14, QFont::DemiBold));
    // The button's style sheet reaches its children: colour the title there too.
    titleLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(TolvaTheme::calendar().name()));
    titleRow->addWidget(titleLabel_);
    auto* chevron = new QLabel(titleButton_);
    // rebuild() looks the chevron up by this name and uses the result unchecked, so the two
    // strings must stay the same.
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setPixmap(QPixmap::fromImage(IconRegistry::image(QStringLiteral("chevron.down"), QSize(8, 8),
                                                              withAlpha(TolvaTheme::calendar(), 0.65),
                                                              devicePixelRatioF())));
    titleRow->addWidget(chevron);
    titleRow->addStretch(1);
    // Each click zooms out one level, from month to year to decade. There is nothing beyond the
    // decade, where rebuild() disables the button; zooming back in happens by picking a cell.
    connect(titleButton_, &QPushButton::clicked, this, [this] {
        if (model_.zoom() == MiniCalendarZoom::month)
            model_.setZoom(MiniCalendarZoom::year);
        else if (model_.zoom() == MiniCalendarZoom::year)
            model_.setZoom(MiniCalendarZoom::decade);
    });
    row->addWidget(titleButton_, 1);

    auto* next = iconButton(QStringLiteral("chevron.right"), QStringLiteral("Next"), header);
    connect(next, &QToolButton::clicked, &model_, &MiniCalendarModel::nextPage);
    row->addWidget(next);
    row->addSpacing(4);
    auto* today = textButton(QStringLiteral("Today"), QStringLiteral("Go to today"), header);
    connect(today, &QPushButton::clicked, &model_, &MiniCalendarModel::resetToToday);
    row->addWidget(today);
    auto* close = iconButton(QStringLiteral("xmark"), QStringLiteral("Close calendar"), header);
    // The view doesn't close itself but leaves that to the callback, which may be empty.
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    row->addWidget(close);
    return header;
}

QWidget* MiniCalendarView::buildDateJumpRow() {
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new QLabel(host);
    icon->setPixmap(QPixmap::fromImage(IconRegistry::image(
        QStringLiteral("calendar.badge.clock"), QSize(11, 11), TolvaTheme::calendar(), devicePixelRatioF())));
    row->addWidget(icon);
    dateField_ = new QLineEdit(host);
    dateField_->setPlaceholderText(QStringLiteral("Jump to date (YYYY-MM-DD)"));
    dateField_->setAccessibleName(QStringLiteral("Jump to date"));
    dateField_->setFont(sized(font(), 11));
    // The field takes the keyboard only when clicked, so the arrow keys page
    // the calendar from the moment it opens.
    dateField_->setFocusPolicy(Qt::ClickFocus);
    connect(dateField_, &QLineEdit::returnPressed, this, &MiniCalendarView::jumpToTypedDate);
    // textEdited comes from the user's typing only, not from setText() or clear(). The first edit
    // after a failed jump removes the red border, while restoreTypedDate() can put text back
    // without losing the mark.
    connect(dateField_, &QLineEdit::textEdited, this, [this] { setDateInputInvalid(false); });
    row->addWidget(dateField_, 1);
    auto* go = textButton(QStringLiteral("Go"), QStringLiteral("Jump to entered date"), host);
    connect(go, &QPushButton::clicked, this, &MiniCalendarView::jumpToTypedDate);
    row->addWidget(go);
    // Must follow the creation of dateField_, which this call uses.
    setDateInputInvalid(false);
    return host;
}

QWidget* MiniCalendarView::buildOpacityRow() {
    auto* host = new QWidget(this);
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(host);
    icon->setPixmap(
        QPixmap::fromImage(IconRegistry::image(QStringLiteral("circle.lefthalf.filled"), QSize(11, 11),
                                               TolvaTheme::calendar(), devicePixelRatioF())));
    row->addWidget(icon);
    const double opacity = settings_.settings().calendar.resolvedBackgroundOpacity();
    opacitySlider_ = new QSlider(Qt::Horizontal, host);
    // The range, 250 to 1000 or 25% to 100%, has to be set before the value: QSlider starts with 0
    // to 99 and would cut 850 down to 99.
    opacitySlider_->setRange(int(0.25 * kOpacitySteps), kOpacitySteps);
    opacitySlider_->setValue(int(std::lround(opacity * kOpacitySteps)));
    opacitySlider_->setFocusPolicy(Qt::NoFocus);
    opacitySlider_->setAccessibleName(QStringLiteral("Calendar opacity"));
    // Connected after the first setValue(), so building the row doesn't write the settings.
    connect(opacitySlider_, &QSlider::valueChanged, this, [this](int value) {
        // Changes one field in a copy of the current settings, so the others are stored back as
        // they were. The label and background are not touched here; they follow from
        // SettingsStore::changed.
        AppSettings next = settings_.settings();
        next.calendar.backgroundOpacity = double(value) / kOpacitySteps;
        settings_.setSettings(next);
    });
    row->addWidget(opacitySlider_, 1);
    opacityLabel_ = new QLabel(QString::number(percent(opacity)) + QLatin1Char('%'), host);
    opacityLabel_->setFont(QFont(QStringLiteral("monospace"), -1));
    opacityLabel_->setFont(sized(opacityLabel_->font(), 10));
    // A fixed width keeps the slider from changing length between "25%" and "100%".
    opacityLabel_->setFixedWidth(34);
    opacityLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(opacityLabel_);
    return host;
}

// Keeps the flag and the border together, so that typedDate() can report the mark later. The empty
// style sheet gives the field its normal look back.
void MiniCalendarView::setDateInputInvalid(bool invalid) {
    dateInputInvalid_ = invalid;
    dateField_->setStyleSheet(invalid
                                  ? QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 5px; }")
                                        .arg(TolvaTheme::danger().name())
                                  : QString());
}

MiniCalendarView::TypedDate MiniCalendarView::typedDate() const {
    return {dateField_->text(), dateField_->cursorPosition(), dateInputInvalid_};
}

// The cursor comes after the text because setText() moves it to the end.
void MiniCalendarView::restoreTypedDate(const TypedDate& typed) {
    dateField_->setText(typed.text);
    dateField_->setCursorPosition(typed.cursor);
    setDateInputInvalid(typed.invalid);
}

void MiniCalendarView::jumpToTypedDate() {
    const QString text = dateField_->text().trimmed();
    // An empty field counts as a failed date, so Return on a blank field marks it as well.
    const auto date = text.isEmpty() ? std::nullopt : MiniCalendarDateParser::parse(text, model_.calendar());
    if (!date) {
        // The text stays in the field so that it can be corrected: "14/3/2026" remains there with
        // a red border, and the page doesn't move.
        setDateInputInvalid(true);
        return;
    }
    setDateInputInvalid(false);
    dateField_->clear();
    // jump() also returns to the month zoom, so "2026-03-14" typed in the decade view opens March
    // 2026 with the 14th selected.
    model_.jump(*date);
}

// Runs once from the constructor and then on each changed(), and works everything out from the
// model again, so no caller has to say what changed. The accessible name of the title carries the
// next zoom level too, since the chevron says nothing to a screen reader.
void MiniCalendarView::rebuild() {
    const bool decade = model_.zoom() == MiniCalendarZoom::decade;
    QString title;
    switch (model_.zoom()) {
        case MiniCalendarZoom::month:
            title = CalendarGrid::monthTitle(model_.month(), model_.calendar());
            titleButton_->setToolTip(QStringLiteral("Show the year view"));
            titleButton_->setAccessibleName(title + QStringLiteral(". Show year view."));
            break;
        case MiniCalendarZoom::year:
            title = QString::number(model_.displayedYear());
            titleButton_->setToolTip(QStringLiteral("Show the decade view"));
            titleButton_->setAccessibleName(title + QStringLiteral(". Show decade view."));
            break;
        case MiniCalendarZoom::decade:
            title = model_.decadeTitle();
            titleButton_->setToolTip(QString());
            titleButton_->setAccessibleName(title);
            break;
    }
    titleLabel_->setText(title);
    titleButton_->setEnabled(!decade);
    titleButton_->setCursor(decade ? Qt::ArrowCursor : Qt::PointingHandCursor);
    titleButton_->findChild<QLabel*>(QStringLiteral("chevron"))->setVisible(!decade);

    // Needed at every zoom, because paging by a year or a decade moves the selected day as well.
    const QString selected = CalendarGrid::selectedTitle(model_.selectedDate(), model_.calendar());
    selectedDateLabel_->setText(selected);
    selectedDateLabel_->setAccessibleName(QStringLiteral("Selected date: ") + selected);
    rebuildGrid();
}

void MiniCalendarView::rebuildGrid() {
    // Cleared first, so the list holds no pointers to cells that are about to be deleted.
    cells_.clear();
    // A cell may be the sender of the change that rebuilds the grid: it goes
    // once its click has been handled.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Deletion waits for the event loop, so the old cell is hidden now or it would still
            // show among the new ones.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item doesn't delete its
        // widget.
        delete item;
    }
    switch (model_.zoom()) {
        case MiniCalendarZoom::month: {
            grid_->setHorizontalSpacing(2);
            grid_->setVerticalSpacing(2);
            const QStringList weekdays = CalendarGrid::weekdaySymbols(model_.calendar());
            for (int i = 0; i < weekdays.size(); ++i) {
                auto* label = new QLabel(weekdays[i], gridHost_);
                label->setAlignment(Qt::AlignCenter);
                label->setFont(sized(font(), 10, QFont::DemiBold));
                label->setForegroundRole(QPalette::PlaceholderText);
                grid_->addWidget(label, 0, i);
            }
            const CalendarCells days = model_.days();
            for (int i = 0; i < int(days.size()); ++i) {
                QWidget* cell = nullptr;
                if (days[i]) {
                    auto* day = new MiniCalendarDayCell(
                        *days[i], CalendarGrid::selectedTitle(days[i]->date, model_.calendar()), gridHost_);
                    // Copied for the handler, which runs long after the local `days` is gone.
                    const QDateTime date = days[i]->date;
                    connect(day, &QAbstractButton::clicked, &model_, [this, date] { model_.select(date); });
                    cells_.append(day);
                    cell = day;
                } else {
                    // An empty entry still takes its place in the grid, and the fixed height keeps
                    // its row from collapsing.
                    cell = new QWidget(gridHost_);
                    cell->setFixedHeight(30);
                }
                // Row 0 holds the weekday names, so the days start in row 1, seven to a row: index
                // 10 lands in row 2, column 3.
                grid_->addWidget(cell, 1 + i / 7, i % 7);
            }
            break;
        }
        case MiniCalendarZoom::year: {
            grid_->setHorizontalSpacing(6);
            grid_->setVerticalSpacing(6);
            const QList<QDateTime> months = model_.monthsInYear();
            for (int i = 0; i < months.size(); ++i) {
                const QDateTime date = months[i];
                // The date is an instant, so its month is read in the calendar's zone; in another
                // zone the start of 1 March can still be in February. Comparing the month number
                // is enough, as the list covers just the displayed year.
                const bool current =
                    date.toTimeZone(model_.calendar().timeZone).date().month() == model_.displayedMonth();
                auto* cell = new MiniCalendarPickerCell(model_.monthName(date), current, 12,
                                                        QStringLiteral("Current month"), gridHost_);
                connect(cell, &QAbstractButton::clicked, &model_, [this, date] { model_.selectMonth(date); });
                cells_.append(cell);
                // Three to a row: with all twelve months, January is in row 0, column 0 and
                // December in row 3, column 2.
                grid_->addWidget(cell, i / 3, i % 3);
            }
            break;
        }
        case MiniCalendarZoom::decade: {
            grid_->setHorizontalSpacing(6);
            grid_->setVerticalSpacing(6);
            const QList<int> years = model_.decadeYears();
            for (int i = 0; i < years.size(); ++i) {
                const int year = years[i];
                auto* cell = new MiniCalendarPickerCell(QString::number(year), year == model_.displayedYear(),
                                                        13, QStringLiteral("Current year"), gridHost_);
                // selectYear() leaves the model at the year zoom, so the click is followed by the
                // twelve months of that year and not by a page of days.
                connect(cell, &QAbstractButton::clicked, &model_, [this, year] { model_.selectYear(year); });
                cells_.append(cell);
                // For 2026 the list starts at 2019, which puts 2026 at index 7, in row 2, column
                // 1.
                grid_->addWidget(cell, i / 3, i % 3);
            }
            break;
        }
    }
}

void MiniCalendarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the middle of the 1 px outline on pixel centres, so it stays sharp
    // and isn't cut off at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    // Only this fill follows the opacity setting. The wash, the outline and the child widgets keep
    // their strength, so the text stays readable on a faint card.
    p.fillPath(card, withAlpha(palette().color(QPalette::Window),
                               settings_.settings().calendar.resolvedBackgroundOpacity()));
    // The tint runs from corner to corner, from 10% of the accent at the top left through 3.5% in
    // the middle to nothing at the bottom right.
    QLinearGradient wash(rect().topLeft(), rect().bottomRight());
    const QColor accent = TolvaTheme::calendar();
    wash.setColorAt(0, withAlpha(accent, 0.10));
    wash.setColorAt(0.5, withAlpha(accent, 0.035));
    wash.setColorAt(1, Qt::transparent);
    p.fillPath(card, wash);
    p.setPen(QPen(withAlpha(accent, 0.24), 1));
    // Drawn last so that neither fill covers the outline; the painter has no brush set, so the
    // path isn't filled again.
    p.drawPath(card);
}

}  // namespace tolva
