#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "common/display_snapshot.h"
#include "common/i_screen_draw_controller.h"
#include "core/rect.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "screendraw/screen_draw_canvas_view.h"
#include "screendraw/screen_draw_toolbar_view.h"
#include "screendraw/screen_drawing_store.h"
#include "support/focus_return.h"

namespace tolva {

class Dialogs;
class FocusRestorer;
class HUD;
class IDisplayList;
class IGlobalInputMonitor;
class IScheduler;
class IScreenCaptureService;
class IWindowList;
class IWindowSystem;
class PermissionsService;
class SettingsStore;

// Screen-drawing mode: while it is on, one borderless overlay covers the
// union of all displays above every other window and hosts the canvas, and a
// floating toolbar sits above it. The controller answers the toolbar and the
// drawing keys, switches click-through, captures the displays for the colour
// tools and the screenshot, keeps the stored drawing in step with the canvas,
// and writes the pen choices back to the settings.
//
// Translucent windows need a compositing manager. Without one the overlay
// shows a frozen capture of each display under the ink while drawing (said
// once in the log); with one the ink floats over the live windows. In
// click-through without a compositor the overlay is cut to the ink (X Shape),
// so the live desktop shows everywhere else; where the server cannot shape
// windows the frozen capture stays.
//
// A click that passes through in click-through also gives the window under
// it the focus, as it would without the overlay (some compositing window
// managers leave the focus where it was).
class ScreenDrawController final : public QObject, public IScreenDrawController {
    Q_OBJECT
public:
    struct Services {
        SettingsStore& settings;
        PermissionsService& permissions;
        Dialogs& dialogs;
        IScreenCaptureService& capture;
        const IDisplayList& displays;
        IWindowSystem& windowSystem;
        FocusRestorer& focus;
        IScheduler& scheduler;
        HUD& hud;
        // Where the drawing is stored.
        QString storePath;
        // Clicks anywhere on the desktop and the windows under them, to hand
        // the focus on in click-through. Either may be null: no hand-over.
        IGlobalInputMonitor* input = nullptr;
        IWindowList* windows = nullptr;
    };

    static constexpr int kToolbarMinimumWidth = 560;
    static constexpr int kToolbarTopGap = 12;

    explicit ScreenDrawController(Services services);
    ~ScreenDrawController() override;

    void start() override;
    void stop() override;
    void setClickThrough(bool on) override;
    bool isActive() const override { return overlay_ != nullptr; }
    bool isClickThrough() const override { return clickThrough_; }
    void flushDrawing() override;
    void applyPreferences() override;

    void saveScreenshot();
    void perform(const ScreenDrawToolbarView::Action& action);

    ScreenDrawingStore& store() { return store_; }
    bool isSavingScreenshot() const { return savingScreenshot_; }
    // True while the overlay is cut to the ink (click-through without a
    // compositor).
    bool isCutToInk() const { return cutToInk_; }
    // While drawing: the overlay window, its canvas, the toolbar window and
    // view.
    QWidget* overlay() const { return overlay_; }
    ScreenDrawCanvasView* canvas() const { return canvas_; }
    QWidget* toolbarPanel() const { return toolbarPanel_; }
    ScreenDrawToolbarView* toolbar() const { return toolbar_; }
    // The folder drawing screenshots go to.
    QString screenshotFolder() const;
    // The toolbar's frame in model space for a toolbar of `width` on a
    // display's visible frame.
    static Rect toolbarFrame(const Rect& visibleFrame, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Rect> unionFrame() const;
    void buildToolbar();
    void refreshToolbar();
    void canvasChanged();
    void pickedColor(const AnnotationColor& color);
    void ensureInspectionReference(bool force);
    void showBackdrop();
    void revealOverlay();
    void cutOverlayToInk();
    void returnFromCutOverlay();
    void focusWindowUnderPointer();
    bool ownsKeyboard() const;
    void restorePreviousApplication();
    void alert(const QString& message, const QString& text);
    void clearInk();
    bool handleKey(QKeyEvent* event);
    // Another program destroyed the overlay's window: the drawing stops as
    // if asked to, its ink kept.
    void overlayDestroyed();

    Services s_;
    ScreenDrawingStore store_;
    bool savingScreenshot_ = false;
    QPointer<QWidget> overlay_;
    QPointer<ScreenDrawCanvasView> canvas_;
    QPointer<QWidget> toolbarPanel_;
    QPointer<ScreenDrawToolbarView> toolbar_;
    FocusReturn focusReturn_{s_.focus};
    bool clickThrough_ = false;
    // Without a compositor on a server that shapes windows: click-through
    // cuts the overlay to the ink instead of showing the frozen displays.
    bool canCutToInk_ = false;
    bool cutToInk_ = false;
    bool keyMonitorInstalled_ = false;
    // Each request of a capture takes a new number; an answer for an older
    // one (or after stop) is dropped.
    std::uint64_t inspectionGeneration_ = 0;
    std::uint64_t backdropGeneration_ = 0;
    ScheduledTask goneTask_{s_.scheduler};
    X11WindowDestroyWatch destroyWatch_;
};

}  // namespace tolva
