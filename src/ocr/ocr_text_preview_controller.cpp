/*
 * Runs the life of the single copied-text preview: show builds a view and its panel, places them
 * and fades them in, and dismiss or dismissImmediately takes them down. The view reports clicks,
 * drags and size changes through callbacks that lead into the private methods here. Work that
 * answers later, such as a translation or the opening of a link, carries a generation number and a
 * guarded view pointer, so an overtaken answer is dropped. The panel, the view and the current
 * text belong together: show sets them, and they are cleared together when the panel goes.
 */
#include "ocr/ocr_text_preview_controller.h"

#include <QMenu>
#include <QVariantAnimation>

#include "common/i_translation_service.h"
#include "core/app_settings.h"
#include "core/translate_languages.h"
#include "ocr/ocr_action_set.h"
#include "ocr/ocr_log.h"
#include "ocr/ocr_preview_action.h"
#include "ocr/ocr_text_preview_panel.h"
#include "ocr/ocr_text_preview_view.h"
#include "platform/clipboard.h"
#include "platform/display_list.h"
#include "support/alert.h"
#include "support/dialogs.h"
#include "support/hud.h"
#include "support/icon_registry.h"
#include "support/settings_store.h"
#include "support/window_fade.h"

namespace tolva {

namespace {

constexpr double kCopiedToastSeconds = 1.6;
constexpr double kToastFade = 0.18;
// Pixels the panel slides beyond its own width, so that it fully leaves the spot where it stood.
constexpr double kSlideExtra = 60;
// Used when no display is reported; the preview's right edge then sits at 1280 - 20 = 1260.
const Rect kFallbackFrame(0, 0, 1280, 800);

}  // namespace

// The tasks take the scheduler from s_ because the parameter has been moved from by then; this
// relies on s_ being declared before them.
OcrTextPreviewController::OcrTextPreviewController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)), dismissTask_(s_.scheduler), closeTask_(s_.scheduler) {}

// The panel is a top-level window without a parent, so destroying the controller would not remove
// it by itself.
OcrTextPreviewController::~OcrTextPreviewController() { dismissImmediately(); }

void OcrTextPreviewController::show(const QString& text, const QStringList& barcodes, int autoDismissSeconds,
                                    const std::optional<DisplayGeometry>& display) {
    // Must come before the new text is stored, because it clears the stored text along with the
    // old preview's timers and translation.
    dismissImmediately();
    currentText_ = text;
    currentBarcodes_ = barcodes;
    // The desktop's answers come in the background: the first question
    // starts them, well before the menu opens.
    if (s_.hasHandler) {
        s_.hasHandler(QStringLiteral("mailto"));
        s_.hasHandler(QStringLiteral("tel"));
    }

    OcrTextPreviewView::Callbacks cb;
    // The view holds these callbacks and can briefly outlive the controller, since its panel is
    // removed with deleteLater; hence the guarded pointer in each of them.
    QPointer<OcrTextPreviewController> self(this);
    cb.onDismiss = [self](double direction) {
        if (self) self->dismiss(direction);
    };
    cb.onResize = [self](QSize size) {
        if (self) self->resizePanel(size);
    };
    cb.onTranslate = [self](const QString& target) {
        if (self) self->requestTranslation(target);
    };
    cb.onTargetLanguageChanged = [self](const QString& code) {
        if (self) self->setTarget(code);
    };
    cb.onCancelTranslation = [self] {
        if (self) self->cancelTranslation();
    };
    cb.onCopyTranslation = [self](const QString& translation) {
        if (!self || translation.isEmpty()) return;
        self->beginAction();
        self->copyText(translation, QStringLiteral("Translation copied"));
    };
    cb.onShowActions = [self](QPoint at) {
        if (self) self->showActionsMenu(at);
    };
    cb.onWantsFocus = [self] {
        if (self && self->panel_) self->panel_->takeFocus();
    };
    view_ = new OcrTextPreviewView(text, barcodes, s_.settings.settings().translate.resolvedTargetLanguage(),
                                   s_.translation != nullptr, std::move(cb));
    // The panel adopts the view as its child, so deleting the panel deletes the view; view_ is
    // never deleted on its own.
    panel_ = new OcrTextPreviewPanel(view_);
    // How many lines, never what they say.
    qCDebug(ocrLog, "Preview shows %d lines", int(view_->bodyLines().size()));

    // The corner of the display the text came from; else the primary one.
    std::optional<DisplayGeometry> target = display;
    const std::vector<DisplayGeometry> displays = s_.displays.displays();
    if (!target) {
        for (const DisplayGeometry& d : displays)
            if (d.frame.contains(Point{0, 0})) target = d;
        if (!target && !displays.empty()) target = displays.front();
    }
    const Rect visible = target ? target->visibleFrame : kFallbackFrame;
    // Vertical coordinates grow upwards here, so minY is the bottom edge. On the fallback frame a
    // view 380 wide gets x = 1280 - 380 - 20 = 880 and y = 0 + 20 = 20, before the conversion to
    // Qt's downward coordinates.
    const Rect frame(visible.maxX() - view_->width() - kMargin, visible.minY() + kMargin, view_->width(),
                     view_->height());
    panel_->setGeometry(s_.displays.screenSpace().toQtAligned(frame));
    // Transparent before it is shown, or the panel would flash at full opacity ahead of the fade.
    panel_->setWindowOpacity(0);
    panel_->show();
    panel_->raise();
    animateOpacity(1, kFadeIn);

    // Zero or a negative number leaves the preview up until something else dismisses it.
    if (autoDismissSeconds >= 1) dismissTask_.start(autoDismissSeconds, [this] { dismiss(0); });
}

// Starts from the present opacity, so a dismissal halfway through the fade-in continues without a
// jump. The running animation is stopped first, otherwise two would write the opacity in turn.
// DeleteWhenStopped frees the object, and the guarded animation_ then becomes null by itself.
void OcrTextPreviewController::animateOpacity(double to, double seconds) {
    if (animation_) animation_->stop();
    if (!panel_) return;
    QVariantAnimation* animation =
        windowOpacityAnimation(*panel_, panel_, panel_->windowOpacity(), to, int(seconds * 1000));
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Works at any stage, also with no preview open or in the middle of a fade-out; cancelling
// closeTask_ drops the close that the fade had scheduled, because the panel is closed here
// instead.
void OcrTextPreviewController::dismissImmediately() {
    dismissTask_.cancel();
    closeTask_.cancel();
    cancelTranslation();
    view_ = nullptr;
    currentText_.clear();
    currentBarcodes_.clear();
    dismissing_ = false;
    if (panel_) {
        OcrTextPreviewPanel* panel = panel_;
        panel_ = nullptr;
        closePanel(panel);
    }
}

void OcrTextPreviewController::closePanel(OcrTextPreviewPanel* panel) {
    // Deletion is deferred because a dismissal can start in a mouse or key handler of the view
    // inside this panel, and that handler still has to return.
    panel->hide();
    panel->deleteLater();
}

// Zero fades in place; a positive or negative direction also slides the panel right or left. A
// second call during the animation leaves it running, though it still cancels the timer and the
// translation. The view and text stay set until closeTask_ fires, so view_ can be non-null while
// dismissing_ is true.
void OcrTextPreviewController::dismiss(double direction) {
    dismissTask_.cancel();
    cancelTranslation();
    if (!panel_ || dismissing_) return;
    dismissing_ = true;
    double seconds = kFadeOut;
    if (direction != 0) {
        seconds = kSlideOut;
        const QRect from = panel_->geometry();
        // A panel 380 wide moves 380 + 60 = 440 pixels, to the left when direction is negative.
        const int shift = int(from.width() + kSlideExtra) * (direction > 0 ? 1 : -1);
        QPointer<OcrTextPreviewPanel> panel(panel_);
        auto* slide = new QVariantAnimation(panel_);
        slide->setStartValue(from.topLeft());
        slide->setEndValue(from.topLeft() + QPoint(shift, 0));
        slide->setDuration(int(seconds * 1000));
        connect(slide, &QVariantAnimation::valueChanged, panel_, [panel](const QVariant& v) {
            if (panel) panel->move(v.toPoint());
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    animateOpacity(0, seconds);
    OcrTextPreviewPanel* animated = panel_;
    // The panel closes when its animation has run; a newer preview that took
    // its place in the meantime is left alone.
    closeTask_.start(seconds, [this, animated] {
        if (panel_ != animated) return;
        view_ = nullptr;
        currentText_.clear();
        currentBarcodes_.clear();
        panel_ = nullptr;
        dismissing_ = false;
        closePanel(animated);
    });
}

// Follows a height change the view has already made to itself. QRect's bottom() is the last row
// inside: a panel with top 580 and height 200 has bottom() 779, so at height 300 its new top is
// 779 + 1 - 300 = 480.
void OcrTextPreviewController::resizePanel(QSize size) {
    if (!panel_) return;
    const QRect current = panel_->geometry();
    QRect bounds = s_.displays.screenSpace().toQtAligned(kFallbackFrame);
    bool found = false;
    // The first listed display that the panel overlaps supplies the bounds, even if more of the
    // panel lies on another.
    for (const DisplayGeometry& d : s_.displays.displays()) {
        if (s_.displays.screenSpace().toQtAligned(d.frame).intersects(current)) {
            bounds = s_.displays.screenSpace().toQtAligned(d.visibleFrame);
            found = true;
            break;
        }
    }
    if (!found && !s_.displays.displays().empty())
        bounds = s_.displays.screenSpace().toQtAligned(s_.displays.displays().front().visibleFrame);
    // Right and bottom edges stay; the panel grows and shrinks at its top.
    QRect next(current.right() + 1 - size.width(), current.bottom() + 1 - size.height(), size.width(),
               size.height());
    // Later clamps win: a panel taller than the area ends up aligned with the bottom and reaches
    // past the top.
    if (next.top() < bounds.top()) next.moveTop(bounds.top());
    if (next.bottom() > bounds.bottom()) next.moveBottom(bounds.bottom());
    if (next.right() > bounds.right()) next.moveRight(bounds.right());
    panel_->setGeometry(next);
}

// Saves the choice so that show can offer it in the next preview; a code that is not a concrete
// language is ignored.
void OcrTextPreviewController::setTarget(const QString& code) {
    if (!TranslateLanguages::isConcrete(code)) return;
    AppSettings next = s_.settings.settings();
    next.translate.targetLanguage = code;
    s_.settings.setSettings(std::move(next));
}

void OcrTextPreviewController::requestTranslation(const QString& target) {
    OcrTextPreviewView* view = view_;
    if (!view || !s_.translation) return;
    const QString trimmed = currentText_.trimmed();
    if (trimmed.isEmpty()) return;
    beginAction();
    // Once the user asks for a translation the preview stays.
    dismissTask_.cancel();
    // Done before the consent question, so an earlier request's answer cannot land while the
    // dialog is open.
    cancelTranslation();
    if (!ensureNetworkConsent()) {
        view->abortTranslation();
        return;
    }
    // The question runs modally, and the preview may have been closed or replaced meanwhile; then
    // nothing is sent.
    if (view_ != view) return;
    // On a new controller the first show moves the counter to 1, and the first request moves it to
    // 2 by cancelling and to 3 here. Picking another language makes it 5, so an outcome carrying 3
    // is dropped.
    const std::uint64_t token = ++translationGeneration_;
    translationReceiver_ = std::make_unique<QObject>();
    QPointer<OcrTextPreviewView> guard(view);
    s_.translation->translate(trimmed, TranslateLanguages::autoCode(), target, translationReceiver_.get(),
                              [this, token, guard](ITranslationService::Outcome outcome) {
                                  if (translationGeneration_ != token || !guard || view_ != guard) return;
                                  if (const auto* result = std::get_if<TranslationResult>(&outcome))
                                      guard->setTranslationOutcome(result->text, std::nullopt);
                                  else
                                      guard->setTranslationOutcome(
                                          {}, std::get<TranslationError>(outcome).message());
                              });
}

// Raising the counter makes an outcome already on its way fail its token check.
void OcrTextPreviewController::cancelTranslation() {
    translationReceiver_.reset();
    ++translationGeneration_;
}

// Acceptance is stored and ends the asking; a refusal is not, so the next request asks again.
bool OcrTextPreviewController::ensureNetworkConsent() {
    if (s_.settings.settings().translate.hasAcceptedNetworkTranslation) return true;
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.message = QStringLiteral("Use Google Translate?");
    alert.informativeText = QStringLiteral(
        "Tarnwick will send the text it copied from the screen to Google Translate. This is the only "
        "part of Tarnwick that sends screen text off your computer.\n\nYou can turn this off at any "
        "time in Settings \u203A Translate.");
    alert.buttons = {QStringLiteral("Enable and Translate"), QStringLiteral("Cancel")};
    if (s_.dialogs.runModal(alert) != Alert::kFirstButton) return false;
    // Read again after the dialog, so changes made while it was open are not overwritten.
    AppSettings next = s_.settings.settings();
    next.translate.hasAcceptedNetworkTranslation = true;
    s_.settings.setSettings(std::move(next));
    return true;
}

void OcrTextPreviewController::copyText(const QString& text, const QString& toast) {
    if (text.isEmpty()) return;
    // The toast appears only if the clipboard took the text.
    if (s_.clipboard.setText(text)) s_.hud.show(toast, kCopiedToastSeconds, kToastFade);
}

void OcrTextPreviewController::beginAction() {
    ++actionGeneration_;
    if (view_) view_->showNotice({});
}

void OcrTextPreviewController::perform(const OcrPreviewAction& action) {
    // Returns before beginAction, so a separator neither clears a notice nor outdates a pending
    // link.
    if (action.kind == OcrPreviewAction::Kind::separator) return;
    beginAction();
    switch (action.kind) {
        case OcrPreviewAction::Kind::open:
        case OcrPreviewAction::Kind::search: {
            if (!action.url.isValid() || !s_.openUrl) break;
            QPointer<OcrTextPreviewController> self(this);
            QPointer<OcrTextPreviewView> view(view_);
            const QUrl url = action.url;
            // Taken after beginAction raised it, so the next action makes this link's late failure
            // report stale.
            const std::uint64_t token = actionGeneration_;
            s_.openUrl(url, [self, view, url, token](bool opened) {
                // A notice is about the action that caused it: one the user
                // has followed with another says nothing any more.
                if (opened || !self || !view || self->view_ != view || self->actionGeneration_ != token)
                    return;
                qCDebug(ocrLog, "Nothing opened a %s link", qUtf8Printable(url.scheme()));
                // The preview stays until the user has read why.
                self->dismissTask_.cancel();
                view->showNotice(openFailureText(url));
            });
            break;
        }
        case OcrPreviewAction::Kind::copy:
            copyText(action.text, QStringLiteral("Copied"));
            break;
        case OcrPreviewAction::Kind::copyMarkdown:
            copyText(action.text, QStringLiteral("Copied"));
            break;
        case OcrPreviewAction::Kind::separator:
            break;
    }
}

QString OcrTextPreviewController::openFailureText(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto") return QStringLiteral("No email program is set up to write to this address.");
    if (scheme == u"tel") return QStringLiteral("No program is set up to make calls.");
    return QStringLiteral("No web browser is set up to open links.");
}

void OcrTextPreviewController::showActionsMenu(QPoint at) {
    if (!view_) return;
    const OcrActionSet set(currentText_, currentBarcodes_);
    // popup returns at once, so the menu must outlive this call: it deletes itself on closing, and
    // goes with the panel if that is deleted first.
    auto* menu = new QMenu(QStringLiteral("Actions"), panel_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<OcrTextPreviewController> self(this);
    const std::vector<OcrPreviewAction> actions = OcrPreviewAction::menuFor(set, s_.hasHandler);
    // Which kinds of action were offered, never what they carry.
    QStringList kinds;
    for (const OcrPreviewAction& action : actions) kinds << action.symbol;
    qCDebug(ocrLog, "Actions menu: %s", qUtf8Printable(kinds.join(u' ')));
    for (const OcrPreviewAction& action : actions) {
        if (action.kind == OcrPreviewAction::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        // The entry is captured by value because the actions vector is gone by the time the user
        // picks one.
        QAction* item = menu->addAction(action.title, menu, [self, action] {
            if (self) self->perform(action);
        });
        item->setIcon(IconRegistry::icon(action.symbol, menu->palette().color(QPalette::Text)));
    }
    menu->popup(at);
}

}  // namespace tolva
