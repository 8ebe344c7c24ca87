/*
 * Runs the screen drawing session: it builds an overlay window holding the canvas and a separate
 * toolbar panel, and takes both down again. Toolbar actions and filtered keys become calls on the
 * canvas; the canvas answers through onChange, which passes the document to the store and
 * refreshes the toolbar. Pen preferences live in the settings, while the tool and undo history
 * live in the canvas, so a toolbar refresh reads from both. Captures arrive later through
 * callbacks, and generation counters drop those for the backdrop and the colour tools that have
 * been overtaken. Without a compositor the overlay is opaque, so it shows frozen displays or, in
 * click-through, is cut down to the ink.
 */
#include "screendraw/screen_draw_controller.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QWindow>

#include "common/i_screen_capture_service.h"
#include "common/image_exporter.h"
#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/hotkey_action.h"
#include "core/key_combo.h"
#include "platform/display_list.h"
#include "platform/global_input_monitor.h"
#include "platform/listed_window.h"
#include "platform/scheduler.h"
#include "platform/window_list.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_hints.h"
#include "platform/x11/x11_window_shape.h"
#include "screendraw/screen_draw_canvas_view.h"
#include "screendraw/screen_drawing_exporter.h"
#include "support/activate_when_exposed.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/permissions_service.h"
#include "support/rounded_window.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

// Passed with every toast shown here, so that they all fade alike.
constexpr double kFade = 0.18;

// Shared by the overlay and the toolbar panel. Bypassing the window manager means that nobody else
// stacks or focuses these windows, which is why the code below raises them and takes the keyboard
// explicitly.
Qt::WindowFlags overlayFlags() {
    return Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
           Qt::NoDropShadowWindowHint;
}

QString shortcutText(const AppSettings& settings, HotkeyAction action) {
    const std::optional<KeyCombo> combo = settings.combo(action);
    return combo ? combo->nativeText() : QStringLiteral("Not set");
}

// Joins the description and the reason with one space; a missing or empty reason adds nothing, so
// no trailing space is left.
QString describe(const CaptureError& error) {
    QString text = error.errorDescription();
    if (const std::optional<QString> reason = error.failureReason(); reason && !reason->isEmpty())
        text += QLatin1Char(' ') + *reason;
    return text;
}

// Without a compositing manager the overlay cannot be translucent; said once
// per run.
void logFrozenBackdropOnce() {
    // A function static, so the message stays said across sessions and across controllers in the
    // same process.
    static bool logged = false;
    if (logged) return;
    logged = true;
    qCInfo(Log::app,
           "No compositing manager: screen drawing shows a frozen capture of each display under the ink");
}

}  // namespace

ScreenDrawController::ScreenDrawController(Services services)
    : s_(services), store_(services.storePath, services.scheduler) {
    // The store can report a failed save outside a drawing session too, so this uses only the
    // toast and neither canvas nor toolbar.
    store_.onSaveFailed = [this](const ScreenDrawingSaveError& error) {
        s_.hud.show(QStringLiteral("Could not save the screen drawing: ") + error.message(), 4, kFade);
    };
    // The overlay and the canvas get their size and display list once, in start(). A changed
    // arrangement therefore ends the session instead of being followed; the next start() measures
    // afresh.
    connect(&s_.displays, &IDisplayList::changed, this, [this] {
        if (!isActive()) return;
        qCDebug(Log::app, "The displays changed: screen drawing stops");
        stop();
    });
}

// Deletes the windows directly, where stop() defers it. After a stop() both pointers are null and
// the deletes do nothing. The canvas is a child of the overlay and goes with it.
ScreenDrawController::~ScreenDrawController() {
    if (keyMonitorInstalled_) qApp->removeEventFilter(this);
    if (s_.input) s_.input->stop();
    delete toolbarPanel_;
    delete overlay_;
}

// The smallest rectangle around all displays, in model space. Displays of 1920x1080 at (0, 0) and
// 1280x1024 at (1920, 0) give 3200x1080. There is no value without displays or when the union has
// no area, and start() then does nothing.
std::optional<Rect> ScreenDrawController::unionFrame() const {
    const std::vector<DisplayGeometry> displays = s_.displays.displays();
    if (displays.empty()) return std::nullopt;
    Rect u = displays.front().frame;
    for (const DisplayGeometry& d : displays) u = u.united(d.frame);
    if (!(u.width() > 0 && u.height() > 0)) return std::nullopt;
    return u;
}

// Centres the toolbar under the top edge of the visible frame; y grows upwards in model space, so
// the top is maxY. A visible width of 1280 limits the toolbar to 1256: a wanted 600 starts at x =
// 340, a wanted 1400 becomes 1256 and starts at x = 12.
Rect ScreenDrawController::toolbarFrame(const Rect& visibleFrame, int width) {
    const double w = std::min(double(width), visibleFrame.width() - 24);
    return Rect(visibleFrame.midX() - w / 2,
                visibleFrame.maxY() - ScreenDrawToolbarView::kHeight - kToolbarTopGap, w,
                ScreenDrawToolbarView::kHeight);
}

// --- Start and stop ---------------------------------------------------------

void ScreenDrawController::start() {
    if (isActive()) return;
    const std::optional<Rect> frame = unionFrame();
    if (!frame) return;
    clickThrough_ = false;
    cutToInk_ = false;
    // Must come before our windows are shown and take the keyboard, or the application to return
    // to would no longer be the one in front.
    focusReturn_.remember();
    // The filter sits on the application, so it sees key events for all our windows; eventFilter()
    // narrows them down. The flag keeps installing and removing paired.
    if (!keyMonitorInstalled_) {
        qApp->installEventFilter(this);
        keyMonitorInstalled_ = true;
    }

    const bool translucent = s_.windowSystem.compositorRunning();
    // Cutting the window to the ink is the substitute for translucency in click-through, so it is
    // wanted only without a compositor and possible only where the X server can shape windows.
    canCutToInk_ = !translucent && X11WindowShape::available();
    auto* overlay = new QWidget(nullptr, overlayFlags());
    // The controller decides when the overlay is deleted; a close must not leave overlay_ and
    // canvas_ pointing at freed widgets.
    overlay->setAttribute(Qt::WA_DeleteOnClose, false);
    overlay->setAttribute(Qt::WA_ShowWithoutActivating);
    if (translucent) overlay->setAttribute(Qt::WA_TranslucentBackground);
    overlay->setObjectName(QStringLiteral("screenDrawOverlay"));
    overlay->setAccessibleName(QStringLiteral("Screen drawing"));
    overlay->setWindowTitle(QStringLiteral("Screen drawing"));
    const ScreenSpace space = s_.displays.screenSpace();
    // The frame is in model space, while widgets are placed in Qt's coordinates, so it is
    // converted first.
    overlay->setGeometry(space.toQtAligned(*frame));

    auto* canvas = new ScreenDrawCanvasView(s_.scheduler, &s_.hud, overlay);
    canvas->setGeometry(0, 0, int(std::lround(frame->width())), int(std::lround(frame->height())));
    canvas->setScreenFrame(*frame, s_.displays.displays());
    canvas->commitTextEditing();
    canvas->commitLiveStroke();
    // Loaded before onChange is set below, so bringing in the stored drawing does not go through
    // canvasChanged() and back into the store. Undo cannot reach behind this point.
    canvas->resetHistory(store_.document());
    const ScreenDrawPreferences& prefs = s_.settings.settings().screenDraw;
    canvas->setPenColor(prefs.resolvedColor());
    // The canvas leaves the limits of the pen width to its owner, so every width handed to it from
    // here is clamped to 1…24.
    canvas->setPenWidth(std::clamp(prefs.penWidthOption(), 1.0, 24.0));
    canvas->setTextFontSize(prefs.textSizeOption());
    // The callbacks hold a guarded pointer: one that fires after the controller is gone does
    // nothing.
    QPointer<ScreenDrawController> self(this);
    canvas->onChange = [self] {
        if (self) self->canvasChanged();
    };
    canvas->onPickColor = [self](const AnnotationColor& c) {
        if (self) self->pickedColor(c);
    };
    canvas->onExit = [self] {
        if (self) self->stop();
    };
    overlay_ = overlay;
    canvas_ = canvas;
    // Makes the native window now, long before it is shown; windowHandle() is null until then, and
    // both the destroy watch and the compositor hint need it.
    overlay->createWinId();
    // Dealt with after the toolkit's event handling, never inside it.
    destroyWatch_.watch(overlay->windowHandle(),
                        [this] { goneTask_.start(0, [this] { overlayDestroyed(); }); });
    // A compositor that hands a full-screen window the screen directly would
    // show the translucent overlay black.
    if (translucent) X11WindowHints::keepComposited(overlay->windowHandle());
    // The toolbar first: it is shown by the time the displays are captured
    // under it, and so left out of them.
    buildToolbar();
    // buildToolbar() leaves the buttons without a state. This needs canvas_ to be set already,
    // because the tool and the undo, redo and clear states are read from it.
    refreshToolbar();
    // A translucent overlay can appear at once. An opaque one stays hidden until showBackdrop()
    // has an answer from the capture.
    if (translucent) {
        revealOverlay();
    } else {
        logFrozenBackdropOnce();
        showBackdrop();
    }
    qCInfo(Log::app, "Screen drawing started: %ldx%ld", long(std::lround(frame->width())),
           long(std::lround(frame->height())));
    if (onChange) onChange();
}

void ScreenDrawController::revealOverlay() {
    if (!overlay_) return;
    // It stands outside the window manager, which hands it no keyboard (i3
    // keeps it with the window last clicked): it takes the keys itself, once
    // it is on the screen.
    QWindow* handle = overlay_->windowHandle();
    // Focus can be given only to a window that is really on the screen. Coming back from
    // click-through it usually is, and takes the keys directly below; on the first showing the
    // callback does it after exposure, and it is registered before show() so that the exposure is
    // not missed.
    const bool onScreen = overlay_->isVisible() && handle && handle->isExposed();
    if (!onScreen)
        whenExposed(overlay_, this, [this](QWindow* shown) {
            // Exposure may come late: by then the session may have ended, click-through may be on,
            // or a new session may own another window. In each case the keyboard is left alone.
            if (isActive() && !clickThrough_ && overlay_ && overlay_->windowHandle() == shown)
                s_.windowSystem.focusOwnOverlay(shown);
        });
    overlay_->show();
    overlay_->raise();
    if (onScreen) s_.windowSystem.focusOwnOverlay(handle);
    if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
    // The toolbar stays above the overlay.
    if (toolbarPanel_) toolbarPanel_->raise();
    qCDebug(Log::app, "Screen drawing overlay shown");
}

// The overlay waits for the frozen displays so that it never flashes black
// over the screen; a failed capture shows it without them. The frozen
// displays keep our pins and panels, which the overlay stands above as it
// does above every window, and leave out the toolbar and toasts.
void ScreenDrawController::showBackdrop() {
    // Numbers this request. stop() and click-through raise the counter as well: if this capture is
    // number 3 and the session stops, the counter is 4 and the late result is dropped, so it
    // cannot reveal an overlay that is no longer wanted.
    const std::uint64_t generation = ++backdropGeneration_;
    QPointer<ScreenDrawController> self(this);
    s_.capture.captureDisplaysUnderOverlays(
        this, [self, generation](CaptureResult<std::vector<DisplaySnapshot>> result) {
            if (!self || generation != self->backdropGeneration_ || !self->canvas_) return;
            if (result)
                self->canvas_->setBackdrop(result.value());
            else
                qCWarning(Log::app, "Could not capture the displays under the drawing: %s",
                          qUtf8Printable(describe(result.error())));
            self->revealOverlay();
        });
}

void ScreenDrawController::stop() {
    if (!isActive()) return;
    // Unfinished text and strokes are committed while the canvas and its onChange still work: each
    // commit that changes the drawing reaches the store through canvasChanged(), and the flush
    // below then writes it out.
    if (canvas_) {
        canvas_->commitTextEditing();
        canvas_->commitLiveStroke();
    }
    // Captures still under way for the colour tools and the backdrop now belong to a past session.
    // A screenshot being saved is not cancelled; it carries its own copy of the drawing.
    ++inspectionGeneration_;
    ++backdropGeneration_;
    // Takes away a toast such as the one for preparing the colour tools, since the capture that
    // would have hidden it is now ignored.
    s_.hud.hide();
    store_.flush();
    if (keyMonitorInstalled_) {
        qApp->removeEventFilter(this);
        keyMonitorInstalled_ = false;
    }
    // Asked before the windows are hidden and the pointers cleared, because the answer compares
    // the focus window with theirs.
    const bool hadKeyboard = ownsKeyboard();
    if (toolbarPanel_) {
        toolbarPanel_->hide();
        // Deferred, because stop() may be running inside a callback of this very toolbar (its
        // finish action) or of the canvas (onExit); deleting them here would destroy an object
        // whose code is still on the stack.
        toolbarPanel_->deleteLater();
    }
    toolbarPanel_ = nullptr;
    toolbar_ = nullptr;
    if (overlay_) {
        overlay_->hide();
        overlay_->deleteLater();
    }
    overlay_ = nullptr;
    canvas_ = nullptr;
    clickThrough_ = false;
    cutToInk_ = false;
    if (s_.input) s_.input->stop();
    // Focus goes back only if we held it or nobody has it. If the user has moved on to another
    // application in the meantime, the remembered one is forgotten so that it does not steal the
    // keyboard.
    if (hadKeyboard || !s_.windowSystem.frontmostApplication())
        focusReturn_.restore();
    else
        focusReturn_.forget();
    qCDebug(Log::app, "Screen drawing stopped");
    if (onChange) onChange();
}

void ScreenDrawController::overlayDestroyed() {
    // Runs from a zero-delay task, so the session may have been stopped, or a new one started with
    // a living window, since the task was set; both are ruled out here.
    if (!overlay_ || !destroyWatch_.isDestroyed()) return;
    // Otherwise the drawing would go on with no window: the next press of
    // its shortcut would stop it, unseen, rather than start it.
    destroyWatch_.discard([this] { stop(); });
}

// Usable without a session too, as the store belongs to the controller and not to the canvas.
void ScreenDrawController::flushDrawing() { store_.flush(); }

void ScreenDrawController::applyPreferences() {
    // Without a canvas there is nothing to bring up to date; start() reads the preferences itself.
    if (!canvas_) return;
    const ScreenDrawPreferences& prefs = s_.settings.settings().screenDraw;
    const AnnotationColor color = prefs.resolvedColor();
    // Clamped just as in start(), so that the comparison below is between like values: a
    // preference of 30 gives 24, equals the canvas's 24, and does not finish the open note at
    // every settings change.
    const double width = std::clamp(prefs.penWidthOption(), 1.0, 24.0);
    // Only a real change of the pen commits the note being typed; changes to unrelated settings
    // leave it open.
    if (!(canvas_->penColor() == color) || canvas_->penWidth() != width) {
        // As with the toolbar: a note being typed is finished with the pen
        // it was started with.
        canvas_->commitTextEditing();
        canvas_->setPenColor(color);
        canvas_->setPenWidth(width);
    }
    // The note being typed takes the new size, as it does from the toolbar.
    if (canvas_->textFontSize() != prefs.textSizeOption()) canvas_->setTextFontSize(prefs.textSizeOption());
    refreshToolbar();
}

// True when keys go to the overlay or the toolbar. With another of our windows focused, such as a
// pin, it is false. When Qt knows of no focused window, the window system is asked whether our
// process is in front.
bool ScreenDrawController::ownsKeyboard() const {
    const QWindow* focused = QGuiApplication::focusWindow();
    if (!focused) {
        const std::optional<RunningApplication> front = s_.windowSystem.frontmostApplication();
        return front && front->pid == s_.windowSystem.ownProcessId();
    }
    return (overlay_ && focused == overlay_->windowHandle()) ||
           (toolbarPanel_ && focused == toolbarPanel_->windowHandle());
}

// --- Toolbar ----------------------------------------------------------------

void ScreenDrawController::buildToolbar() {
    const AppSettings& settings = s_.settings.settings();
    auto* panel = new QWidget(nullptr, overlayFlags());
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool translucent = s_.windowSystem.compositorRunning();
    if (translucent) panel->setAttribute(Qt::WA_TranslucentBackground);
    // The panel is never the active window: its tooltips show all the same.
    panel->setAttribute(Qt::WA_AlwaysShowToolTips);
    panel->setObjectName(QStringLiteral("screenDrawToolbarPanel"));
    panel->setAccessibleName(QStringLiteral("Screen drawing controls"));
    panel->setWindowTitle(QStringLiteral("Screen drawing controls"));
    auto* toolbar =
        new ScreenDrawToolbarView(shortcutText(settings, HotkeyAction::screenDraw),
                                  shortcutText(settings, HotkeyAction::toggleClickThrough), panel);
    QPointer<ScreenDrawController> self(this);
    toolbar->onAction = [self](const ScreenDrawToolbarView::Action& action) {
        if (self) self->perform(action);
    };
    // The fitting width gets 24 points of room but does not go below the minimum; toolbarFrame()
    // may still shrink the result on a narrow display.
    const int width = std::max(kToolbarMinimumWidth, toolbar->fittingWidth() + 24);

    const std::vector<DisplayGeometry> displays = s_.displays.displays();
    const ScreenSpace space = s_.displays.screenSpace();
    // The pointer comes in pixels and the display frames are in model space, so it is converted
    // before the two are compared.
    const Point pointer = space.pixelToModel(QCursor::pos());
    // Used only when no display is known. Otherwise the toolbar goes on the display under the
    // pointer, or on the first one when the pointer lies in none, as in a gap between displays of
    // different heights.
    Rect visible(0, 0, 1280, 800);
    const DisplayGeometry* under = nullptr;
    for (const DisplayGeometry& d : displays)
        if (d.frame.contains(pointer)) {
            under = &d;
            break;
        }
    if (!under && !displays.empty()) under = &displays.front();
    if (under) visible = under->visibleFrame;
    const Rect frame = toolbarFrame(visible, width);
    const QRect qtFrame = space.toQtAligned(frame);
    panel->setGeometry(qtFrame);
    // Takes its size from the aligned rectangle and not from the model frame, so the toolbar fills
    // the panel exactly after rounding.
    toolbar->setGeometry(0, 0, qtFrame.width(), qtFrame.height());
    // Without a compositor nothing shows through the rounded corners.
    if (!translucent)
        RoundedWindow::cutCorners(*panel, QRectF(0, 0, qtFrame.width(), qtFrame.height()),
                                  ScreenDrawToolbarView::kCornerRadius);
    // Toasts told while drawing ("Drawing cleared") would hide its swatches.
    panel->setProperty(HUD::kKeepClearProperty, true);
    toolbarPanel_ = panel;
    toolbar_ = toolbar;
    panel->show();
    panel->raise();
}

// Hands over the complete state each time, so callers need not know what changed. Colours and
// sizes come from the settings, so write those first.
void ScreenDrawController::refreshToolbar() {
    if (!toolbar_) return;
    const ScreenDrawPreferences& prefs = s_.settings.settings().screenDraw;
    ScreenDrawToolbarView::State state;
    // Without a canvas the pen is shown as chosen, and undo, redo and clear are off.
    state.tool = canvas_ ? canvas_->tool() : ScreenDrawTool(ScreenDrawTool::pen);
    state.colorIndex = int(prefs.colorIndex);
    state.customColor = prefs.customColor;
    state.usesCustomColor = prefs.usesCustomColor;
    state.penWidth = prefs.penWidthOption();
    state.textFontSize = prefs.textSizeOption();
    state.canUndo = canvas_ && canvas_->history().canUndo();
    state.canRedo = canvas_ && canvas_->history().canRedo();
    state.canClear = canvas_ && !canvas_->history().document().isEmpty();
    state.isClickThrough = clickThrough_;
    toolbar_->update(state);
}

void ScreenDrawController::canvasChanged() {
    if (!canvas_) return;
    // The store gets the whole current document after each change; stop() and flushDrawing() flush
    // it.
    store_.update(canvas_->history().document());
    // Undo, redo and clear from the toolbar work in click-through too.
    if (cutToInk_) cutOverlayToInk();
    refreshToolbar();
}

// Stores the colour first and switches to it second, so the custom colour is not turned on while
// it still holds the old value. The settings are read again in between, so the second write builds
// on whatever the first one led to.
void ScreenDrawController::pickedColor(const AnnotationColor& color) {
    AppSettings next = s_.settings.settings();
    next.screenDraw.customColor = color;
    s_.settings.setSettings(next);
    next = s_.settings.settings();
    next.screenDraw.usesCustomColor = true;
    s_.settings.setSettings(next);
    if (canvas_) canvas_->setPenColor(color);
    refreshToolbar();
}

void ScreenDrawController::clearInk() {
    if (!isActive() || !canvas_) return;
    // Goes through the canvas's history like any other edit, so a cleared drawing can be brought
    // back with undo.
    canvas_->clear();
    s_.hud.show(QStringLiteral("Drawing cleared"), 1.6, kFade);
}

void ScreenDrawController::perform(const ScreenDrawToolbarView::Action& action) {
    using K = ScreenDrawToolbarView::Action::Kind;
    // Reads the current settings, changes one thing and writes them back. Each call starts from a
    // fresh copy, so two writes in a row do not undo each other.
    const auto write = [this](auto change) {
        AppSettings next = s_.settings.settings();
        change(next.screenDraw);
        s_.settings.setSettings(next);
    };
    switch (action.kind) {
        case K::tool:
            if (!canvas_) return;
            // Choosing a tool means wanting to draw, and in click-through the overlay receives no
            // pointer input, so that mode ends first.
            if (clickThrough_) setClickThrough(false);
            canvas_->setTool(action.tool);
            // Forced, so each choice of a colour tool captures the displays anew instead of
            // reading colours from what they showed earlier.
            if (action.tool == ScreenDrawTool::eyedropper || action.tool == ScreenDrawTool::inspector)
                ensureInspectionReference(true);
            refreshToolbar();
            return;
        case K::color:
            if (canvas_) {
                // The note being typed keeps the colour it was written in, so it is committed
                // before the pen changes.
                canvas_->commitTextEditing();
                canvas_->setPenColor(action.color);
            }
            write([&](ScreenDrawPreferences& p) { p.colorIndex = action.colorIndex; });
            write([](ScreenDrawPreferences& p) { p.usesCustomColor = false; });
            refreshToolbar();
            return;
        case K::width:
            if (canvas_) {
                canvas_->commitTextEditing();
                // Only the canvas gets the clamped width; the preference keeps the value as given
                // and is clamped again when read. A value of 30 draws at 24.
                canvas_->setPenWidth(std::clamp(action.value, 1.0, 24.0));
            }
            write([&](ScreenDrawPreferences& p) { p.penWidth = action.value; });
            refreshToolbar();
            return;
        case K::textSize:
            // No commit here, unlike colour and width: an open note editor takes on the new size.
            if (canvas_) canvas_->setTextFontSize(action.value);
            write([&](ScreenDrawPreferences& p) { p.textFontSize = action.value; });
            refreshToolbar();
            return;
        case K::customColor: {
            const std::optional<AnnotationColor> custom = s_.settings.settings().screenDraw.customColor;
            // With no custom colour chosen yet there is nothing to switch to, and both pen and
            // settings stay as they are.
            if (!custom) return;
            if (canvas_) {
                canvas_->commitTextEditing();
                canvas_->setPenColor(*custom);
            }
            write([](ScreenDrawPreferences& p) { p.usesCustomColor = true; });
            refreshToolbar();
            return;
        }
        case K::undo:
            if (canvas_) canvas_->undo();
            return;
        case K::redo:
            if (canvas_) canvas_->redo();
            return;
        case K::clear:
            clearInk();
            return;
        case K::save:
            saveScreenshot();
            return;
        case K::toggleClickThrough:
            if (isActive()) setClickThrough(!clickThrough_);
            return;
        case K::finish:
            stop();
            return;
    }
}

// --- Click-through ----------------------------------------------------------

void ScreenDrawController::setClickThrough(bool on) {
    // Asking for the state already in force does nothing, so focus, input monitor and captures are
    // not disturbed twice.
    if (!isActive() || on == clickThrough_) return;
    QWindow* window = overlay_ ? overlay_->windowHandle() : nullptr;
    if (on) {
        // Once input passes through, the user could not finish a note or stroke, and the cut below
        // keeps committed ink only, so both are committed first.
        if (canvas_) {
            canvas_->commitTextEditing();
            canvas_->commitLiveStroke();
        }
        // Must be known before the window stops taking input; it decides whether the keyboard is
        // handed back below.
        const bool hadKeyboard = ownsKeyboard();
        clickThrough_ = true;
        // A fresh capture still on its way would bring the frozen displays
        // back.
        ++backdropGeneration_;
        // From here the window system delivers pointer events to what lies beneath the overlay.
        if (window) window->setFlag(Qt::WindowTransparentForInput, true);
        if (canCutToInk_) {
            // Set before cutting and kept on, so that canvasChanged() cuts again after every later
            // undo, redo or clear.
            cutToInk_ = true;
            cutOverlayToInk();
            // Turned on before the first capture came: the ink shows all the
            // same.
            if (overlay_ && !overlay_->isVisible()) overlay_->show();
        }
        // Hands the keyboard to the application used before drawing. focusReturn_ is only read,
        // because stop() still needs it at the end of the session.
        if (hadKeyboard) s_.focus.restore(focusReturn_.app());
        // The monitor and the window list are both optional, and a click is of use only if the
        // window under it can be looked up; without either, clicks still pass through but no focus
        // follows them.
        if (s_.input && s_.windows) {
            QPointer<ScreenDrawController> self(this);
            s_.input->start([self](const IGlobalInputMonitor::Event& event) {
                if (self && event.kind == IGlobalInputMonitor::EventKind::buttonDown)
                    self->focusWindowUnderPointer();
            });
        }
    } else {
        // Cleared before revealOverlay(), whose exposure callback refuses the keyboard while
        // click-through is on.
        clickThrough_ = false;
        if (s_.input) s_.input->stop();
        if (window) window->setFlag(Qt::WindowTransparentForInput, false);
        revealOverlay();
        if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
        // cutToInk_ stays on until the new capture arrives, so ink added in the meantime still
        // widens the cut and becomes visible.
        if (cutToInk_) returnFromCutOverlay();
    }
    refreshToolbar();
    qCDebug(Log::app, "Screen drawing click-through %s", on ? "on" : "off");
    if (onChange) onChange();
}

// The live desktop shows and takes the pointer wherever there is no ink;
// the ink itself keeps the window's pixels (and the frozen displays under
// its soft edges).
void ScreenDrawController::cutOverlayToInk() {
    if (!overlay_ || !canvas_) return;
    QWindow* window = overlay_->windowHandle();
    if (!window) return;
    // The outline is asked for in the window's own pixels: at a ratio of 2, a stroke 10 points
    // wide needs a cut 20 pixels wide.
    const std::vector<QRect> outline = canvas_->committedInkOutline(window->devicePixelRatio());
    X11WindowShape::setBounding(window, outline);
    qCDebug(Log::app, "Screen drawing overlay cut to the ink (%zu rectangles)", outline.size());
}

// Drawing again: the overlay has the keys and the pointer over the ink at
// once; the displays are captured anew (they changed under the ink), and only
// then does the overlay cover them, frozen, and take the pointer everywhere.
void ScreenDrawController::returnFromCutOverlay() {
    // Supersedes any earlier backdrop request, so switching click-through on and off quickly
    // leaves just the newest capture to end the cut.
    const std::uint64_t generation = ++backdropGeneration_;
    QPointer<ScreenDrawController> self(this);
    s_.capture.captureDisplaysUnderOverlays(
        this, [self, generation](CaptureResult<std::vector<DisplaySnapshot>> result) {
            if (!self || generation != self->backdropGeneration_ || !self->canvas_ || !self->overlay_) return;
            if (self->clickThrough_) return;
            // The new backdrop goes in before the bounding shape is cleared; in the other order
            // the widened window would cover the desktop with the old picture. A failed capture
            // still ends the cut, or drawing would stay confined to the ink.
            if (result)
                self->canvas_->setBackdrop(result.value());
            else
                qCWarning(Log::app, "Could not capture the displays under the drawing: %s",
                          qUtf8Printable(describe(result.error())));
            self->cutToInk_ = false;
            X11WindowShape::clearBounding(self->overlay_->windowHandle());
            qCDebug(Log::app, "Screen drawing overlay covers the displays again");
        });
}

// A click in click-through reached the window under the pointer; it gets the
// focus, as the same click would give it without the overlay. Our own
// windows (a pin, the toolbar) look after their focus themselves.
void ScreenDrawController::focusWindowUnderPointer() {
    // A click reported just as click-through ends may still arrive here, and must not move the
    // focus away from the overlay.
    if (!clickThrough_ || !s_.windows) return;
    const QPoint pointer = QCursor::pos();
    // The overlay is left out because it spans all displays and would match at every position.
    for (const QWidget* own : QApplication::topLevelWidgets())
        if (own != overlay_ && own->isVisible() && own->frameGeometry().contains(pointer)) return;
    // Front to back, so the first window that passes the filter is the one the click hit; the
    // search ends there, whatever its kind.
    for (const ListedWindow& w : s_.windows->frontToBack()) {
        // Override-redirect windows, such as menus and tooltips, do not take part in normal focus
        // handling, so the search looks past them.
        if (w.hidden || w.overrideRedirect || !w.frame.contains(pointer)) continue;
        // A process id of 0 is not taken as an identity, so such a window is not mistaken for
        // ours.
        if (w.pid != 0 && w.pid == s_.windowSystem.ownProcessId()) return;
        // A panel or desktop window in front absorbed the click, so no normal window behind it may
        // be activated in its place.
        if (w.kind != ListedWindow::Kind::normal) return;
        const std::optional<RunningApplication> front = s_.windowSystem.frontmostApplication();
        // Already in front: activating it again would gain nothing.
        if (front && front->window == w.id) return;
        s_.windowSystem.activate(RunningApplication{w.id, w.pid, w.className});
        qCDebug(Log::app, "Click-through: the clicked window 0x%x takes the focus", unsigned(w.id));
        return;
    }
}

// --- Keys -------------------------------------------------------------------

bool ScreenDrawController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isActive()) return QObject::eventFilter(watched, event);
    // Every key reaches the filter once per receiver on its way up; act only
    // where it is first delivered.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The same key press is also delivered to objects that are not widgets, such as the native
    // window; those pass on untouched and the key is dealt with at the widget.
    if (!widget) return false;
    QWidget* top = widget->window();
    // Keys typed in our other windows are not drawing shortcuts and go on to their receiver.
    if (top != overlay_ && top != toolbarPanel_) return false;
    // A handled key returns true and is consumed here, before the focused widget, be it canvas or
    // note editor, gets to see it.
    return handleKey(static_cast<QKeyEvent*>(event));
}

// Inside our own windows Command is Ctrl and Control is Meta (Super), so the
// clear keys are Meta+Alt+Backspace or Delete.
bool ScreenDrawController::handleKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    // Both modifiers are required, so plain Backspace and Delete still edit a note. The tests look
    // at single bits, so further modifiers do not matter.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && (mods & Qt::MetaModifier) &&
        (mods & Qt::AltModifier)) {
        clearInk();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // stop() commits an open note, so text typed up to Escape is kept.
        stop();
        return true;
    }
    if (key == Qt::Key_S && (mods & Qt::ControlModifier)) {
        saveScreenshot();
        return true;
    }
    if (key == Qt::Key_Z && (mods & Qt::ControlModifier)) {
        // The key is consumed even without a canvas, so its meaning does not change with the
        // state.
        if (!canvas_) return true;
        if (mods & Qt::ShiftModifier)
            canvas_->redo();
        else
            canvas_->undo();
        return true;
    }
    return false;
}

// --- Colour tools -----------------------------------------------------------

void ScreenDrawController::ensureInspectionReference(bool force) {
    if (!canvas_) return;
    // Existing captures will do unless the caller forces new ones.
    if (!force && !canvas_->inspectionSnapshots().empty()) return;
    // Every way of failing ends here, so a colour tool is not left selected with no captures to
    // read. It acts only if one is still selected: the user may have turned to another tool while
    // the capture ran. The capture callback calls it only after checking that the controller
    // lives.
    const auto backToPen = [this] {
        if (canvas_ &&
            (canvas_->tool() == ScreenDrawTool::eyedropper || canvas_->tool() == ScreenDrawTool::inspector)) {
            canvas_->setTool(ScreenDrawTool::pen);
            refreshToolbar();
        }
    };
    // The permission may have been granted or withdrawn since it was last looked at, so it is read
    // again before it is relied on.
    s_.permissions.refresh();
    if (!s_.permissions.screenRecordingGranted()) {
        backToPen();
        s_.hud.hide();
        s_.dialogs.permissionNeeded(PermissionsService::Kind::screenRecording, s_.permissions);
        return;
    }
    // The dialog is asked only when a relaunch is thought necessary; its answer decides between
    // trying the capture anyway and giving up.
    if (s_.permissions.screenRecordingNeedsRelaunch() &&
        !s_.dialogs.screenRecordingRelaunchNeeded(s_.permissions)) {
        backToPen();
        return;
    }
    // Only the newest request counts. Choosing the eyedropper and then the inspector starts
    // captures 1 and 2; the result of 1 no longer matches and touches neither canvas nor toast.
    const std::uint64_t generation = ++inspectionGeneration_;
    s_.hud.show(QStringLiteral("Preparing color tools…"), 8, kFade);
    QPointer<ScreenDrawController> self(this);
    s_.capture.captureDisplays(
        this, [self, generation, backToPen](CaptureResult<std::vector<DisplaySnapshot>> result) {
            if (!self || generation != self->inspectionGeneration_) return;
            if (result) {
                if (self->isActive() && self->canvas_) self->canvas_->setInspectionSnapshots(result.value());
                // A capture that succeeded shows that recording works in this process, so the
                // relaunch notice is no longer due.
                if (self->s_.permissions.screenRecordingNeedsRelaunch())
                    self->s_.permissions.setScreenRecordingNeedsRelaunch(false);
                self->s_.hud.hide();
                return;
            }
            self->s_.hud.hide();
            if (!self->isActive() || !self->canvas_) return;
            backToPen();
            self->alert(QStringLiteral("Could not prepare the color tools"), describe(result.error()));
        });
}

void ScreenDrawController::alert(const QString& message, const QString& text) {
    s_.dialogs.tell(Alert{AlertStyle::warning, message, text, {QStringLiteral("OK")}});
}

// --- Screenshot -------------------------------------------------------------

QString ScreenDrawController::screenshotFolder() const {
    // Prefers the configured folder while it exists; a deleted or unmounted one falls through to
    // the desktop instead of failing the save.
    const std::optional<QString>& configured = s_.settings.settings().screenDraw.screenshotDirectoryPath;
    if (configured && !configured->isEmpty() && QFileInfo(*configured).isDir()) return *configured;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location can be the home folder itself. Screenshots should not land there, so a
    // Desktop folder inside it is used, which saveScreenshot() creates if need be.
    if (!desktop.isEmpty() && desktop != QDir::homePath()) return desktop;
    return QDir::home().filePath(QStringLiteral("Desktop"));
}

void ScreenDrawController::saveScreenshot() {
    // One save at a time: repeated presses while a capture is under way are ignored, until the
    // callback clears the flag.
    if (!isActive() || savingScreenshot_) return;
    s_.permissions.refresh();
    if (!s_.permissions.screenRecordingGranted()) {
        s_.dialogs.permissionNeeded(PermissionsService::Kind::screenRecording, s_.permissions);
        return;
    }
    // What is still being typed or drawn belongs in the picture, so it is committed before the
    // document is read.
    if (canvas_) {
        canvas_->commitTextEditing();
        canvas_->commitLiveStroke();
    }
    // A copy, taken now and carried by the callback: ink drawn during the capture stays out, and
    // the save completes even if the session stops meanwhile.
    const AnnotationDocument document = canvas_ ? canvas_->history().document() : store_.document();
    savingScreenshot_ = true;
    s_.hud.show(QStringLiteral("Saving screenshot…"), 4, kFade);
    QPointer<ScreenDrawController> self(this);
    s_.capture.captureDisplays(this, [self, document](CaptureResult<std::vector<DisplaySnapshot>> result) {
        if (!self) return;
        ScreenDrawController& c = *self;
        // Cleared before any of the exits below, so a failed save does not block the next one.
        c.savingScreenshot_ = false;
        if (!result) {
            c.s_.hud.hide();
            // Permission can be lost between the check above and the capture; the user then gets
            // the permission dialog and not a general error.
            if (result.error().kind() == CaptureError::Kind::permissionDenied) {
                c.s_.permissions.refresh();
                c.s_.dialogs.permissionNeeded(PermissionsService::Kind::screenRecording, c.s_.permissions);
            } else {
                c.alert(QStringLiteral("Could not save the screenshot"), describe(result.error()));
            }
            return;
        }
        const auto fail = [&c](const QString& text) {
            c.s_.hud.hide();
            c.alert(QStringLiteral("Could not save the screenshot"), text);
        };
        const std::optional<ScreenDrawingExporter::Composition> composed =
            ScreenDrawingExporter::image(result.value(), document);
        if (!composed)
            return fail(describe(
                CaptureError::captureFailed(QStringLiteral("The screenshot could not be composed."))));
        const QString folder = c.screenshotFolder();
        if (!AtomicFile::makeFolder(folder))
            return fail(QStringLiteral("The folder ") + folder + QStringLiteral(" could not be created."));
        // Encoded before a file name is claimed, so a failure here leaves nothing on disk.
        const std::optional<QByteArray> png = ImageExporter::pngData(composed->image, composed->pointSize);
        if (!png) return fail(ExportError::encodingFailed().message());
        // The name is made from the current wall-clock time and reserved in the folder; from here
        // on, a failure has to release it again.
        const std::optional<QString> path =
            ScreenDrawingExporter::claimScreenshotPath(folder, c.s_.scheduler.wallNow());
        if (!path)
            return fail(ExportError::writeFailed(QStringLiteral("No free file name in ") + folder).message());
        if (const std::optional<ExportError> error = ImageExporter::writeAtomically(*path, *png)) {
            // Removes the claimed file, so that a failed write leaves no useless screenshot
            // behind.
            QFile::remove(*path);
            return fail(error->message());
        }
        qCInfo(Log::app, "Saved a drawing screenshot to %s", qUtf8Printable(*path));
        c.s_.hud.show(QStringLiteral("Screenshot saved to ") + QFileInfo(*path).fileName(), 2.4, kFade);
    });
}

}  // namespace tolva
