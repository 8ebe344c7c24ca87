#include "ui/settings_view.h"

#include <QFrame>
#include <QHBoxLayout>

#include "support/log.h"
#include "ui/general_pane.h"
#include "ui/settings_pane_chrome.h"
#include "ui/settings_pane_column.h"
#include "ui/settings_sidebar.h"
#include "ui/shortcuts_pane.h"

namespace tolva {

SettingsView::SettingsView(SettingsWindowServices services, ShortcutRecordingCoordinator& coordinator,
                           QWidget* parent)
    : QWidget(parent), services_(services), coordinator_(coordinator) {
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
    switch (section) {
        case SettingsSection::general:
            return new GeneralPane(services_.permissions);
        case SettingsSection::shortcuts:
            return new ShortcutsPane(services_.settings, coordinator_, services_.recorderNotifier,
                                     services_.defaults, services_.dialogs);
        default:
            return new SettingsPaneColumn;
    }
}

}  // namespace tolva
