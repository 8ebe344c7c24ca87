#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>

#include "common/i_translator_controller.h"
#include "common/kept_panel.h"
#include "platform/running_application.h"
#include "platform/scheduler.h"

class QWidget;

namespace tolva {

class FocusRestorer;
class HUD;
class IClipboard;
class IDefaultsStore;
class ITranslationService;
class IWindowSystem;
class SettingsStore;
class TranslatorModel;
class TranslatorView;

// The floating translator window, above ordinary windows on every desktop.
// It is built on the first show and hidden by its close button, which gives
// the focus back to the program the user came from; left hidden a while, it
// is let go and built again at the next show. The text and the translation
// are the model's, which lives as long as the controller.
class TranslatorController final : public QObject, public ITranslatorController {
public:
    // The saved frame of the window in the user defaults.
    static const QString frameKey;
    static constexpr QSize kDefaultSize{560, 480};

    struct Services {
        SettingsStore& settings;
        IScheduler& scheduler;
        FocusRestorer& focus;
        IWindowSystem& windowSystem;
        IDefaultsStore& defaults;
        IClipboard& clipboard;
        HUD& hud;
        // Hands a link to the desktop's browser.
        std::function<bool(const QUrl&)> openUrl;
        // The pointer in Qt's screen coordinates, to open on the display under it.
        std::function<QPoint()> pointer;
    };

    TranslatorController(Services services, std::unique_ptr<ITranslationService> service);
    ~TranslatorController() override;

    void show() override;
    void hide();
    void applyDefaults() override;
    bool isPanelVisible() const override;

    // Centred on `visibleArea`, 30 px above its middle.
    static QRect defaultFrame(const QRect& visibleArea, QSize size = kDefaultSize);

    QWidget* panel() const;
    TranslatorView* view() const { return view_; }
    TranslatorModel& model() { return *model_; }

private:
    void ensurePanel();
    QRect initialFrame() const;

    Services s_;
    std::unique_ptr<ITranslationService> service_;
    std::unique_ptr<TranslatorModel> model_;
    std::unique_ptr<QWidget> panel_;
    TranslatorView* view_ = nullptr;
    KeptPanel keeper_;
};

}  // namespace tolva
