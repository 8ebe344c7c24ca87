/*
 * Runs the translator window: a long-lived model holds the state, while the panel and its view are
 * built on demand and may be dropped and built again. show() makes sure the panel exists, places
 * it, activates it and puts the focus in the source editor; hide() goes through the keeper, which
 * also decides when the panel is dropped. view_ points into the panel, so the two are set and
 * cleared together. onChange reports showing, hiding and the loss of a destroyed window.
 */
#include "translate/translator_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "common/i_translation_service.h"
#include "platform/defaults_store.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_hints.h"
#include "support/focus_restorer.h"
#include "support/menu_key_scope.h"
#include "support/settings_store.h"
#include "translate/translator_model.h"
#include "translate/translator_view.h"

namespace tolva {

const QString TranslatorController::frameKey = QStringLiteral("Tarnwick.TranslatorWindow");

TranslatorController::TranslatorController(Services services, std::unique_ptr<ITranslationService> service)
    : s_(std::move(services)),
      service_(std::move(service)),
      keeper_({s_.scheduler, s_.defaults, s_.windowSystem, s_.focus}, frameKey, [this] { hide(); }) {
    const TranslatePreferences& preferences = s_.settings.settings().translate;
    SettingsStore* settings = &s_.settings;
    model_ = std::make_unique<TranslatorModel>(
        TranslatorModel::Services{
            *service_, s_.scheduler, s_.clipboard, s_.hud,
            [settings] { return settings->settings().translate.hasAcceptedNetworkTranslation; }, s_.openUrl},
        preferences.resolvedSourceLanguage(), preferences.resolvedTargetLanguage());
    model_->onChange = [this] {
        // The model outlives the view and can change while no panel exists.
        if (view_) view_->refresh();
    };
    // The text, the languages and the translation are the model's; a view
    // built again shows them as they were.
    keeper_.dropWhenLongHidden([this] {
        // The panel owns the view, so the pointer is cleared before the reset deletes what it
        // points to.
        view_ = nullptr;
        panel_.reset();
    });
    // So is a window another program destroyed, at its next showing.
    keeper_.rebuildWhenDestroyed([this] {
        view_ = nullptr;
        panel_.reset();
        // Told here but not after a long hide, where the panel was already out of sight and hide()
        // had reported it.
        if (onChange) onChange();
    });
}

TranslatorController::~TranslatorController() {
    // The view reads the model while it goes.
    model_->onChange = nullptr;
    panel_.reset();
}

QWidget* TranslatorController::panel() const { return panel_.get(); }

bool TranslatorController::isPanelVisible() const { return panel_ && panel_->isVisible(); }

QRect TranslatorController::defaultFrame(const QRect& area, QSize size) {
    // Centred, then raised by 30 pixels: a 400 by 300 window in a 1920 by 1080 area at the origin
    // gets x = 760 and y = 390 - 30 = 360.
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2 - 30, size.width(), size.height());
}

QRect TranslatorController::initialFrame() const {
    // A saved frame wins; otherwise the window is centred in the area under the pointer, or under
    // the point (0, 0) when no pointer source was given.
    return keeper_.savedFrame(TranslatorView::kMinimumSize)
        .value_or(defaultFrame(KeptPanel::visibleAreaUnder(s_.pointer ? s_.pointer() : QPoint())));
}

void TranslatorController::ensurePanel() {
    // Does nothing while a panel exists, so show() can call it every time, also after the keeper
    // dropped the last one.
    if (panel_) return;
    panel_ = std::make_unique<QWidget>(
        nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    panel_->setWindowTitle(QStringLiteral("Translate"));
    panel_->setAccessibleName(QStringLiteral("Translator"));
    panel_->setMinimumSize(TranslatorView::kMinimumSize);
    panel_->setGeometry(initialFrame());
    panel_->winId();  // the native window exists before the hints go on
    X11WindowHints::makeStickyUtility(panel_->windowHandle());
    keeper_.watch(panel_.get());
    MenuKeyScope::takeMenuKeys(panel_.get(), MenuKeyScope::WindowCommands::closeOnly);

    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TranslatorView(*model_, panel_.get());
    layout->addWidget(view_);
}

void TranslatorController::show() {
    ensurePanel();
    // Must come before the activation below, after which the front window would be this panel.
    keeper_.rememberFrontmost();
    keeper_.placeForShowing(TranslatorView::kMinimumSize,
                            defaultFrame(KeptPanel::visibleAreaUnder(s_.pointer ? s_.pointer() : QPoint())));
    panel_->show();
    panel_->raise();
    s_.windowSystem.activateOwnWindow(panel_->windowHandle());
    // view_ is set here because ensurePanel() creates it together with the panel.
    view_->focusSourceEditor();
    if (onChange) onChange();
}

void TranslatorController::hide() {
    // A repeated hide stops here, so onChange is not told of a change that did not happen.
    if (!isPanelVisible()) return;
    keeper_.hide();
    if (onChange) onChange();
}

void TranslatorController::applyDefaults() {
    const TranslatePreferences& preferences = s_.settings.settings().translate;
    // The model took its languages from the settings only once, at construction; this call brings
    // in later changes and replaces the languages it has now.
    model_->setLanguages(preferences.resolvedSourceLanguage(), preferences.resolvedTargetLanguage());
}

}  // namespace tolva
