#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QRect>

#include "common/i_launcher_controller.h"
#include "platform/linux/memory_return.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "support/focus_restorer.h"
#include "support/focus_return.h"

class QVariantAnimation;

namespace tolva {

class CommandPaletteModel;
class CommandPalettePanel;
class FocusRestorer;
class IScheduler;
class IWindowSystem;
class SettingsStore;

// The command palette: every action as a tile with its live state and
// shortcut, opened near the top of the display under the pointer. It
// remembers the program in front when it opens and gives the focus back when
// the user dismisses it, or before a chosen action runs (the action then
// waits until that program is in front again, at most 40 checks 0.025 s
// apart). Losing the focus closes it and leaves the focus where it went.
// Over our overlays (the drawing, a placement) it stands above them, and
// dismissed there it gives the keyboard back to the overlay that had it.
class LauncherController final : public QObject, public ILauncherController {
    Q_OBJECT
public:
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 560;
    static constexpr int kTopGap = 56;
    static constexpr double kFocusCheckInterval = 0.025;
    static constexpr int kFocusChecks = 40;
    // A panel hidden this long goes, widgets and window; the next opening
    // builds it again from the model, which stays.
    static constexpr double kReleaseHiddenSeconds = MemoryReturn::kHiddenPanelSeconds;

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        FocusRestorer& focus;
        IWindowSystem& windowSystem;
        // The pointer in Qt's screen coordinates.
        std::function<QPoint()> pointer;
    };

    explicit LauncherController(Services services);
    ~LauncherController() override;

    void show() override;
    void toggle() override;
    void hide() override;
    void dismissForAction() override;
    void dismissAndRestoreFocus(std::function<void()> then) override;
    void refreshIfVisible() override;
    bool isPanelVisible() const override;

    // Rebuilds every tile and both shortcut hints from the live state and the
    // settings of this moment.
    void refresh();

    CommandPaletteModel& model() { return *model_; }
    CommandPalettePanel* panel() const { return panel_.get(); }
    bool escapeMonitorInstalled() const { return escapeMonitor_; }

    // The panel's frame in a display's available area: at most 620 × 560,
    // 16 px clear of each side and 80 px of the height, centred, its top
    // 56 px below the area's top.
    static QRect frameIn(const QRect& available);
    // The same on the display under the pointer (the primary one when none
    // is; 1280 × 800 at the origin without displays).
    static QRect frameFor(QPoint pointer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel(bool aboveOverlays);
    // `toOverlay`: the keyboard goes back to the overlay the palette opened over.
    void closePanel(bool toOverlay = false);
    void releasePanel();
    // Another program destroyed the panel's window: it goes, and the next
    // showing builds it again.
    void panelDestroyed();
    void installEscapeMonitor();
    void removeEscapeMonitor();
    bool isFrontmost(const RunningApplication& app);
    void checkFront(RunningApplication app, int attemptsLeft, std::function<void()> then);

    Services s_;
    std::unique_ptr<CommandPaletteModel> model_;
    std::unique_ptr<CommandPalettePanel> panel_;
    QVariantAnimation* fadeIn_ = nullptr;
    FocusReturn focusReturn_{s_.focus};
    bool escapeMonitor_ = false;
    bool closing_ = false;
    // The overlay of ours that held the keyboard when the palette opened
    // over it.
    FocusHolder overlayHolder_;
    ScheduledTask release_{s_.scheduler};
    ScheduledTask goneTask_{s_.scheduler};
    X11WindowDestroyWatch destroyWatch_;
};

}  // namespace tolva
