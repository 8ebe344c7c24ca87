/*
 * Keeps a tray icon whose menu is rebuilt from the current state and settings whenever it is about
 * to show. Installing the icon starts a timed check: while no tray shows it, the icon is recreated
 * under a second name, up to a limit, and the lack of a tray is reported once. A chosen row
 * carries its command to one dispatcher, which calls the matching callback if it is set. Opening
 * the menu records the program in front, and closing it schedules handing the focus back.
 */
#include "app/status_bar_controller.h"

#include <utility>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include "platform/screen_space.h"
#include "platform/window_system.h"
#include "support/app_info.h"
#include "support/log.h"

namespace tolva {

namespace {

QIcon applicationIcon() {
    const QIcon own = QGuiApplication::windowIcon();
    return own.isNull() ? AppInfo::icon() : own;
}

// For the log only: a 24 by 24 icon at x 1890, y 0 reads "{{1890, 0}, {24, 24}}".
QString describeFrame(const QSystemTrayIcon& icon) {
    const QRect frame = icon.geometry();
    if (!icon.isVisible() || !frame.isValid()) return QStringLiteral("no window");
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

}  // namespace

// The three checks start with their Qt-based defaults and are tested before each call. An empty
// isOnScreen counts as "not shown", an empty isTrayAvailable skips the early report, and an empty
// ownWindowKeepsFocus lets the focus go back every time.
StatusBarController::StatusBarController(std::function<StatusMenuSettings()> settings, IScheduler& scheduler,
                                         IWindowSystem& windowSystem, QObject* parent)
    : QObject(parent),
      isOnScreen(&StatusBarController::defaultIsOnScreen),
      isTrayAvailable(&QSystemTrayIcon::isSystemTrayAvailable),
      ownWindowKeepsFocus(&StatusBarController::defaultOwnWindowKeepsFocus),
      settings_(std::move(settings)),
      scheduler_(scheduler),
      windowSystem_(windowSystem),
      visibilityTask_(scheduler) {}

StatusBarController::~StatusBarController() = default;

void StatusBarController::install() {
    // A repeated call must not replace a working icon or start the check over.
    if (trayIcon_) return;
    makeTrayIcon(autosaveName);
    qCDebug(Log::app, "Tray icon installed (visible: %d)", trayIcon_->isVisible() ? 1 : 0);
    scheduleVisibilityCheck(0);
}

void StatusBarController::makeTrayIcon(const QString& name) {
    // The tray keeps the icon by this name; the menu outlives a recreation.
    if (!menu_) {
        menu_ = std::make_unique<QMenu>();
        menu_->setObjectName(QStringLiteral("statusMenu"));
        menu_->setAccessibleName(QStringLiteral("Tarnwick menu"));
        connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
            // Filling the menu at this moment makes its rows match the state and settings at
            // opening, so state changes need no rebuild of their own.
            rebuildMenu();
            menuWillOpen();
        });
        connect(menu_.get(), &QMenu::aboutToHide, this, &StatusBarController::menuDidClose);
    }
    trayIcon_ = std::make_unique<QSystemTrayIcon>(applicationIcon());
    trayIcon_->setObjectName(name);
    trayIcon_->setToolTip(QStringLiteral("Tarnwick"));
    // QSystemTrayIcon does not take ownership of its context menu; menu_ keeps it alive, so the
    // next icon can be given the same one.
    trayIcon_->setContextMenu(menu_.get());
    // A left click opens the same menu where an embedding tray leaves it
    // to us (a StatusNotifierItem host opens the menu itself).
    connect(trayIcon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && menu_ && !menu_->isVisible()) menu_->popup(QCursor::pos());
    });
    trayIcon_->show();
}

// `attempt` is the number of recreations made so far. If maxRecreations were 1, check 0 would
// recreate the icon and schedule check 1, and a failure there would end in the report.
void StatusBarController::scheduleVisibilityCheck(int attempt) {
    visibilityTask_.start(attempt == 0 ? firstCheckDelay : secondCheckDelay, [this, attempt] {
        if (!trayIcon_) return;
        trayIcon_->show();
        qCDebug(Log::app, "Tray icon check (visible: %d, frame: %s)", trayIcon_->isVisible() ? 1 : 0,
                qPrintable(describeFrame(*trayIcon_)));
        if (isOnScreen && isOnScreen(*trayIcon_)) return;
        // No host at all: say so now rather than after the recreation. The
        // icon stays, so a host that starts later still docks it.
        if (isTrayAvailable && !isTrayAvailable()) reportNoTray();
        if (attempt < maxRecreations) {
            // The old icon goes before the new one is built. The assignment in makeTrayIcon alone
            // would construct the new icon first, and both would exist for a moment.
            trayIcon_.reset();
            makeTrayIcon(recoveredAutosaveName);
            qCInfo(Log::app, "Recreated the tray icon after no tray showed it");
            scheduleVisibilityCheck(attempt + 1);
            return;
        }
        qCCritical(Log::app, "No tray shows the tray icon after a retry");
        reportNoTray();
    });
}

void StatusBarController::reportNoTray() {
    // The flag is set before the callback runs, so the early report and the one after the last
    // retry add up to a single call.
    if (std::exchange(noTrayReported_, true)) return;
    if (onNoTray) onNoTray();
}

// Empty when there is no place to point at. That includes an icon whose host reports no geometry,
// although defaultIsOnScreen accepts such an icon as shown.
std::optional<Rect> StatusBarController::trayIconFrame() const {
    if (!trayIcon_ || !trayIcon_->isVisible()) return std::nullopt;
    const QRect frame = trayIcon_->geometry();
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    return ScreenSpace::current().toModel(frame);
}

bool StatusBarController::defaultIsOnScreen(const QSystemTrayIcon& icon) {
    if (!icon.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    const QRect frame = icon.geometry();
    // A StatusNotifierItem host draws the icon itself and reports no place:
    // its having taken the icon is all there is to know.
    if (frame.isNull()) return true;
    // isNull() needs both sides to be zero, so a frame of 24 by 0 gets past it and is turned down
    // here.
    if (frame.width() <= 0 || frame.height() <= 0) return false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Overlap is enough: on a screen 1920 wide, an icon 24 wide at x 1910 still counts.
        if (screen->geometry().intersects(frame)) return true;
    }
    return false;
}

bool StatusBarController::defaultOwnWindowKeepsFocus() {
    // Windows above the floating level never take the keyboard from the
    // window manager (they bypass it), so a managed focused window of ours
    // is one a menu item opened.
    const QWindow* focus = QGuiApplication::focusWindow();
    // Popups are left out because the tray menu is one itself, and it must not count as a window
    // that wants to keep the focus.
    return focus && focus->isVisible() && !focus->flags().testFlag(Qt::BypassWindowManagerHint) &&
           focus->type() != Qt::Popup && focus->type() != Qt::ToolTip;
}

void StatusBarController::refreshTooltip() {
    if (!trayIcon_) return;
    trayIcon_->setToolTip(StatusMenuModel::tooltip(state));
}

void StatusBarController::rebuildMenu() {
    if (!menu_) return;
    // The settings are asked for anew on each rebuild; without a provider the defaults apply.
    items_ = StatusMenuModel::build(state, settings_ ? settings_() : StatusMenuSettings{});
    menu_->clear();
    fillMenu(*menu_, items_);
}

QIcon StatusBarController::iconFor(const StatusMenuItem& item) const {
    if (item.symbolName.isEmpty() || !symbolIcon) return {};
    return symbolIcon(item.symbolName, item.tint);
}

// Calls itself for each submenu, so nesting may go as deep as the model does.
void StatusBarController::fillMenu(QMenu& menu, const std::vector<StatusMenuItem>& items) {
    // Each row keeps the enabled state set here; a QMenu never enables on
    // its own.
    for (const StatusMenuItem& item : items) {
        switch (item.kind) {
            case StatusMenuItem::Kind::separator:
                menu.addSeparator();
                break;
            case StatusMenuItem::Kind::label: {
                QAction* action = menu.addAction(item.title);
                // With no handler and disabled, a label is plain text that cannot be chosen.
                action->setEnabled(false);
                break;
            }
            case StatusMenuItem::Kind::submenu: {
                QMenu* sub = menu.addMenu(iconFor(item), item.title);
                // A submenu is enabled or disabled through the action that stands for it in the
                // parent menu.
                sub->menuAction()->setEnabled(item.enabled);
                fillMenu(*sub, item.children);
                break;
            }
            case StatusMenuItem::Kind::action: {
                // Text after a tab stands right-aligned in the shortcut
                // column without making the row a second live shortcut: the
                // global key grab already answers the combination.
                const QString text = item.shortcutText.isEmpty()
                                         ? item.title
                                         : item.title + QLatin1Char('\t') + item.shortcutText;
                QAction* action = menu.addAction(iconFor(item), text);
                action->setEnabled(item.enabled);
                const QPointer<StatusBarController> self(this);
                // Command and preset are copied into the handler, so a click does not depend on
                // `items`, which the next rebuild replaces.
                connect(action, &QAction::triggered, this,
                        [self, command = item.command, preset = item.preset] {
                            if (self) self->run(command, preset);
                        });
                break;
            }
        }
    }
}

// A command whose callback is unset does nothing. The switch has no default, so a compiler that
// warns about unhandled enum values can point out a newly added command.
void StatusBarController::run(StatusMenuCommand command, const std::optional<CapturePreset>& preset) {
    using C = StatusMenuCommand;
    auto call = [](const std::function<void()>& fn) {
        if (fn) fn();
    };
    switch (command) {
        case C::none: return;
        case C::showActions: return call(onShowActions);
        case C::snip: return call(onSnip);
        case C::livePin: return call(onLivePin);
        case C::delayedSnip: return call(onDelayedSnip);
        case C::scrollingSnip: return call(onScrollingSnip);
        case C::repeatSnip: return call(onRepeatSnip);
        case C::pinClipboard: return call(onPinClipboard);
        case C::pinFile: return call(onPinFile);
        case C::runCapturePreset:
            // This row needs its preset as well as the callback; without either it is ignored.
            if (onRunCapturePreset && preset) onRunCapturePreset(*preset);
            return;
        case C::saveLastSnipAsPreset: return call(onSaveLastSnipAsPreset);
        case C::ocrRegion: return call(onOCRRegion);
        case C::toggleScreenDraw: return call(onToggleScreenDraw);
        case C::toggleNotes: return call(onToggleNotes);
        case C::toggleCalendar: return call(onToggleCalendar);
        case C::openTranslator: return call(onOpenTranslator);
        case C::closeFocused: return call(onCloseFocused);
        case C::toggleAnnotation: return call(onToggleAnnotation);
        case C::closeAll: return call(onCloseAll);
        case C::comparePins: return call(onComparePins);
        case C::watchVideo: return call(onWatchVideo);
        case C::toggleMediaVisibility: return call(onToggleMediaVisibility);
        case C::closeMedia: return call(onCloseMedia);
        case C::gatherPins: return call(onGatherPins);
        case C::makePinsInteractive: return call(onMakePinsInteractive);
        case C::placeWindow: return call(onPlaceWindow);
        case C::permissions: return call(onPermissions);
        case C::settings: return call(onSettings);
        case C::checkForUpdates: return call(onCheckForUpdates);
        case C::onboarding: return call(onOnboarding);
        case C::quit: return call(onQuit);
    }
}

void StatusBarController::menuWillOpen() {
    // Cleared first, so a program recorded at an earlier opening is not kept when nothing, or our
    // own process, is in front now.
    previousMenuApplication_.reset();
    std::optional<RunningApplication> front = windowSystem_.frontmostApplication();
    if (front && front->pid != windowSystem_.ownProcessId()) previousMenuApplication_ = std::move(front);
}

void StatusBarController::menuDidClose() {
    // Taking the record out leaves it empty, so another hide without a new opening returns no
    // focus.
    std::optional<RunningApplication> previous = std::exchange(previousMenuApplication_, std::nullopt);
    if (!previous || windowSystem_.isTerminated(*previous)) return;
    // The task holds what it needs, not the controller.
    IWindowSystem& windowSystem = windowSystem_;
    // The focus check runs after the delay, not now, so a window the chosen row has opened by then
    // keeps the keyboard. The window system is held by reference and must outlive the scheduled
    // task.
    scheduler_.schedule(focusReturnDelay,
                        [&windowSystem, app = std::move(*previous), keepsFocus = ownWindowKeepsFocus] {
                            if (keepsFocus && keepsFocus()) return;
                            windowSystem.activate(app);
                        });
}

}  // namespace tolva
