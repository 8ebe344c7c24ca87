#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/status_menu_model.h"
#include "core/rect.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"

class QMenu;
class QSystemTrayIcon;

namespace tolva {

class IWindowSystem;

// The program's tray icon: its tooltip, and its menu rebuilt from the live
// state at every opening. After installing the icon it checks once that a
// tray really shows it, and recreates it once when none does; without a tray
// it says so once (`onNoTray`). When the menu
// closes, the program that was in front when it opened gets the keyboard
// back a moment later, unless one of our windows has taken it meanwhile.
// Main thread only.
class StatusBarController final : public QObject {
    Q_OBJECT
public:
    static inline const QString autosaveName = QStringLiteral("Tarnwick.MenuBarItem.v2");
    static inline const QString recoveredAutosaveName = QStringLiteral("Tarnwick.MenuBarItem.v2.recovered");
    static constexpr double firstCheckDelay = 2.5;
    static constexpr double secondCheckDelay = 1.5;
    static constexpr int maxRecreations = 1;
    static constexpr double focusReturnDelay = 0.12;
    static constexpr int menuSymbolSize = 13;

    // `settings` is read at every opening of the menu.
    StatusBarController(std::function<StatusMenuSettings()> settings, IScheduler& scheduler,
                        IWindowSystem& windowSystem, QObject* parent = nullptr);
    ~StatusBarController() override;

    // Creates the tray icon and schedules the visibility check; once per run.
    void install();
    // Sets the icon's tooltip from the pin and screen-drawing state.
    void refreshTooltip();

    // What the menu shows; assigning costs nothing until the tooltip is
    // refreshed or the menu next opens.
    StatusMenuState state;

    // The commands of the menu, set once by the composition root. An unset
    // callback makes its item do nothing.
    std::function<void()> onShowActions;
    std::function<void()> onToggleScreenDraw;
    std::function<void()> onToggleNotes;
    std::function<void()> onToggleCalendar;
    std::function<void()> onOpenTranslator;
    std::function<void()> onSnip;
    std::function<void()> onLivePin;
    std::function<void()> onDelayedSnip;
    std::function<void()> onScrollingSnip;
    std::function<void()> onRepeatSnip;
    std::function<void()> onPinClipboard;
    std::function<void()> onPinFile;
    std::function<void()> onSaveLastSnipAsPreset;
    std::function<void()> onComparePins;
    std::function<void(const CapturePreset&)> onRunCapturePreset;
    std::function<void()> onOCRRegion;
    std::function<void()> onCloseFocused;
    std::function<void()> onCloseAll;
    std::function<void()> onToggleAnnotation;
    std::function<void()> onGatherPins;
    std::function<void()> onPlaceWindow;
    std::function<void()> onWatchVideo;
    std::function<void()> onToggleMediaVisibility;
    std::function<void()> onCloseMedia;
    std::function<void()> onMakePinsInteractive;
    std::function<void()> onPermissions;
    std::function<void()> onSettings;
    std::function<void()> onOnboarding;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onQuit;

    // The symbol icon of a menu row in its tint (none: untinted); a null
    // icon leaves the row without image. Set by the composition root.
    std::function<QIcon(const QString& symbolName, const std::optional<QColor>& tint)> symbolIcon;
    // Whether the tray shows the icon. The default trusts the tray host:
    // a tray must exist, and where the host reports the icon's place (an
    // embedding tray), that place must lie on a screen; a host that reports
    // no place (a StatusNotifierItem host) counts as showing it.
    std::function<bool(const QSystemTrayIcon&)> isOnScreen;
    // Whether a tray host is there at all. Defaults to Qt's answer.
    std::function<bool()> isTrayAvailable;
    // Runs once per run when no tray shows the icon: no tray host at the
    // first check, or the icon still not shown after its recreation. The
    // program is then reachable only by its shortcuts and by starting it
    // again.
    std::function<void()> onNoTray;

    // Whether one of our windows holds the keyboard at a level that keeps it
    // when the menu closes (a visible, managed, focused window of ours).
    std::function<bool()> ownWindowKeepsFocus;
    // The tray icon; null before install().
    QSystemTrayIcon* trayIcon() const { return trayIcon_.get(); }
    // The menu attached to the tray icon; null before install().
    QMenu* menu() const { return menu_.get(); }
    // The rows of the menu as last built.
    const std::vector<StatusMenuItem>& menuItems() const { return items_; }

    // Where the docked icon sits, in model space; none before it docks or
    // where the host reports no place (a StatusNotifierItem host).
    std::optional<Rect> trayIconFrame() const;

    // Rebuilds the menu from the current state and settings.
    void rebuildMenu();
    // Runs the callback of one command.
    void run(StatusMenuCommand command, const std::optional<CapturePreset>& preset = std::nullopt);
    // The menu's opening and closing (connected to the QMenu's signals).
    void menuWillOpen();
    void menuDidClose();

    static bool defaultIsOnScreen(const QSystemTrayIcon& icon);
    static bool defaultOwnWindowKeepsFocus();

private:
    void makeTrayIcon(const QString& name);
    void scheduleVisibilityCheck(int attempt);
    void reportNoTray();
    void fillMenu(QMenu& menu, const std::vector<StatusMenuItem>& items);
    QIcon iconFor(const StatusMenuItem& item) const;

    std::function<StatusMenuSettings()> settings_;
    IScheduler& scheduler_;
    IWindowSystem& windowSystem_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    ScheduledTask visibilityTask_;
    std::vector<StatusMenuItem> items_;
    std::optional<RunningApplication> previousMenuApplication_;
    bool noTrayReported_ = false;
};

}  // namespace tolva
