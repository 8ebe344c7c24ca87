#include "ui/settings_view.h"

#include <QFrame>
#include <QHBoxLayout>

#include "common/i_settings_window_controller.h"
#include "support/log.h"
#include "ui/about_pane.h"
#include "ui/capture_pane.h"
#include "ui/general_pane.h"
#include "ui/pins_pane.h"
#include "ui/screen_draw_pane.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_sidebar.h"
#include "ui/shortcuts_pane.h"
#include "ui/sound_pane.h"
#include "ui/translate_pane.h"
#include "ui/video_pane.h"
#include "ui/widgets_pane.h"
#include "ui/windows_pane.h"

namespace tolva {

SettingsView::SettingsView(SettingsWindowServices services, ShortcutRecordingCoordinator& coordinator,
                           const ISettingsWindowController* shell, QWidget* parent)
    : QWidget(parent), services_(services), coordinator_(coordinator), shell_(shell) {
    setMinimumSize(900, 620);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sidebar_ = new SettingsSidebar(this);
    layout->addWidget(sidebar_);
    auto* divider = new QFrame(this);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,30); border: none;"));
    layout->addWidget(divider);
    chrome_ = new SettingsPaneChrome(this);
    layout->addWidget(chrome_, 1);
    connect(sidebar_, &SettingsSidebar::selectionChanged, this, [this](SettingsSection s) {
        chrome_->show(s, detailContent(s));
        qCDebug(Log::app, "Settings section %d of 11", int(s) + 1);
    });
    chrome_->show(SettingsSection::general, detailContent(SettingsSection::general));
}

SettingsSection SettingsView::selection() const { return sidebar_->selection(); }

void SettingsView::select(SettingsSection section) { sidebar_->setSelection(section); }

QWidget* SettingsView::detailContent(SettingsSection section) {
    SettingsStore& settings = services_.settings;
    switch (section) {
        case SettingsSection::general:
            return new GeneralPane(
                settings, services_.permissions,
                shell_ && shell_->updaterPreferences ? shell_->updaterPreferences() : nullptr);
        case SettingsSection::capture: {
            // Read when pressed: the shell sets them after building the window's controller.
            const ISettingsWindowController* shell = shell_;
            return new CapturePane(
                settings,
                [shell](const CapturePreset& preset) {
                    if (shell && shell->onRunCapturePreset) shell->onRunCapturePreset(preset);
                },
                [shell] {
                    if (shell && shell->onSaveLastSnipAsPreset) shell->onSaveLastSnipAsPreset();
                });
        }
        case SettingsSection::pins:
            return new PinsPane(settings);
        case SettingsSection::draw:
            return new ScreenDrawPane(settings);
        case SettingsSection::video:
            return new VideoPane(settings);
        case SettingsSection::sound:
            return new SoundPane(settings);
        case SettingsSection::widgets:
            return new WidgetsPane(settings, services_.notes);
        case SettingsSection::translate:
            return new TranslatePane(settings);
        case SettingsSection::windows:
            return new WindowsPane(settings, services_.dialogs);
        case SettingsSection::shortcuts:
            return new ShortcutsPane(settings, coordinator_, services_.recorderNotifier, services_.defaults,
                                     services_.dialogs, services_.screenReaderRunning);
        case SettingsSection::about:
            return new AboutPane;
    }
    return nullptr;
}

}  // namespace tolva
