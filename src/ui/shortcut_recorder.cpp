/*
 * Shows one action's shortcut as a button, with a clear button and a warning line, and starts and
 * ends its recording. The recording runs in the model, which gets onCommit_ for the result; what
 * the widget shows is worked out in refresh() from the model, combo_ and conflicting_. The shown
 * combination changes only through setCombo, so the owner has to call it after a commit. Hiding,
 * destruction, a second click and the application going inactive each end a recording.
 */
#include "ui/shortcut_recorder.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/icon_registry.h"
#include "support/settings_store.h"
#include "ui/shortcut_recorder_model.h"
#include "ui/shortcut_recording_coordinator.h"

namespace tolva {

ShortcutRecorder::ShortcutRecorder(HotkeyAction action, ShortcutRecordingCoordinator& coordinator,
                                   ShortcutRecorderNotifier* notifier,
                                   std::function<void(std::optional<KeyCombo>)> onCommit, QWidget* parent)
    : QWidget(parent),
      action_(action),
      coordinator_(coordinator),
      onCommit_(std::move(onCommit)),
      model_(new ShortcutRecorderModel(notifier, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    button_ = new QPushButton(this);
    button_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    button_->setMinimumWidth(96);
    button_->setToolTip(QStringLiteral("Click to record a shortcut. Delete clears it; Escape cancels."));
    button_->setAccessibleName(QStringLiteral("Shortcut for ") + action.title());
    // Keys typed while recording belong to the recorder, not to the button.
    button_->setAutoDefault(false);
    row->addWidget(button_);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setIcon(
        IconRegistry::icon(QStringLiteral("xmark.circle.fill"), palette().color(QPalette::PlaceholderText)));
    clear_->setToolTip(QStringLiteral("Clear this shortcut"));
    clear_->setAccessibleName(QStringLiteral("Clear shortcut for ") + action.title());
    row->addWidget(clear_);
    layout->addLayout(row);
    warning_ = new QLabel(this);
    warning_->setWordWrap(true);
    warning_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    warning_->setMaximumWidth(180);
    QFont caption = warning_->font();
    caption.setPixelSize(11);
    warning_->setFont(caption);
    QPalette red = warning_->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x2a));
    warning_->setPalette(red);
    layout->addWidget(warning_, 0, Qt::AlignRight);

    connect(button_, &QPushButton::clicked, this, &ShortcutRecorder::toggleRecording);
    // Only reports the wish to clear: combo_ and the button's text stay as they are until the
    // owner calls setCombo.
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (onCommit_) onCommit_(std::nullopt);
    });
    connect(model_, &ShortcutRecorderModel::changed, this, &ShortcutRecorder::refresh);
    // The application outlives this widget; with `this` as the context the connection ends when
    // the widget goes.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) model_->finish();
    });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder() {
    // Disconnected first, so that a change reported by finish() cannot call refresh() on a widget
    // being torn down. The model is a child and still exists here.
    disconnect(model_, nullptr, this, nullptr);
    model_->finish();
}

QString ShortcutRecorder::bindingText(const std::optional<KeyCombo>& combo) {
    return combo ? combo->nativeText() : QStringLiteral("Not set");
}

QString ShortcutRecorder::bindingText(const SettingsStore& settings, HotkeyAction action) {
    const QString text = bindingText(settings.settings().combo(action));
    // An action without a combination reads "Not set" even if it is among the failed ones. A
    // failed Ctrl+Alt+N gets the suffix, as "Ctrl+Alt+N (unavailable)".
    if (!settings.settings().combo(action) || !settings.failedHotkeyActions().count(action.rawValue())) return text;
    return text + QStringLiteral(" (unavailable)");
}

void ShortcutRecorder::setCombo(const std::optional<KeyCombo>& combo) {
    combo_ = combo;
    refresh();
}

void ShortcutRecorder::setConflicting(bool conflicting) {
    conflicting_ = conflicting;
    refresh();
}

void ShortcutRecorder::toggleRecording() {
    // The same button starts and stops, so a click during a recording ends it and does not begin
    // another.
    if (model_->isRecording()) {
        model_->finish();
        return;
    }
    QWidget* host = window();
    // The model gets the window only when it is visible and has a native handle; otherwise it gets
    // null.
    const bool shown = host && host->isVisible() && host->windowHandle();
    model_->begin(&coordinator_, onCommit_, shown ? host : nullptr);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    // A recorder that leaves the screen (another section chosen, the window
    // closed) stops recording.
    model_->finish();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::refresh() {
    // Recording comes before the other states: the prompt replaces the combination, the red of a
    // conflict is held back and the clear button is hidden.
    const bool recording = model_->isRecording();
    const QString text = recording ? QStringLiteral("Press keys…") : bindingText(combo_);
    button_->setText(text);
    QPalette pal = button_->palette();
    // The normal colour comes from this widget's palette, not from the button's, which may still
    // hold the red of an earlier refresh. Without this a solved conflict would stay red.
    pal.setColor(QPalette::ButtonText, conflicting_ && !recording ? QColor(0xd7, 0x26, 0x2a)
                                                                  : palette().color(QPalette::ButtonText));
    button_->setPalette(pal);
    button_->setAccessibleDescription(
        recording ? QStringLiteral("Press a key combination. Escape cancels and Delete "
                                   "clears the shortcut.")
                  : QStringLiteral("Activate to record a new shortcut."));
    // Outside a recording this carries the text on the button, so "Not set" is passed on as well.
    button_->setProperty("accessibleValue", recording ? QStringLiteral("Recording") : text);
    // Shown only when there is something to clear, and never during a recording.
    clear_->setVisible(combo_.has_value() && !recording);
    const auto& warning = model_->warning();
    warning_->setVisible(warning.has_value());
    warning_->setText(warning.value_or(QString()));
}

}  // namespace tolva
