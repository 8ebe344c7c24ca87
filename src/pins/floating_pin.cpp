/*
 * Runs one pin window from its construction to its close. The constructor places the panel, fills
 * it with the canvas and toolbar and shows it without activation; delegates and the event filter
 * then bring in what the user does. The annotations live in the canvas history, and
 * updateToolbarDocumentState carries their state to the toolbar. What concerns the set of pins
 * goes to the registry through controller_, up to the one report that the pin has closed.
 * Scheduled work can arrive after that, so it checks isClosed_ or a QPointer first.
 */
#include "pins/floating_pin.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include "common/floating_snip_panel.h"
#include "common/i_screen_capture_service.h"
#include "common/image_exporter.h"
#include "common/pin_geometry.h"
#include "core/annotation_flattener.h"
#include "core/annotation_preferences.h"
#include "core/hotkey_action.h"
#include "pins/float_controller.h"
#include "pins/i_pin_registry.h"
#include "pins/i_pin_sheets.h"
#include "pins/live_pin_refresher.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_content_view.h"
#include "pins/pin_status_label.h"
#include "pins/pin_toolbar_view.h"
#include "pins/pin_key_command.h"
#include "platform/display_list.h"
#include "platform/screen_space.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "platform/screen_work_area.h"

namespace tolva {

namespace {

// Used for the frame text: 12.0 gives "12" and 12.5 gives "12.5". The test for finite values keeps
// infinity and NaN away from the integer conversion, which is undefined for them.
QString number(double v) {
    // Whole values without a fraction, as the frame text shows them.
    if (std::isfinite(v) && v == std::round(v)) return QString::number(qint64(v));
    return QString::number(v, 'g', 12);
}

bool validWidthIndex(std::int64_t index) {
    return index >= 0 && std::size_t(index) < AnnotationPreferences::penWidths.size();
}

}  // namespace

// The order of the steps counts. The canvas and toolbar exist before the panel is made, the
// filters, watches and delegates are attached before the first show, and the settings are applied
// while nothing is visible yet. A live interval below kMinimumLiveInterval is raised to it.
FloatingPin::FloatingPin(const PinSetup& setup, PinServices& services, IPinRegistry& registry)
    : services_(services),
      image_(setup.image),
      presentedAt_(services.scheduler.now()),
      liveSource_(setup.liveSource),
      captureService_(setup.capture),
      liveInterval_(std::max(setup.liveInterval, kMinimumLiveInterval)),
      controller_(&registry),
      rescueTask_(services.scheduler),
      destroyWatch_(std::make_unique<X11WindowDestroyWatch>()),
      goneTask_(services.scheduler) {
    const AppSettings& settings = services_.settings.settings();
    const Size natural = naturalSizeFor(image_, setup.selection, setup.display.scale);
    const Rect initial = PinGeometry::initialFrame(setup.selection, natural, setup.display,
                                                   settings.floating.openAtActualSize, setup.existingFrames,
                                                   settings.floating.placeInTopRight);

    contentView_ = new PinContentView(image_, natural, services_.scheduler);
    canvas_ = contentView_->canvas();
    toolbar_ = contentView_->toolbar();
    // Where nothing composites, the window takes the screen's own visual and
    // is cut to its rounded shape: a 32-bit one would cost the X server a
    // pixmap of the pin's size and show the same pixels.
    const bool compositing = services_.windowSystem.compositorRunning();
    using Backdrop = FloatingSnipPanel::Backdrop;
    panel_ =
        std::make_unique<FloatingSnipPanel>(initial, compositing ? Backdrop::translucent : Backdrop::opaque);
    if (!compositing) panel_->setCutCornerRadius(PinContentView::kCornerRadius);
    // A title of its own: window managers number windows of the same title
    // ("Tarnwick <2>"), and an alert of ours would take such a number.
    static int pinsMade = 0;
    // The counter runs for the life of the program, so the number of a closed pin is not given out
    // again.
    panel_->setWindowTitle(QStringLiteral("Pin %1").arg(++pinsMade));
    panel_->setContentView(contentView_);
    panel_->setCommandHandler(this);
    panel_->installEventFilter(this);
    // Two filters are needed: focus, move and close events are read from the panel, while the
    // mouse release that ends an edge resize is read from its window handle.
    panel_->windowHandle()->installEventFilter(this);
    // The filter and the destroy watch were attached to the old handle, so both have to be set
    // again on the new one; without this, edge resizes and a foreign destroy would go unnoticed.
    panel_->nativeWindowReplaced = [this] {
        panel_->windowHandle()->installEventFilter(this);
        watchNativeWindow();
    };
    watchNativeWindow();
    // The callback holds a bare this, which is why the destructor drops compositorWatch_ before
    // anything else.
    compositorWatch_ = services_.windowSystem.observeCompositor([this] { followCompositor(); });
    canvas_->setDelegate(this);
    toolbar_->setDelegate(this);
    // Without a text recogniser the command shows, disabled.
    toolbar_->setCopyTextEnabled(services_.ocr != nullptr);

    const AnnotationPreferences& pen = settings.annotation;
    canvas_->setPenColor(pen.penColor());
    toolbar_->setCurrentColor(pen.penColor());
    canvas_->setPenWidthIndex(validWidthIndex(pen.penWidthIndex) ? int(pen.penWidthIndex) : 1);
    // The toolbar shows an index out of range as its middle width.
    toolbar_->setCurrentWidthIndex(int(std::clamp<std::int64_t>(pen.penWidthIndex, INT_MIN, INT_MAX)));

    applyOpacity(std::min(1.0, std::max(kMinimumOpacity, settings.floating.defaultOpacity)));
    toolbar_->setAnnotating(false);
    toolbar_->setCurrentTool(PinTool::select);
    updateToolbarDocumentState();
    panel_->setFrame(initial);
    layoutContent();
    canvasDidChangeZoom(canvas_);

    if (settings.floating.clickThroughByDefault) {
        setClickThrough(true);
    } else {
        toolbar_->setClickThrough(false);
    }

    // Shown without taking the focus or activating the program.
    panel_->show();
    panel_->raise();

    if (isLive()) {
        toolbar_->setLive(true, false);
        contentView_->setAccessibleName(QStringLiteral("Live pin"));
        showStatus(QStringLiteral("Live pin · pause in toolbar"), 2.4);
        startLiveUpdates();
    }
    qCDebug(Log::pins, "Presented pin at %s", qUtf8Printable(frameText(frame())));
}

// Does not close the pin or tell the registry. The sources of callbacks go first, then the filters
// and delegates, so no event raised while the panel is destroyed reaches a half-destroyed pin.
FloatingPin::~FloatingPin() {
    compositorWatch_.reset();
    live_.reset();
    rescueTask_.cancel();
    if (panel_) {
        panel_->removeEventFilter(this);
        if (QWindow* w = panel_->windowHandle()) w->removeEventFilter(this);
        panel_->setCommandHandler(nullptr);
    }
    if (canvas_) canvas_->setDelegate(nullptr);
    if (toolbar_) toolbar_->setDelegate(nullptr);
}

void FloatingPin::followCompositor() {
    if (isClosed_ || !panel_) return;
    using Backdrop = FloatingSnipPanel::Backdrop;
    const bool compositing = services_.windowSystem.compositorRunning();
    // A sheet up on the pin would go with its native window: the window stays
    // as it is until the next change.
    const QList<QWidget*> children = panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A sheet is a direct child of the panel that is itself a visible window; ordinary child
    // widgets fail isWindow.
    const bool sheetUp = std::any_of(children.begin(), children.end(),
                                     [](QWidget* w) { return w->isWindow() && w->isVisible(); });
    if (!sheetUp) panel_->setBackdrop(compositing ? Backdrop::translucent : Backdrop::opaque);
    // Only a compositor blends a 32-bit window's clear corners.
    const bool blended = compositing && panel_->backdrop() == Backdrop::translucent;
    // The backdrop actually in place decides, not the one wanted. If a compositor starts while a
    // sheet keeps the window opaque, blended is false and the corners stay cut.
    panel_->setCutCornerRadius(blended ? 0 : PinContentView::kCornerRadius);
}

void FloatingPin::watchNativeWindow() {
    // Empty once nativeWindowDestroyed has handed the watch to the registry.
    if (!destroyWatch_) return;
    // Dealt with after the toolkit's event handling, never inside it.
    destroyWatch_->watch(panel_->windowHandle(),
                         [this] { goneTask_.start(0, [this] { nativeWindowDestroyed(); }); });
}

void FloatingPin::nativeWindowDestroyed() {
    if (isClosed_ || !destroyWatch_) return;
    // Nothing shows the pin any more: the registry lets it go as closed.
    if (IPinRegistry* registry = controller_) {
        // The watch moves to the registry because it has to outlive this pin. destroyWatch_ is
        // null afterwards, so a second report stops at the check above.
        registry->pinWindowDestroyed(this, std::move(destroyWatch_));
    } else {
        close();
    }
}

// A selection of at least 1 by 1 gives the size directly. Without one, pixels are divided by the
// display scale: an image of 400 by 300 at scale 2 becomes 200 by 150. A scale below 1 counts as
// 1, and neither side falls under 1.
Size FloatingPin::naturalSizeFor(const QImage& image, const Rect& selection, double displayScale) {
    if (selection.width() >= 1 && selection.height() >= 1) return selection.size;
    const double s = std::max(displayScale, 1.0);
    return {std::max(image.width() / s, 1.0), std::max(image.height() / s, 1.0)};
}

QString FloatingPin::frameText(const Rect& f) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(f.minX()), number(f.minY()), number(f.width()), number(f.height()));
}

// --- State -------------------------------------------------------------------

const AnnotationDocument& FloatingPin::currentDocument() const { return canvas_->history().document(); }

// Compares the documents themselves instead of keeping a flag, so undoing back to the saved state
// counts as saved again.
bool FloatingPin::hasUnsavedAnnotations() const { return !isClosed_ && currentDocument() != savedDocument_; }

void FloatingPin::commitTextEditing() { canvas_->commitTextEditing(); }

bool FloatingPin::isEditingText() const { return canvas_->isEditingText(); }

void FloatingPin::cancelTextEditing() { canvas_->cancelTextEditing(); }

// Run after commitTextEditing, so that the text just committed counts for the unsaved mark and the
// undo state.
void FloatingPin::updateToolbarDocumentState() {
    const bool unsaved = hasUnsavedAnnotations();
    if (toolbar_->hasUnsaved() != unsaved) toolbar_->setHasUnsaved(unsaved);
    toolbar_->setHistory(canvas_->history().canUndo(), canvas_->history().canRedo());
    layoutContent();
}

Rect FloatingPin::frame() const { return panel_->frame(); }

bool FloatingPin::isKeyWindow() const { return !isClosed_ && panel_->isActiveWindow(); }

std::optional<QImage> FloatingPin::flattenedImage() const {
    return AnnotationFlattener::flattenedImage(image_, currentDocument(), services_.imagePool);
}

// For a live pin image_ is the last frame applied, so the annotations are stored over the picture
// they were seen on.
RecoveryItem FloatingPin::recoveryItem() const { return {image_, currentDocument(), canvas_->naturalSize()}; }

// --- Click-through and annotation mode ---------------------------------------

QString FloatingPin::clickThroughShortcutText() const {
    const std::optional<KeyCombo> combo = services_.settings.settings().combo(HotkeyAction::toggleClickThrough);
    return combo ? combo->nativeText() : QStringLiteral("the shortcut");
}

// Changes the lock on the panel, canvas and toolbar together. The registry is not told from here;
// FloatController calls notify after its own changes.
void FloatingPin::setClickThrough(bool on) {
    // Without a change only the toolbar is set again, and no status text appears.
    if (on == clickThroughLocked_) {
        toolbar_->setClickThrough(on);
        return;
    }
    clickThroughLocked_ = on;
    panel_->setClickThrough(on);
    canvas_->setClickThrough(on);
    toolbar_->setClickThrough(on);
    if (!on) {
        showStatus(QStringLiteral("Click-through off"), 1.2);
    } else {
        // With the mouse passing through the pin, drawing could not go on, so annotation mode ends
        // with the lock.
        if (isAnnotating_) setAnnotationMode(false, false);
        // With no shortcut set, the text reads "Click-through on · the shortcut unlocks".
        showStatus(QStringLiteral("Click-through on · ") + clickThroughShortcutText() + QStringLiteral(" unlocks"),
                   2.8);
    }
    updateCursor();
}

void FloatingPin::setAnnotationMode(bool on, bool activate) {
    if (on == isAnnotating_) {
        // Asking again for a mode that is already on can still bring the pin forward.
        if (on && activate) bringForward();
        return;
    }
    if (on) {
        isAnnotating_ = true;
        if (canvas_->tool() != PinTool::pen) {
            // An open text editor is committed before the tool changes, so its words are kept.
            commitTextEditing();
            canvas_->setTool(PinTool::pen);
        }
        toolbar_->setAnnotating(true);
        toolbar_->setCurrentTool(PinTool::pen);
        layoutContent();
        updateCursor();
        if (activate) bringForward();
        return;
    }
    isAnnotating_ = false;
    commitTextEditing();
    canvas_->setTool(PinTool::select);
    toolbar_->setAnnotating(false);
    toolbar_->setCurrentTool(PinTool::select);
    layoutContent();
    updateCursor();
    // Comes after the commit above, so the toolbar also reflects text that was still being typed
    // when the mode ended.
    updateToolbarDocumentState();
}

void FloatingPin::bringForward() {
    if (isClosed_) return;
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    // Read after show, which creates the native window if there was none.
    if (QWindow* w = panel_->windowHandle()) services_.windowSystem.activateOwnWindow(w);
    canvas_->setFocus(Qt::OtherFocusReason);
}

// --- Keeping the window reachable ------------------------------------------

std::vector<Rect> FloatingPin::screens() const {
    std::vector<Rect> out;
    if (services_.displays) {
        for (const DisplayGeometry& d : services_.displays->displays()) out.push_back(d.visibleFrame);
        return out;
    }
    const ScreenSpace space = ScreenSpace::current();
    // Without a display list the work areas come from the toolkit's screens, converted to the same
    // space as the pin frames.
    for (QScreen* s : QGuiApplication::screens()) out.push_back(space.toModel(screenWorkArea(s)));
    return out;
}

void FloatingPin::moveFullyOnscreen() {
    if (isClosed_) return;
    // No value means that the frame can stay, and the window is not touched.
    if (std::optional<Rect> f = PinGeometry::fullyOnscreenFrame(frame(), screens())) panel_->setFrame(*f);
}

void FloatingPin::rescueIfOffscreen() {
    if (isClosed_) return;
    // Moving the window under a held button would disturb a drag, so the check is put off by
    // kRescueDelay, again and again until the button is up.
    if (services_.mouseButtonsPressed && services_.mouseButtonsPressed()) {
        scheduleOffscreenRescue();
        return;
    }
    // The move made here raises a Move event, which schedules one more check; the chain ends when
    // rescueFrame returns nothing.
    if (std::optional<Rect> f = PinGeometry::rescueFrame(frame(), screens())) panel_->setFrame(*f);
}

void FloatingPin::scheduleOffscreenRescue() {
    QPointer<FloatingPin> self = this;
    rescueTask_.start(kRescueDelay, [self] {
        if (self) self->rescueIfOffscreen();
    });
}

bool FloatingPin::eventFilter(QObject* watched, QEvent* event) {
    if (isClosed_) return false;
    if (watched == panel_.get()) {
        switch (event->type()) {
            case QEvent::WindowActivate:
                if (controller_) controller_->pinDidFocus(this);
                break;
            case QEvent::WindowDeactivate:
                // When the window loses the focus with Space held, the key's release goes
                // elsewhere, and the canvas would go on believing it is down.
                if (canvas_->isSpaceDown()) canvas_->clearSpaceDown();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // Frames set before the first show, such as the initial one, need no check.
                if (panel_->isVisible()) scheduleOffscreenRescue();
                break;
            case QEvent::Close: {
                // The window manager's close (Alt+F4, a pager, wmctrl): the
                // toolkit would hide the window behind the registry's back,
                // leaving a counted pin nobody sees, unasked about its
                // annotations. It goes through the pin's own close instead,
                // on the next turn, outside the toolkit's close handling. A
                // close the program asks for itself (quitting) goes ahead.
                if (!event->spontaneous()) break;
                // ignore tells the toolkit that the close was refused, and returning true below
                // keeps the event from the panel's own handler. Both are needed for the window to
                // stay up until the registry has decided.
                event->ignore();
                QPointer<FloatingPin> self = this;
                services_.scheduler.schedule(0, [self] {
                    if (self && !self->isClosed_ && self->controller_) self->controller_->requestClose(self);
                });
                return true;
            }
            default:
                break;
        }
    } else if (watched == panel_->windowHandle() && event->type() == QEvent::MouseButtonRelease &&
               panel_->isResizing()) {
        // A resize from the window's edge ends with this release: check at
        // once, after the panel has settled its frame.
        QPointer<FloatingPin> self = this;
        services_.scheduler.schedule(0, [self] {
            if (self) self->rescueIfOffscreen();
        });
    }
    return false;
}

// --- Closing -----------------------------------------------------------------

void FloatingPin::close() {
    // A repeated call ends here, so the registry hears of the closing once.
    if (isClosed_) return;
    // Set before the teardown, because hiding and closing the panel send events back through
    // eventFilter, which returns at once for a closed pin.
    isClosed_ = true;
    rescueTask_.cancel();
    ocrTask_.reset();
    if (live_) live_->stop();
    canvas_->prepareForClose();
    services_.sheets.endSheets(panel_.get());
    // The command handler and delegates are detached before the window hides, so nothing it sends
    // while going down is taken for user input.
    panel_->setCommandHandler(nullptr);
    canvas_->setDelegate(nullptr);
    toolbar_->setDelegate(nullptr);
    panel_->hide();
    panel_->close();
    // controller_ is empty before the registry runs, so nothing called from there can report
    // through this pin again. The pin itself lives on until the registry's next turn, which lets
    // this method finish.
    if (IPinRegistry* registry = std::exchange(controller_, nullptr)) registry->pinDidClose(this);
    qCDebug(Log::pins, "Closed pin");
}

// --- Chrome ------------------------------------------------------------------

void FloatingPin::showStatus(const QString& text, double seconds) { contentView_->showStatus(text, seconds); }

void FloatingPin::clearStatus() { contentView_->clearStatus(); }

QString FloatingPin::statusText() const {
    return contentView_->isStatusShowing() ? contentView_->statusLabel()->text() : QString();
}

void FloatingPin::updateCursor() { contentView_->updateCursorAtMouseLocation(); }

void FloatingPin::layoutContent() { contentView_->layoutSubviews(); }

void FloatingPin::applyOpacity(double opacity) {
    opacity_ = opacity;
    toolbar_->setCurrentOpacity(opacity);
    if (opacity >= 1.0) {
        // The canvas deletes the effect it had, so at full opacity it is painted without the
        // detour through an effect.
        canvas_->setGraphicsEffect(nullptr);
        return;
    }
    // An effect already in place is reused, and only its strength changes.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(canvas_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(canvas_);
        canvas_->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// --- Canvas delegate -----------------------------------------------------------

void FloatingPin::canvasDidChangeZoom(PinCanvasView*) {
    // The percentage is rounded with halves going away from zero: a scale of 0.125 is 12.5 and
    // shows as 13. The second value tells the toolbar whether the zoom follows the window size.
    toolbar_->setZoom(int(roundHalfAwayFromZero(canvas_->scale() * 100)),
                      canvas_->zoomMode() == PinCanvasView::ZoomMode::fit());
    updateCursor();
}

void FloatingPin::canvasDidChangeDocument(PinCanvasView*) { updateToolbarDocumentState(); }

void FloatingPin::canvasDidRequestEscape(PinCanvasView*) { handleEscape(); }

void FloatingPin::canvasDidPresentTextEditor(PinCanvasView*) { layoutContent(); }

void FloatingPin::canvasDidDismissTextEditor(PinCanvasView*) { updateCursor(); }

// --- Live pins -----------------------------------------------------------------

void FloatingPin::startLiveUpdates() {
    if (!liveSource_ || !captureService_) return;
    LivePinRefresher::Pin hooks;
    // The hooks hold a bare this. That works because the pin owns the refresher, stops it in close
    // and destroys it early in the destructor.
    hooks.applyFrame = [this](const LiveCaptureFrame& frame) {
        // image_ changes together with the canvas, so flattenedImage and recoveryItem use the
        // frame that is on view.
        image_ = frame.image;
        canvas_->updateImage(frame.image, frame.pointSize);
    };
    hooks.showStatus = [this](const QString& text, double seconds) { showStatus(text, seconds); };
    hooks.setLive = [this](bool enabled, bool paused) { toolbar_->setLive(enabled, paused); };
    live_ = std::make_unique<LivePinRefresher>(*captureService_, *liveSource_, liveInterval_, services_.scheduler,
                                               std::move(hooks));
    live_->start();
}

bool FloatingPin::isLivePaused() const { return live_ && live_->isPaused(); }

void FloatingPin::toggleLivePause() {
    // A pin can have a live source but no refresher, when no capture service was given; there is
    // nothing to pause then.
    if (!isLive() || !live_) return;
    live_->togglePause();
}

}  // namespace tolva
