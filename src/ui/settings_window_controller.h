#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "common/i_settings_window_controller.h"
#include "platform/linux/memory_return.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "support/focus_return.h"
#include "ui/settings_section.h"
#include "ui/settings_view.h"
#include "ui/settings_window_services.h"
#include "ui/shortcut_recording_coordinator.h"

namespace tolva {

class PermissionRefreshObserver;

// The settings window and its lifetime: built on the first show() and kept
// (closing only hides it; see `releaseWhileHidden`), brought forward on every
// later request. While it
// is shown it keeps the grants current; losing the focus or closing ends a
// shortcut recording; closing gives the focus back to the program that was
// in front when it opened.
class SettingsWindowController final : public QObject, public ISettingsWindowController {
    Q_OBJECT
public:
    static const QString frameName;
    // A window hidden this long goes (see `releaseWhileHidden`).
    static constexpr double kReleaseHiddenSeconds = MemoryReturn::kHiddenPanelSeconds;

    explicit SettingsWindowController(SettingsWindowServices services, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    void show() override;
    bool isWindowVisible() const override;

    // Null before the first show().
    QMainWindow* window() const { return window_; }
    SettingsView* view() const { return view_; }
    ShortcutRecordingCoordinator& recorderCoordinator() { return coordinator_; }
    const std::optional<RunningApplication>& previousApplication() const { return focusReturn_.app(); }

    // From now on a window hidden for `kReleaseHiddenSeconds` goes, widgets
    // and window; the next show() builds it again showing what it showed
    // (section, chosen card, scroll), at its saved frame. So does, at once,
    // a window whose native window another program destroyed. `scheduler`
    // must outlive this controller.
    void releaseWhileHidden(IScheduler& scheduler);

    // The window's notices.
    void windowDidResignKey();
    void windowWillClose();

private:
    class Window;
    void build();
    void saveFrameIfMoved();
    void windowHidden();
    void releaseWindow();
    // Deletes the window, keeping what it showed for the next one.
    void dropWindow();
    void windowDestroyed();

    SettingsWindowServices services_;
    ShortcutRecordingCoordinator coordinator_;
    std::unique_ptr<PermissionRefreshObserver> permissionRefresh_;
    QPointer<QMainWindow> window_;
    SettingsView* view_ = nullptr;
    FocusReturn focusReturn_{services_.focus};
    // Where the window stood when it was last shown; only a user's move or
    // resize from there is saved.
    std::optional<QRect> shownGeometry_;
    // What a window let go showed, for the next one.
    std::optional<SettingsView::Kept> kept_;
    std::unique_ptr<ScheduledTask> release_;
    std::unique_ptr<ScheduledTask> gone_;
    // Qt does not notice a native window destroyed behind its back: it
    // would go on raising a window that no longer exists.
    X11WindowDestroyWatch destroyWatch_;
};

}  // namespace tolva
