#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "common/i_radial_menu_controller.h"
#include "core/point.h"
#include "core/rect.h"
#include "platform/global_input_monitor.h"
#include "platform/scheduler.h"
#include "radial/radial_item.h"

namespace tolva {

class IDefaultsStore;
class IDisplayList;
class IKeyboardState;
class IScreenCaptureService;
class IWindowSystem;
class RadialMenuPanel;
class RadialMenuView;

// Opens the action wheel when Ctrl and Alt have been held together, without
// Shift or Super, for 0.45 s, follows the pointer's direction and hands the
// highlighted action to the owner when Ctrl or Alt is let go. A click, a key
// press or a scroll closes the wheel without running anything. Input is
// watched, never taken: every event still reaches the program it was meant
// for. Lives on the GUI thread.
class RadialMenuController final : public QObject, public IRadialMenuController {
    Q_OBJECT
public:
    static constexpr double kShowDelay = 0.45;
    static constexpr double kInitialRadius = 230;
    static constexpr double kFadeDuration = 0.12;
    static constexpr int kFadeSteps = 6;
    // While a wheel is up the pointer is also read this often: a pointer
    // warped by a program (or a remote desktop) reports no motion.
    static constexpr double kPointerPollInterval = 1.0 / 60;

    struct Services {
        IGlobalInputMonitor& input;
        // The modifiers as the display server holds them at the end of the
        // wait.
        IKeyboardState& keyboard;
        IScheduler& scheduler;
        // Holds the user's switch for the wheel.
        const IDefaultsStore& defaults;
        const IDisplayList& displays;
        IWindowSystem& windowSystem;
        // The pointer in screen space.
        std::function<Point()> pointer;
        // Where windows cannot be see-through, the screen is captured first
        // and shown under the wheel; none leaves it dark.
        std::function<IScreenCaptureService*()> capture;
        // True while a screen reader runs: the wheel, drawn for the eye and
        // steered by the pointer, then stays closed. Must answer at once.
        std::function<bool()> screenReaderRunning = {};
    };

    explicit RadialMenuController(Services services);
    ~RadialMenuController() override;

    void start() override;
    void stop() override;
    void cancelAll() override;

    bool isStarted() const { return started_; }
    bool isPending() const { return pendingTask_.isPending(); }
    bool isShown() const { return panel_ != nullptr; }
    // Shown and on screen (not waiting for the screen's capture).
    bool isVisible() const;
    RadialMenuPanel* panel() const { return panel_; }
    RadialMenuView* wheelView() const { return wheelView_; }
    const std::vector<RadialItem>& items() const { return items_; }
    std::optional<int> highlighted() const { return highlighted_; }
    Point center() const { return center_; }
    Rect screenFrame() const { return screenFrame_; }
    double radius() const { return radius_; }

private:
    void route(const IGlobalInputMonitor::Event& event);
    void applyModifiers(ModifierSet modifiers);
    bool mayShow() const;
    void scheduleShow();
    void pendingTaskFired();
    void showAt(Point point);
    void present();
    void updateHighlight();
    void finish();
    void closeWheel();
    void fadeStep(int step);
    void pollPointer();

    Services s_;
    ScheduledTask pendingTask_;
    ScheduledTask fadeTask_;
    ScheduledTask pollTask_;
    Point lastPointer_;
    RadialMenuPanel* panel_ = nullptr;
    RadialMenuView* wheelView_ = nullptr;
    std::vector<RadialItem> items_;
    std::optional<int> highlighted_;
    Point center_;
    Rect screenFrame_;
    double radius_ = kInitialRadius;
    bool started_ = false;
    bool waitingForBackground_ = false;
    bool warnedUnavailable_ = false;
    // Each wheel's number, so a late capture never reaches a newer wheel.
    int generation_ = 0;
};

}  // namespace tolva
