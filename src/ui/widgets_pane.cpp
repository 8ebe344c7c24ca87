/*
 * Builds the settings pane for the notepad and the mini calendar, one form section each with an
 * opacity slider and a footer. The constructor does the wiring once; after that the binder's
 * callbacks carry values both ways, reading a stored opacity into its slider, writing a moved
 * slider back and renaming the shortcuts in the footers. The slider sits at the stored value,
 * while the percentage text shows what the panel makes of it. Without a notes controller the first
 * section keeps its slider and footer but has no buttons and no path.
 */
#include "ui/widgets_pane.h"

#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/i_notes_window_controller.h"
#include "core/background_opacity.h"
#include "core/hotkey_action.h"
#include "ui/pane_rows.h"
#include "ui/settings_binder.h"
#include "ui/settings_form.h"
#include "ui/text_styles.h"

namespace tolva {
namespace {

// An action without a combo reads "Not set", and the footer sentence then begins with those words.
QString shortcutText(const AppSettings& s, HotkeyAction action) {
    const auto combo = s.combo(action);
    return combo ? combo->nativeText() : QStringLiteral("Not set");
}

// Where the slider sits for a stored opacity: a value that is not finite
// sits at the default.
double finiteOr(double stored, double fallback) { return std::isfinite(stored) ? stored : fallback; }

}  // namespace

// Resolves before it rounds, so the text agrees with the panel and not with the raw setting: a
// stored 0.05 is raised to 0.2 and reads 20.
int WidgetsPane::resolvedPercent(double stored, double fallback) {
    return PaneRows::percent(resolveBackgroundOpacity(stored, fallback));
}

WidgetsPane::WidgetsPane(SettingsStore& settings, INotesWindowController* notes, QWidget* parent)
    : QWidget(parent) {
    auto* binder = new SettingsBinder(settings, this);
    auto* form = new SettingsForm(this);
    PaneRows::fill(this, form);

    // The notepad.
    QWidget* notesGroup =
        form->addSection(form->textHeader(QStringLiteral("Floating notes")), QStringLiteral(" "));
    // Being constexpr lets the captureless lambdas below use it; an ordinary local would have to
    // be captured.
    constexpr double notesDefault = NotePreferences::defaultBackgroundOpacity;
    form->addRow(
        notesGroup,
        binder->percentSlider(
            QStringLiteral("notes.backgroundOpacity"), QStringLiteral("Paper opacity"),
            QStringLiteral("Notes paper opacity"), 20, 100,
            [](const AppSettings& s) { return finiteOr(s.notes.backgroundOpacity, notesDefault); },
            [](AppSettings& s, double v) { s.notes.backgroundOpacity = v; },
            [](const AppSettings& s) { return resolvedPercent(s.notes.backgroundOpacity, notesDefault); },
            &noteOpacity_));
    if (notes) {
        auto* save = new QPushButton(QStringLiteral("Save a Copy…"));
        save->setObjectName(QStringLiteral("saveNoteCopy"));
        // Keeps Return in a dialog from pressing a button the user did not choose.
        save->setAutoDefault(false);
        // The connection ends with the pane, but the lambda holds a bare pointer, so the
        // controller has to outlive the pane.
        connect(save, &QPushButton::clicked, this, [notes] { notes->saveAs(); });
        clear_ = new QPushButton(QStringLiteral("Clear Note…"));
        clear_->setObjectName(QStringLiteral("clearNote"));
        clear_->setAutoDefault(false);
        connect(clear_, &QPushButton::clicked, this, [notes] { notes->clearWithConfirmation(false); });
        form->addRow(notesGroup, PaneRows::row({save, clear_}, 10));
        QLineEdit* path = PaneRows::selectableText(TextStyles::caption());
        path->setObjectName(QStringLiteral("notePath"));
        QPalette pal = path->palette();
        pal.setColor(QPalette::Text, pal.color(QPalette::PlaceholderText));
        path->setPalette(pal);
        path->setText(notes->noteFilePath());
        // A path longer than the field shows its beginning; the tooltip gives the whole of it.
        path->setCursorPosition(0);
        path->setToolTip(notes->noteFilePath());
        form->addRow(notesGroup, path);
        // Called once by hand for the first state, then again as the observer of the note, so
        // Clear is enabled just while there is something to clear.
        const auto followNote = [this, notes] { clear_->setEnabled(!notes->isNoteEmpty()); };
        followNote();
        notes->observeNote(this, followNote);
    }
    QLabel* notesFooter = form->footerOf(notesGroup);

    // The calendar.
    QWidget* calendarGroup =
        form->addSection(form->textHeader(QStringLiteral("Mini calendar")), QStringLiteral(" "));
    constexpr double calendarDefault = CalendarPreferences::defaultBackgroundOpacity;
    form->addRow(
        calendarGroup,
        binder->percentSlider(
            QStringLiteral("calendar.backgroundOpacity"), QStringLiteral("Calendar opacity"),
            QStringLiteral("Mini calendar opacity"), 20, 100,
            [](const AppSettings& s) { return finiteOr(s.calendar.backgroundOpacity, calendarDefault); },
            [](AppSettings& s, double v) { s.calendar.backgroundOpacity = v; },
            [](const AppSettings& s) {
                return resolvedPercent(s.calendar.backgroundOpacity, calendarDefault);
            },
            &calendarOpacity_));
    QLabel* calendarFooter = form->footerOf(calendarGroup);

    // Captures the two label pointers by value, because these locals are gone when the constructor
    // returns and the callback runs later. It replaces the single spaces given to addSection as
    // footers.
    binder->follow([=](const AppSettings& s) {
        notesFooter->setText(
            shortcutText(s, HotkeyAction::notes) +
            QStringLiteral(" shows the notepad. It autosaves locally and survives hiding or "
                           "quitting; Clear removes the note permanently. The floating window also "
                           "has its own opacity slider."));
        calendarFooter->setText(
            shortcutText(s, HotkeyAction::calendar) +
            QStringLiteral(" opens a small month calendar for checking dates and weekdays. It is "
                           "a reference only: it does not store events or write a calendar "
                           "database. The popup also has an opacity slider."));
    });
}

}  // namespace tolva
