#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>

#include "calendar/mini_calendar_view.h"
#include "common/i_mini_calendar_controller.h"
#include "platform/linux/memory_return.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "support/focus_return.h"

class QKeyEvent;
class QVariantAnimation;
class QWidget;

namespace tolva {

class FocusRestorer;
class IScheduler;
class IWindowSystem;
class MiniCalendarModel;
class SettingsStore;

// The mini calendar: a small borderless panel that drops in at the top
// right of the display under the pointer, pages with the arrow keys and goes
// away on Escape, its close button, the calendar action, or as soon as
// another window takes the keyboard focus.
class MiniCalendarController final : public QObject, public IMiniCalendarController {
public:
    static constexpr int kInset = 16;
    // A panel hidden this long goes, widgets and window; the next opening
    // builds it again (the page shown is the model's, which stays, and the
    // date field gets back what was typed in it). A window another program
    // destroyed goes the same way at once.
    static constexpr double kReleaseHiddenSeconds = MemoryReturn::kHiddenPanelSeconds;

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        FocusRestorer& focus;
        IWindowSystem& windowSystem;
        // The pointer in Qt's screen coordinates.
        std::function<QPoint()> pointer;
    };

    explicit MiniCalendarController(Services services);
    ~MiniCalendarController() override;

    void show() override;
    void hide(bool restoreFocus) override;
    bool isPanelVisible() const override;

    QWidget* panel() const;
    MiniCalendarModel& model() { return *model_; }
    MiniCalendarView* view() const { return view_; }

    // 16 px inside the top-right corner of the visible area under the
    // pointer (the primary display's when none is under it).
    static QPoint placement(QPoint pointer, QSize panelSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePanel();
    void releasePanel();
    void dropPanel();
    void panelDestroyed();
    bool handleKey(QKeyEvent* event);
    void logPage() const;

    Services s_;
    std::unique_ptr<MiniCalendarModel> model_;
    std::unique_ptr<QWidget> panel_;
    MiniCalendarView* view_ = nullptr;
    QVariantAnimation* fadeIn_ = nullptr;
    FocusReturn focusReturn_{s_.focus};
    bool hiding_ = false;
    ScheduledTask release_{s_.scheduler};
    // What the date field held when the panel went.
    std::optional<MiniCalendarView::TypedDate> typed_;
    X11WindowDestroyWatch destroyWatch_;
    ScheduledTask goneTask_{s_.scheduler};
};

}  // namespace tolva
