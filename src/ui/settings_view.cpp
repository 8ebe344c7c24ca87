/*
 * Connects the sidebar to the pane it selects, and carries the visible state from one view to a
 * later one. A change of section runs through the sidebar: select() sets its selection, and the
 * handler of selectionChanged builds a pane with detailContent and hands it to the chrome. A pane
 * is built anew for each change, so kept() reads the state from the current widgets, and restore()
 * puts it back after choosing the section. The coordinator, the shell and the services behind the
 * references must outlive the view.
 */
#include "ui/settings_view.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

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
        // The enum counts from 0, so general is logged as 1 and about as 11.
        qCDebug(Log::app, "Settings section %d of 11", int(s) + 1);
    });
    // The sidebar already starts at General and emits nothing for it, so the first pane has to be
    // shown by hand.
    chrome_->show(SettingsSection::general, detailContent(SettingsSection::general));
}

namespace {

// The area that scrolls the pane: the outermost one in it.
QScrollArea* paneScrollArea(QWidget* pane) {
    if (!pane) return nullptr;
    if (auto* area = qobject_cast<QScrollArea*>(pane)) return area;
    // Direct children come before the whole tree, so an area nested deeper in some control is not
    // taken while the pane has one directly under it.
    if (auto* area = pane->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) return area;
    return pane->findChild<QScrollArea*>();
}

}  // namespace

SettingsSection SettingsView::selection() const { return sidebar_->selection(); }

void SettingsView::select(SettingsSection section) { sidebar_->setSelection(section); }

SettingsView::Kept SettingsView::kept() const {
    Kept kept;
    kept.section = selection();
    // The cast gives null for any other pane, and windowsCard then stays empty.
    if (auto* windows = qobject_cast<WindowsPane*>(chrome_->content()))
        kept.windowsCard = windows->selectedSlot();
    if (QScrollArea* area = paneScrollArea(chrome_->content()))
        kept.scroll = area->verticalScrollBar()->value();
    return kept;
}

void SettingsView::restore(const Kept& kept) {
    // Must come first: the signal is handled before select() returns, so the code below works on
    // the pane of the kept section.
    select(kept.section);
    if (auto* windows = qobject_cast<WindowsPane*>(chrome_->content()); windows && kept.windowsCard)
        windows->selectSlot(*kept.windowsCard);
    QScrollArea* area = paneScrollArea(chrome_->content());
    if (!area || kept.scroll <= 0) return;
    // The range comes with the pane's first layout: the place is taken as
    // soon as it fits, and given up once the user scrolls.
    QScrollBar* bar = area->verticalScrollBar();
    // Copied, because the lambda can run long after the caller's `kept` is gone.
    const int wanted = kept.scroll;
    // Both connections use this object as their context, so deleting it ends them together. As a
    // child of the bar it also goes with the pane.
    auto* guard = new QObject(bar);
    const auto apply = [bar, wanted, guard] {
        // With 300 wanted and a maximum of 120 the bar goes to 120 and the guard stays; once the
        // maximum reaches 500 the bar goes to 300 and the guard is deleted.
        bar->setValue(std::min(wanted, bar->maximum()));
        if (bar->maximum() >= wanted) guard->deleteLater();
    };
    connect(bar, &QScrollBar::rangeChanged, guard, apply);
    // setValue() does not emit actionTriggered, so the calls in apply do not count as the user
    // scrolling.
    connect(bar, &QScrollBar::actionTriggered, guard, [guard] { guard->deleteLater(); });
    apply();
}

QWidget* SettingsView::detailContent(SettingsSection section) {
    SettingsStore& settings = services_.settings;
    switch (section) {
        case SettingsSection::general:
            // The updater is asked for while the pane is built; without a shell, or with the
            // function unset, the pane gets null.
            return new GeneralPane(
                settings, services_.permissions,
                shell_ && shell_->updaterPreferences ? shell_->updaterPreferences() : nullptr);
        case SettingsSection::capture: {
            // Read when pressed: the shell sets them after building the window's controller.
            const ISettingsWindowController* shell = shell_;
            // The lambdas hold the shell pointer and not the view. A press does nothing while the
            // shell or its callback is missing.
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
