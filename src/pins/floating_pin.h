#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "common/floating_snip_panel_command_handling.h"
#include "common/live_pin_source.h"
#include "core/annotation_color.h"
#include "core/annotation_document.h"
#include "core/display_geometry.h"
#include "core/size.h"
#include "pins/i_floating_pin.h"
#include "pins/pin_canvas_delegate.h"
#include "pins/pin_services.h"
#include "pins/pin_tool.h"
#include "pins/pin_toolbar_delegate.h"
#include "platform/scheduler.h"

namespace tolva {

class FloatingSnipPanel;
class IPinRegistry;
class X11WindowDestroyWatch;
class LivePinRefresher;
class PinCanvasView;
class PinContentView;
class PinToolbarView;
struct PinSetup;

// One pin: the controller of one floating image window. It places the window
// where the image was captured, applies the pin settings, keeps the toolbar
// in step with the annotations, switches click-through and annotation mode,
// keeps the window reachable on the screens, carries out the pin's commands
// and reports focus and closing to the registry. Only the registry makes
// pins. Main thread only.
class FloatingPin final : public QObject,
                          public IFloatingPin,
                          public PinCanvasDelegate,
                          public PinToolbarDelegate,
                          public FloatingSnipPanelCommandHandling {
    Q_OBJECT
public:
    static constexpr double kMinimumLiveInterval = 0.25;
    static constexpr double kMinimumOpacity = 0.4;
    static constexpr double kRescueDelay = 0.45;

    FloatingPin(const PinSetup& setup, PinServices& services, IPinRegistry& registry);
    ~FloatingPin() override;

    // The image's size in points: the selection's size when both sides are
    // at least 1 pt, otherwise its pixel size at the display's scale (at
    // least 1).
    static Size naturalSizeFor(const QImage& image, const Rect& selection, double displayScale);
    // {{x, y}, {w, h}}, as the log shows frames.
    static QString frameText(const Rect& frame);

    // IPinState
    bool isClosed() const override { return isClosed_; }
    bool isAnnotating() const override { return isAnnotating_; }
    bool clickThroughLocked() const override { return clickThroughLocked_; }
    bool hasUnsavedAnnotations() const override;
    void commitTextEditing() override;
    void updateToolbarDocumentState() override;

    // IFloatingPin
    double presentedAt() const override { return presentedAt_; }
    bool isLive() const override { return liveSource_.has_value(); }
    FloatingSnipPanel* panel() const override { return panel_.get(); }
    Rect frame() const override;
    bool isKeyWindow() const override;
    void close() override;
    void setClickThrough(bool on) override;
    void setAnnotationMode(bool on, bool activate) override;
    void bringForward() override;
    void moveFullyOnscreen() override;
    void rescueIfOffscreen() override;
    std::optional<QImage> flattenedImage() const override;
    RecoveryItem recoveryItem() const override;

    // Runs rescueIfOffscreen() after 0.45 s, replacing a pending one.
    void scheduleOffscreenRescue();
    bool isRescuePending() const { return rescueTask_.isPending(); }

    const QImage& image() const { return image_; }
    PinContentView* contentView() const { return contentView_; }
    PinCanvasView* canvas() const { return canvas_; }
    PinToolbarView* toolbar() const { return toolbar_; }
    const AnnotationDocument& savedDocument() const { return savedDocument_; }
    const AnnotationDocument& currentDocument() const;
    const std::optional<LivePinSource>& liveSource() const { return liveSource_; }
    double liveInterval() const { return liveInterval_; }
    bool isLivePaused() const;
    // The image's opacity (the toolbar stays opaque).
    double opacity() const { return opacity_; }

    // Commands. selectTool() and selectWidth() return false when they did
    // nothing (a drawing tool outside annotation mode, a width not in the
    // list) or, for the select tool, when the canvas must not take the focus.
    bool selectTool(PinTool tool);
    void selectColor(const AnnotationColor& color);
    bool selectWidth(int index);
    void setOpacity(double opacity);
    void toggleAnnotate();
    void toggleClickThrough();
    void savePNG();
    void copyImage();
    // Needs a text recognition service; without one it does nothing.
    void copyRecognizedText();
    void toggleLivePause();
    void presentAlert(const QString& title, const QString& message);
    // Escape: cancels a note being edited, else leaves annotation mode, else
    // asks the registry to close the pin. Always handled.
    bool handleEscape();

    // The transient status message over the image, if one shows.
    QString statusText() const;

    // PinToolbarDelegate
    void toolbarDidPerform(PinToolbarView* toolbar, const PinToolbarAction& action) override;

    // PinCanvasDelegate
    void canvasDidChangeZoom(PinCanvasView* canvas) override;
    void canvasDidChangeDocument(PinCanvasView* canvas) override;
    void canvasDidRequestEscape(PinCanvasView* canvas) override;
    void canvasDidPresentTextEditor(PinCanvasView* canvas) override;
    void canvasDidDismissTextEditor(PinCanvasView* canvas) override;

    // FloatingSnipPanelCommandHandling
    bool floatingSnipPanelHandleKeyEquivalent(FloatingSnipPanel* panel, QKeyEvent* event) override;
    bool floatingSnipPanelDidRequestEscape(FloatingSnipPanel* panel) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<Rect> screens() const;
    void startLiveUpdates();
    bool isEditingText() const;
    void cancelTextEditing();
    void makeKeyForCommand();
    void showStatus(const QString& text, double seconds);
    void clearStatus();
    void updateCursor();
    void layoutContent();
    void applyOpacity(double opacity);
    void followCompositor();
    // Follows the panel's native window (again, once it has a new one).
    void watchNativeWindow();
    // Another program destroyed the window: the pin goes as if closed.
    void nativeWindowDestroyed();
    QString clickThroughShortcutText() const;
    void storeAnnotationPreferences(std::optional<std::int64_t> colorIndex, std::optional<std::int64_t> widthIndex);

    PinServices& services_;
    QImage image_;
    std::unique_ptr<FloatingSnipPanel> panel_;
    // Owned by the panel.
    PinContentView* contentView_ = nullptr;
    PinCanvasView* canvas_ = nullptr;
    PinToolbarView* toolbar_ = nullptr;
    double presentedAt_ = 0;
    std::optional<LivePinSource> liveSource_;
    IScreenCaptureService* captureService_ = nullptr;
    double liveInterval_ = 1.0;
    IPinRegistry* controller_ = nullptr;
    AnnotationDocument savedDocument_;
    bool isClosed_ = false;
    ScheduledTask rescueTask_;
    // The refresh loop of a live pin.
    std::unique_ptr<LivePinRefresher> live_;
    bool isAnnotating_ = false;
    bool clickThroughLocked_ = false;
    double opacity_ = 1.0;
    // Receives the answer of the running text recognition; none while no
    // recognition runs. Dropping it (on close) drops the answer.
    std::unique_ptr<QObject> ocrTask_;
    std::shared_ptr<void> compositorWatch_;
    // Handed to the registry once it saw the window destroyed.
    std::unique_ptr<X11WindowDestroyWatch> destroyWatch_;
    ScheduledTask goneTask_;
};

}  // namespace tolva
