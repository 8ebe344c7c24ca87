/*
 * Builds the shortcut settings page and routes each edit into the stores it was given. The
 * constructor lays out the sections, and makeRow() records each action's widgets in rows_, which
 * refresh() and the lookup methods depend on. A recorded combination travels from the recorder
 * through a queued call to assign(), which may ask a question, and then into SettingsStore. The
 * store's changed signal leads back to refresh(), so rows are filled from the stored settings, not
 * from the edit itself. Answers to questions arrive in callbacks that may outlive the pane and so
 * check a QPointer first.
 */
#include "ui/shortcuts_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/radial_menu_preference.h"
#include "platform/defaults_store.h"
#include "support/alert.h"
#include "support/dialogs.h"
#include "support/settings_store.h"
#include "support/tolva_theme.h"
#include "ui/settings_form.h"
#include "ui/shortcut_assignment.h"
#include "ui/shortcut_recorder.h"
#include "ui/shortcut_recording_coordinator.h"
#include "ui/symbol_label.h"
#include "ui/tinted_gradient.h"
#include "ui/toggle_switch.h"

namespace tolva {
namespace {

const QColor kRed(0xd7, 0x26, 0x2a);
// Dark enough to read on the light form, bright enough on the dark one.
const QColor kOrange(0xe0, 0x7a, 0x10);

// The colour is looked up by the same title the section header displays, so rewording a title also
// changes the key passed to the theme.
QColor categoryColor(HotkeyAction::Category c) { return TolvaTheme::color(c.title()); }

QLabel* wrappingLabel(const QString& text, QWidget* parent, bool secondary = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A label with a leading symbol, in one colour.
QWidget* symbolLine(const QString& symbol, const QString& text, const QColor& color, QLabel** labelOut,
                    QWidget* parent) {
    // The caller gets the whole line back, to show or hide symbol and text together, and the text
    // label alone through labelOut, which may be null.
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolLabel(symbol, 13, color, line), 0, Qt::AlignTop);
    auto* label = wrappingLabel(text, line);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    layout->addWidget(label, 1);
    if (labelOut) *labelOut = label;
    return line;
}

// Paints only the tinted background, the symbol's colour at 14% opacity. The symbol is a child
// widget, and Qt paints children after their parent, so it lands on top.
class IconTile final : public QWidget {
public:
    IconTile(const QString& symbol, const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(26, 26);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolLabel(symbol, 14, color, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color_, 0.14));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }

private:
    QColor color_;
};

// A square of 6 by 6 with an ellipse filling it, which gives a round dot.
class Dot final : public QWidget {
public:
    Dot(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

}  // namespace

const QString ShortcutsPane::radialMenuEnabledKey = RadialMenuPreference::key;
const QString ShortcutsPane::screenReaderNote = QStringLiteral(
    "A screen reader uses Ctrl+Alt. Consider choosing different combinations for these shortcuts.");

std::set<QString> ShortcutsPane::conflictKeys(const SettingsStore& settings) {
    std::set<QString> keys;
    // Raw values are collected because refresh() tests each row by rawValue(), the same form it
    // uses for the failed actions.
    for (HotkeyAction a : settings.settings().conflictingActions()) keys.insert(a.rawValue());
    return keys;
}

std::vector<HotkeyAction> ShortcutsPane::actions(HotkeyAction::Category category) {
    std::vector<HotkeyAction> list;
    // Keeps the order of allCases(), which thereby sets the order of the rows in each section. A
    // category without actions gives an empty list.
    for (HotkeyAction a : HotkeyAction::allCases())
        if (a.category() == category) list.push_back(a);
    return list;
}

QString ShortcutsPane::categoryFooter(HotkeyAction::Category category) {
    using C = HotkeyAction::Category;
    // There is no default label: a category added without a case here falls through to the empty
    // string at the end and gets a section with an empty footer.
    switch (category) {
        case C::pins:
            return QStringLiteral(
                "Click a shortcut and press the combination you want. Delete clears it; Escape cancels.");
        case C::media:
            return QStringLiteral(
                "Opens the floating video window for the last video, or asks for a link the first time.");
        case C::screen:
            return QStringLiteral(
                "Starts drawing over every display. While drawing, the click-through shortcut lets "
                "clicks reach apps behind the ink.");
        case C::notes:
            return QStringLiteral(
                "Shows the floating notepad, which keeps its text, or the mini calendar for "
                "looking up dates and weekdays.");
        case C::window:
            return QStringLiteral(
                "Window resizing is mouse-only: hold this shortcut, move slightly in the small "
                "wheel that appears, and release. There are no quick-snap shortcuts.");
        case C::app:
            return QStringLiteral("Opens the clickable command palette containing every action.");
    }
    return {};
}

ShortcutsPane::ShortcutsPane(SettingsStore& settings, ShortcutRecordingCoordinator& coordinator,
                             ShortcutRecorderNotifier* notifier, IDefaultsStore& defaults, Dialogs& dialogs,
                             std::function<bool()> screenReaderRunning, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      coordinator_(coordinator),
      notifier_(notifier),
      defaults_(defaults),
      dialogs_(dialogs),
      screenReaderRunning_(std::move(screenReaderRunning)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    form_ = form;
    layout->addWidget(form);

    // The radial menu.
    QWidget* radialGroup = form->addSection(
        form->textHeader(QStringLiteral("Radial menu")),
        QStringLiteral(
            "Hold Ctrl+Alt without another key, point at a symbol, and release to run it. The normal "
            "shortcuts keep working. Not shown while a screen reader is running."));
    auto* radialRow = new QWidget;
    auto* radialLayout = new QHBoxLayout(radialRow);
    radialLayout->setContentsMargins(0, 0, 0, 0);
    radialLayout->addWidget(new QLabel(QStringLiteral("Show radial menu when holding Ctrl+Alt"), radialRow),
                            1);
    radial_ = new ToggleSwitch(radialRow);
    radial_->setAccessibleName(QStringLiteral("Show radial menu when holding Ctrl+Alt"));
    // The switch shows what the wheel will do with the stored value.
    radial_->setChecked(RadialMenuPreference::isEnabled(defaults_));
    // Connected only after the stored value has been put on the switch, so showing that value
    // cannot write it back to the defaults.
    connect(radial_, &ToggleSwitch::toggled, this,
            [this](bool on) { defaults_.setValue(radialMenuEnabledKey, on); });
    radialLayout->addWidget(radial_);
    form->addRow(radialGroup, radialRow);

    // One section per category.
    for (HotkeyAction::Category category : HotkeyAction::Category::allCases()) {
        auto* header = new QWidget;
        auto* headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(0, 0, 0, 0);
        headerLayout->setSpacing(6);
        const QColor color = categoryColor(category);
        headerLayout->addWidget(new Dot(color, header), 0, Qt::AlignVCenter);
        auto* title = new QLabel(category.title(), header);
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, color);
        title->setPalette(pal);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        headerLayout->addWidget(title);
        headerLayout->addStretch(1);
        QWidget* group = form->addSection(header, categoryFooter(category));
        // makeRow() also enters the row in rows_. An action has one category, so it gets its row
        // in one section only.
        for (HotkeyAction action : actions(category)) form->addRow(group, makeRow(action));
    }

    // A screen reader listens on Ctrl+Alt, which every default shortcut
    // holds.
    screenReaderSection_ = form->addSection(nullptr);
    screenReaderSection_->setObjectName(QStringLiteral("screenReaderSection"));
    QLabel* screenReaderLabel = nullptr;
    QWidget* screenReaderLine =
        symbolLine(QStringLiteral("accessibility"), screenReaderNote, kOrange, &screenReaderLabel, nullptr);
    screenReaderLabel->setObjectName(QStringLiteral("screenReaderNote"));
    form->addRow(screenReaderSection_, screenReaderLine);

    // Restore.
    QWidget* last = form->addSection(nullptr);
    restoreSection_ = last;
    auto* restoreRow = new QWidget;
    auto* restoreLayout = new QVBoxLayout(restoreRow);
    restoreLayout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(wrappingLabel(QStringLiteral("Shortcuts work system-wide while Tarnwick is running."),
                                  restoreRow, true),
                    1);
    line->addSpacing(12);
    auto* restore = new QPushButton(QStringLiteral("Restore Defaults"), restoreRow);
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    // In a QDialog, Return can press an auto-default button; switching that off keeps a stray
    // Return from starting a restore.
    restore->setAutoDefault(false);
    restore->setAccessibleDescription(QStringLiteral("Restores every shortcut to its original combination."));
    connect(restore, &QPushButton::clicked, this, &ShortcutsPane::restoreDefaults);
    line->addWidget(restore);
    restoreLayout->addLayout(line);
    form->addRow(last, restoreRow);

    // Both come last because refresh() uses the screen reader section and the widgets in rows_,
    // which must exist by then. The direct call fills in the first state, as no change signal has
    // arrived yet.
    connect(&settings_, &SettingsStore::changed, this, &ShortcutsPane::refresh);
    refresh();
}

QWidget* ShortcutsPane::makeRow(HotkeyAction action) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* tile = new IconTile(action.symbolName(), categoryColor(action.category()), row);
    top->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(action.title(), row));
    texts->addWidget(wrappingLabel(action.detail(), row, true));
    top->addLayout(texts, 1);
    top->addSpacing(12);
    // The callback captures the action and combination by value, since it runs after the recorder
    // has finished. The pane is the context object of the queued call, so Qt drops the call if the
    // pane is destroyed before its turn.
    auto* recorder = new ShortcutRecorder(
        action, coordinator_, notifier_,
        [this, action](std::optional<KeyCombo> combo) {
            // A question is asked on the next turn of the event loop, not
            // inside the recorder's own key handling.
            QMetaObject::invokeMethod(
                this,
                [this, action, combo] { assign(action, combo); },
                Qt::QueuedConnection);
        },
        row);
    top->addWidget(recorder, 0, Qt::AlignVCenter);
    layout->addLayout(top);
    QLabel* conflict = nullptr;
    QLabel* unavailable = nullptr;
    QWidget* conflictLine =
        symbolLine(QStringLiteral("exclamationmark.triangle.fill"),
                   QStringLiteral("This shortcut is also assigned to another action."), kRed, &conflict, row);
    QWidget* unavailableLine = symbolLine(
        QStringLiteral("exclamationmark.octagon.fill"),
        QStringLiteral("The desktop or another app already owns this combination. Choose a different one."),
        kRed, &unavailable, row);
    layout->addWidget(conflictLine);
    layout->addWidget(unavailableLine);
    // Keyed by the plain enum value, which refresh() turns back into a HotkeyAction. The pointers
    // do not own their widgets; those belong to the row's widget tree.
    rows_.emplace(HotkeyAction::Value(action),
                  Row{recorder, conflict, unavailable, conflictLine, unavailableLine});
    return row;
}

void ShortcutsPane::showEvent(QShowEvent* event) {
    // The screen reader's state is the one thing here that no signal of
    // ours announces: read it whenever the pane comes on screen.
    refresh();
    QWidget::showEvent(event);
}

void ShortcutsPane::refresh() {
    // An empty function, the constructor's default, counts as no screen reader running.
    const bool screenReader = screenReaderRunning_ && screenReaderRunning_();
    // Equal values mean the section is in the wrong state: hidden (true) with a reader running
    // (true) must be shown, and not hidden (false) with none running (false) must be hidden.
    // isHidden() reports the section's own flag, while isVisible() would also be false whenever
    // the pane itself is off screen.
    if (screenReaderSection_->isHidden() == screenReader)
        form_->setSectionVisible(screenReaderSection_, screenReader);
    const std::set<QString> conflicts = conflictKeys(settings_);
    const std::set<QString>& failed = settings_.failedHotkeyActions();
    for (auto& [value, row] : rows_) {
        const HotkeyAction action(value);
        const bool conflicting = conflicts.count(action.rawValue()) > 0;
        const bool unavailable = failed.count(action.rawValue()) > 0;
        row.recorder->setCombo(settings_.settings().combo(action));
        // The recorder has a single mark for both problems; the two lines below tell them apart
        // and can show together.
        row.recorder->setConflicting(conflicting || unavailable);
        row.conflictLine->setVisible(conflicting);
        row.unavailableLine->setVisible(unavailable);
    }
}

// at() throws std::out_of_range for an action without a row, so these lookups never return null
// for a missing one. The same holds for the two label lookups that follow.
ShortcutRecorder* ShortcutsPane::recorder(HotkeyAction action) const {
    return rows_.at(HotkeyAction::Value(action)).recorder;
}
QLabel* ShortcutsPane::conflictLabel(HotkeyAction action) const {
    return rows_.at(HotkeyAction::Value(action)).conflict;
}
QLabel* ShortcutsPane::unavailableLabel(HotkeyAction action) const {
    return rows_.at(HotkeyAction::Value(action)).unavailable;
}

void ShortcutsPane::restoreDefaults() {
    // A running recording may hold the keyboard grab, which would keep keys from the question.
    // Ending it first releases the grab and discards the unfinished input.
    coordinator_.finishActiveRecording();
    // Return keeps the user's shortcuts.
    const Alert alert = Alert::destructiveQuestion(
        QStringLiteral("Restore default shortcuts?"),
        QStringLiteral("Every custom shortcut will be replaced with the original combination."),
        QStringLiteral("Restore"));
    // The pane may be gone by the time the answer arrives, so the callback tests this pointer
    // before it touches settings_.
    QPointer<ShortcutsPane> alive(this);
    dialogs_.ask(
        alert,
        [this, alive](int response) {
            // Any response but the first button leaves the shortcuts alone. The rows need no
            // update here, since they follow the store's changed signal.
            if (alive && response == Alert::kFirstButton) settings_.resetHotkeys();
        },
        window());
}

void ShortcutsPane::assign(HotkeyAction action, const std::optional<KeyCombo>& combo) {
    // Takes the outcome of ShortcutAssignment::assign() on either path below. An empty result
    // means there is nothing to store, so no changed signal can be counted on and the rows are
    // refreshed directly.
    const auto store = [this](const std::optional<AppSettings>& next) {
        if (next)
            settings_.setSettings(*next);
        else
            refresh();  // the row shows its combination as before
    };
    // Clearing a binding (no combo) cannot take a combination from another action, so it skips the
    // search and the question. A found holder therefore also guarantees that combo has a value,
    // which the dereferences below rely on.
    const auto holder = combo ? ShortcutAssignment::holder(settings_.settings(), action, *combo) : std::nullopt;
    if (!holder) {
        // With no holder there is nothing to confirm; should assign() ask anyway, the answer is
        // no.
        store(ShortcutAssignment::assign(settings_.settings(), action, combo, [](const Alert&) { return false; }));
        return;
    }
    // The settings may change while the question is up: the assignment
    // runs on them as they are when the user answers.
    QPointer<ShortcutsPane> alive(this);
    // The answer may come after this function has returned, so the callback holds its own copies
    // of the action, the combination and store.
    dialogs_.ask(
        ShortcutAssignment::moveQuestion(*combo, *holder, action),
        [this, alive, action, combo, store](int response) {
            // store also captures the pane, so this test must come before it is called.
            if (!alive) return;
            // The user has already answered, so the answer is handed to assign() as its
            // confirmation callback instead of a second dialog. The first button gives true and
            // lets the combination move; any other response gives false.
            const bool move = response == Alert::kFirstButton;
            store(ShortcutAssignment::assign(settings_.settings(), action, combo,
                                             [move](const Alert&) { return move; }));
        },
        window());
}

}  // namespace tolva
