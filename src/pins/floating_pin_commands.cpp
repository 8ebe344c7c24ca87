// The commands of one pin: its toolbar's actions, its key equivalents,
// Escape, saving, copying and its alerts.

#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>

#include "common/floating_snip_panel.h"
#include "common/i_ocr_service.h"
#include "common/image_exporter.h"
#include "core/annotation_flattener.h"
#include "core/annotation_preferences.h"
#include "pins/floating_pin.h"
#include "pins/i_pin_registry.h"
#include "pins/i_pin_sheets.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_key_command.h"
#include "pins/pin_toolbar_view.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/settings_store.h"

namespace tolva {

namespace {

constexpr double kFinishDialogToastSeconds = 2.2;
constexpr double kCommandStatusSeconds = 1.6;
// An upper bound, not the expected wait: the answer of the recognition clears or replaces this
// message. If the answer takes longer than 8 s, the message is gone while the recognition still
// runs.
constexpr double kReadingTextStatusSeconds = 8;

}  // namespace

// Does nothing when the window already has the keyboard focus, so the widget focused inside it
// keeps it at this point.
void FloatingPin::makeKeyForCommand() {
    if (isClosed_ || isKeyWindow()) return;
    panel_->activateWindow();
    canvas_->setFocus(Qt::OtherFocusReason);
}

// Reads the whole settings, changes the given indexes and writes everything back. An index passed
// as none keeps its stored value, so choosing a color cannot reset the width and the other way
// round.
void FloatingPin::storeAnnotationPreferences(std::optional<std::int64_t> colorIndex,
                                             std::optional<std::int64_t> widthIndex) {
    AppSettings next = services_.settings.settings();
    if (colorIndex) next.annotation.penColorIndex = *colorIndex;
    if (widthIndex) next.annotation.penWidthIndex = *widthIndex;
    services_.settings.setSettings(std::move(next));
}

// The result tells toolbarDidPerform() whether to focus the canvas afterwards. The select tool
// therefore returns false although it did its work.
bool FloatingPin::selectTool(PinTool tool) {
    if (tool == PinTool::select) {
        // Choosing the select tool also ends annotation mode, without bringing the pin forward.
        if (isAnnotating_) setAnnotationMode(false, false);
        canvas_->setTool(PinTool::select);
        toolbar_->setCurrentTool(PinTool::select);
        updateCursor();
        return false;
    }
    // Neither the canvas nor the toolbar is touched here, so both keep showing the same tool.
    if (!isAnnotating_) return false;
    // A note is typed, so the text tool needs a window with the keyboard focus; the other drawing
    // tools work without it.
    if (tool == PinTool::text && !isKeyWindow()) bringForward();
    if (canvas_->tool() != tool) {
        // An open note is committed while its own tool is still set. Choosing the current tool
        // again skips this and does not commit the note.
        commitTextEditing();
        canvas_->setTool(tool);
    }
    toolbar_->setCurrentTool(tool);
    updateCursor();
    return true;
}

// The canvas and the toolbar take any color, but only a palette color is remembered, by its index.
// A color equal to palette[2] stores 2; one outside the palette leaves the stored index as it was.
void FloatingPin::selectColor(const AnnotationColor& color) {
    canvas_->setPenColor(color);
    toolbar_->setCurrentColor(color);
    const auto& palette = AnnotationColor::palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] == color) {
            storeAnnotationPreferences(std::int64_t(i), std::nullopt);
            return;
        }
    }
}

bool FloatingPin::selectWidth(int index) {
    // With n widths the valid indexes are 0 to n - 1. Any other index changes neither the canvas,
    // the toolbar nor the settings.
    if (index < 0 || std::size_t(index) >= AnnotationPreferences::penWidths.size()) return false;
    canvas_->setPenWidthIndex(index);
    toolbar_->setCurrentWidthIndex(index);
    storeAnnotationPreferences(std::nullopt, index);
    return true;
}

// Limits the value to 0.4 through 1.0: 0.2 becomes 0.4, 0.7 stays and 1.3 becomes 1.0. With this
// argument order a NaN also ends up as 0.4.
void FloatingPin::setOpacity(double opacity) { applyOpacity(std::min(1.0, std::max(kMinimumOpacity, opacity))); }

void FloatingPin::toggleAnnotate() {
    const bool on = !isAnnotating_;
    // The second argument asks for the pin to come forward, which is wanted only when turning the
    // mode on.
    setAnnotationMode(on, on);
}

void FloatingPin::toggleClickThrough() {
    setClickThrough(!clickThroughLocked_);
    // Told after the switch, so the registry reads the new state from clickThroughLocked().
    if (controller_) controller_->pinStateDidChange(this);
}

// --- Toolbar -------------------------------------------------------------------

void FloatingPin::toolbarDidPerform(PinToolbarView*, const PinToolbarAction& action) {
    if (isClosed_) return;
    makeKeyForCommand();
    using Kind = PinToolbarAction::Kind;
    switch (action.kind) {
        case Kind::selectTool:
            // Returning here skips the canvas focus at the end of this method.
            if (!selectTool(action.tool)) return;
            break;
        case Kind::selectColor:
            selectColor(action.color);
            break;
        case Kind::selectWidth:
            if (!selectWidth(action.widthIndex)) return;
            break;
        case Kind::setOpacity:
            setOpacity(action.opacity);
            break;
        case Kind::zoomOut:
            canvas_->zoomOut();
            break;
        case Kind::zoomIn:
            canvas_->zoomIn();
            break;
        case Kind::zoomActual:
            canvas_->zoomToActualSize();
            break;
        case Kind::zoomFit:
            canvas_->zoomToFit();
            break;
        case Kind::toggleAnnotate:
            toggleAnnotate();
            break;
        case Kind::undo:
            canvas_->undo();
            break;
        case Kind::redo:
            canvas_->redo();
            break;
        case Kind::copyText:
            copyRecognizedText();
            break;
        case Kind::copyImage:
            copyImage();
            break;
        case Kind::save:
            savePNG();
            break;
        case Kind::toggleClickThrough:
            toggleClickThrough();
            break;
        case Kind::toggleLive:
            toggleLivePause();
            break;
        case Kind::close:
            if (controller_) controller_->requestClose(this);
            break;
    }
    // The close action may have closed the pin by now, so the state is checked again. The registry
    // must not delete the pin inside requestClose(), because this line still reads a member.
    if (!isClosed_) canvas_->setFocus(Qt::OtherFocusReason);
}

// --- Keys ----------------------------------------------------------------------

bool FloatingPin::floatingSnipPanelHandleKeyEquivalent(FloatingSnipPanel* panel, QKeyEvent* event) {
    if (isClosed_ || panel != panel_.get()) return false;
    const std::optional<PinKeyCommand> command =
        pinKeyCommand(event->key(), event->modifiers(), isEditingText());
    if (!command) return false;
    // Qt asks twice per key (the shortcut check, then the press); the panel
    // passes on only the first.
    switch (*command) {
        case PinKeyCommand::save:
            savePNG();
            break;
        case PinKeyCommand::copyImage:
            copyImage();
            break;
        case PinKeyCommand::undo:
            canvas_->undo();
            break;
        case PinKeyCommand::redo:
            canvas_->redo();
            break;
        case PinKeyCommand::zoomIn:
            canvas_->zoomIn();
            break;
        case PinKeyCommand::zoomOut:
            canvas_->zoomOut();
            break;
        case PinKeyCommand::zoomToFit:
            canvas_->zoomToFit();
            break;
        case PinKeyCommand::zoomToActualSize:
            canvas_->zoomToActualSize();
            break;
    }
    // The key counts as used even when the command had no effect, for example a save refused
    // because a dialog is open.
    return true;
}

bool FloatingPin::floatingSnipPanelDidRequestEscape(FloatingSnipPanel* panel) {
    if (isClosed_ || panel != panel_.get()) return false;
    return handleEscape();
}

bool FloatingPin::handleEscape() {
    if (isClosed_) return true;
    // Each press undoes one level, the innermost first. With a note open in annotation mode, the
    // first Escape cancels the note, the second leaves the mode and the third asks for the close.
    if (isEditingText()) {
        cancelTextEditing();
    } else if (isAnnotating_) {
        setAnnotationMode(false, false);
    } else if (controller_) {
        controller_->requestClose(this);
    }
    return true;
}

// --- Save and copy ---------------------------------------------------------------

void FloatingPin::savePNG() {
    if (isClosed_) return;
    // The window carries one dialog at a time, so a second save is refused with a short message
    // instead of stacking another.
    if (services_.sheets.hasSheet(panel_.get())) {
        services_.hud.show(QStringLiteral("Finish the open dialog first"), kFinishDialogToastSeconds,
                           HUD::kDefaultFadeDuration);
        return;
    }
    // Must come before the snapshot, or a note still being typed would be missing from the file.
    commitTextEditing();
    updateToolbarDocumentState();
    // A copy, because the document can change before the save panel answers.
    const AnnotationDocument snapshot = currentDocument();
    const Size natural = canvas_->naturalSize();
    // Taken before the save panel opens, since the panel takes the focus itself.
    const FocusHolder previous = services_.focus.rememberHolder();

    QPointer<FloatingPin> self = this;
    // Captured on its own because the callback gives the focus back even when the pin is gone and
    // `self` is null. The restorer must outlive the callback.
    FocusRestorer& focus = services_.focus;
    ImageExporter::presentSavePanel(
        services_.savePrompt, image_, snapshot, QSizeF(natural.width, natural.height), panel_.get(),
        [self, snapshot, previous, &focus](std::optional<ImageExporter::SaveResult> result) {
            // No result means nothing was saved, so the saved document and the status stay as they
            // are.
            if (self && !self->isClosed_ && result) {
                if (result->succeeded()) {
                    // The snapshot becomes the saved state, not the current document. If three
                    // strokes were saved and a fourth was drawn meanwhile, the fourth is not taken
                    // for saved.
                    self->savedDocument_ = snapshot;
                    self->updateToolbarDocumentState();
                    if (self->services_.settings.settings().capture.copyToClipboardWhenSaving) {
                        const Size natural = self->canvas_->naturalSize();
                        // Drawn from the snapshot so the clipboard shows the same annotations as
                        // the file. If the image cannot be made, the clipboard is left alone and
                        // the save still counts.
                        if (std::optional<QImage> flat = AnnotationFlattener::flattenedImage(
                                self->image_, snapshot, self->services_.imagePool))
                            ImageExporter::copyToClipboard(self->services_.clipboard, *flat,
                                                           QSizeF(natural.width, natural.height));
                    }
                    self->showStatus(QStringLiteral("Saved"), kCommandStatusSeconds);
                    qCDebug(Log::pins, "Saved pin to %s",
                            qUtf8Printable(QFileInfo(result->filePath).fileName()));
                } else {
                    self->presentAlert(QStringLiteral("Could not save the pin"), result->error->message());
                }
            }
            // Outside the condition on purpose: the focus goes back after a save, a failure, a
            // cancel and a close alike.
            focus.giveBack(previous);
        });
}

void FloatingPin::copyImage() {
    if (isClosed_) return;
    commitTextEditing();
    const std::optional<QImage> flattened = flattenedImage();
    if (!flattened) {
        presentAlert(QStringLiteral("Could not copy the pin"), ExportError::emptyImage().message());
        return;
    }
    const Size natural = canvas_->naturalSize();
    if (!ImageExporter::copyToClipboard(services_.clipboard, *flattened, QSizeF(natural.width, natural.height))) {
        presentAlert(QStringLiteral("Could not copy the pin"), QStringLiteral("The clipboard did not accept the image."));
        return;
    }
    // A copy counts as a save, but only once the clipboard took the image; both failures above
    // return earlier and leave the saved document unchanged.
    savedDocument_ = currentDocument();
    updateToolbarDocumentState();
    showStatus(QStringLiteral("Image copied"), kCommandStatusSeconds);
}

void FloatingPin::copyRecognizedText() {
    if (isClosed_ || !services_.ocr) return;
    commitTextEditing();
    // One recognition at a time: a second request only commits the open note and leaves the
    // running one alone.
    if (ocrTask_) return;
    const std::optional<QImage> flattened = flattenedImage();
    if (!flattened) {
        presentAlert(QStringLiteral("Could not read the pin"), ExportError::emptyImage().message());
        return;
    }
    showStatus(QStringLiteral("Reading text…"), kReadingTextStatusSeconds);
    // Created before the call because it is passed as the receiver, and its presence marks the
    // recognition as running.
    ocrTask_ = std::make_unique<QObject>();
    QPointer<FloatingPin> self = this;
    services_.ocr->recognizeText(*flattened, ocrTask_.get(), [self](OcrOutcome<QString> outcome) {
        if (!self || self->isClosed_) return;
        // Released after this call returns: it is the receiver of this answer.
        QObject* done = self->ocrTask_.release();
        if (done) done->deleteLater();
        if (!outcome) {
            // The reading message would otherwise stay behind the alert; on success the next
            // status takes its place.
            self->clearStatus();
            if (outcome.error().kind() == OcrError::Kind::noText) {
                self->presentAlert(QStringLiteral("No text found"), outcome.error().message());
            } else {
                QString message = outcome.error().message();
                // The reason is optional and follows the message after a blank line.
                if (const std::optional<QString> reason = outcome.error().failureReason())
                    message += QStringLiteral("\n\n") + *reason;
                self->presentAlert(QStringLiteral("Could not read the pin"), message);
            }
            return;
        }
        if (self->services_.clipboard) self->services_.clipboard->setText(outcome.value());
        self->showStatus(QStringLiteral("Text copied"), kCommandStatusSeconds);
    });
}

// --- Alerts ----------------------------------------------------------------------

void FloatingPin::presentAlert(const QString& title, const QString& message) {
    // An alert for a hidden or closed pin is dropped, as it has no window to hang on.
    if (isClosed_ || !panel_->isVisible()) return;
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.message = title;
    alert.informativeText = message;
    alert.buttons = {QStringLiteral("OK")};

    // With a dialog already on the window, the alert is shown on its own instead of as a second
    // sheet.
    if (services_.sheets.hasSheet(panel_.get())) {
        services_.dialogs.tell(alert);
        return;
    }
    // Must precede bringForward(), which moves the focus to this pin.
    const FocusHolder previous = services_.focus.rememberHolder();
    if (!isKeyWindow()) bringForward();
    const bool wasIgnoringMouse = panel_->isClickThrough();
    // A click-through window lets clicks pass, so the alert's button could not be pressed; this is
    // lifted while the alert is open.
    if (wasIgnoringMouse) panel_->setClickThrough(false);
    QPointer<FloatingPin> self = this;
    services_.sheets.present(panel_.get(), alert, 0, [self, wasIgnoringMouse, previous](int) {
        if (!self || self->isClosed_) return;
        // Uses the current lock, not the earlier value: if the lock was turned off while the alert
        // was open, the window stays clickable.
        if (wasIgnoringMouse) self->panel_->setClickThrough(self->clickThroughLocked_);
        self->services_.focus.giveBack(previous);
    });
}

}  // namespace tolva
