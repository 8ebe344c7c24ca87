#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QUrl>

#include "common/i_ocr_text_preview_controller.h"
#include "platform/scheduler.h"

class QVariantAnimation;

namespace tolva {

class Dialogs;
class HUD;
class IClipboard;
class IDisplayList;
class ITranslationService;
class OcrTextPreviewPanel;
class OcrTextPreviewView;
struct OcrPreviewAction;
class SettingsStore;

// Shows the copied text in a small floating panel in the bottom-right corner
// of the display it came from, with its follow-up actions and, when a
// translation service is given, the inline translation (after the user's
// consent). At most one preview exists; a new one replaces the old at once.
class OcrTextPreviewController final : public QObject, public IOcrTextPreviewController {
    Q_OBJECT
public:
    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        HUD& hud;
        IClipboard& clipboard;
        const IDisplayList& displays;
        Dialogs& dialogs;
        // Null: the preview offers no translation.
        ITranslationService* translation = nullptr;
        // Hands a link to the desktop's handler for its scheme; calls `done`
        // later, on this thread, when it knows whether that failed (or never).
        std::function<void(const QUrl&, std::function<void(bool opened)> done)> openUrl;
        // Whether the desktop has a program for a link scheme, from what is
        // known now (never waits); null: all do.
        std::function<bool(const QString& scheme)> hasHandler;
    };

    static constexpr int kMargin = 20;
    static constexpr double kFadeIn = 0.14;
    static constexpr double kFadeOut = 0.14;
    static constexpr double kSlideOut = 0.18;

    explicit OcrTextPreviewController(Services services, QObject* parent = nullptr);
    ~OcrTextPreviewController() override;

    void show(const QString& text, const QStringList& barcodes, int autoDismissSeconds,
              const std::optional<DisplayGeometry>& display) override;
    void dismissImmediately() override;

    OcrTextPreviewPanel* panel() const { return panel_; }
    OcrTextPreviewView* view() const { return view_; }
    bool isDismissing() const { return dismissing_; }
    bool hasPendingAutoDismiss() const { return dismissTask_.isPending(); }

    // What the view's "Actions" menu does with an entry.
    void perform(const OcrPreviewAction& action);
    // What the panel says when nothing could open a link of `url`'s kind.
    static QString openFailureText(const QUrl& url);

private:
    void dismiss(double direction);
    void resizePanel(QSize size);
    void requestTranslation(const QString& target);
    void cancelTranslation();
    bool ensureNetworkConsent();
    void setTarget(const QString& code);
    void copyText(const QString& text, const QString& toast);
    // Each action the user takes clears what the footer said about the one
    // before.
    void beginAction();
    void showActionsMenu(QPoint at);
    void closePanel(OcrTextPreviewPanel* panel);
    void animateOpacity(double to, double seconds);

    Services s_;
    OcrTextPreviewPanel* panel_ = nullptr;
    OcrTextPreviewView* view_ = nullptr;
    ScheduledTask dismissTask_;
    ScheduledTask closeTask_;
    std::unique_ptr<QObject> translationReceiver_;
    std::uint64_t translationGeneration_ = 0;
    std::uint64_t actionGeneration_ = 0;
    QString currentText_;
    QStringList currentBarcodes_;
    bool dismissing_ = false;
    QPointer<QVariantAnimation> animation_;
};

}  // namespace tolva
