#include "support/hud.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

#include "platform/qt_scheduler.h"
#include "platform/screen_space.h"
#include "platform/screen_work_area.h"
#include "platform/x11/x11_window_system.h"
#include "support/toast_layout.h"
#include "support/toast_panel.h"
#include "support/window_fade.h"

namespace tolva {

HUD::HUD(IScheduler& scheduler, std::function<bool()> compositorRunning, std::function<QPoint()> pointer,
         QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      compositorRunning_(std::move(compositorRunning)),
      pointer_(std::move(pointer)),
      hideTask_(scheduler),
      goneTask_(scheduler) {
    if (!pointer_) pointer_ = [] { return QCursor::pos(); };
}

HUD::HUD(std::unique_ptr<IScheduler> ownScheduler, std::function<bool()> compositorRunning)
    : HUD(*ownScheduler, std::move(compositorRunning), {}, QCoreApplication::instance()) {
    ownScheduler_ = std::move(ownScheduler);
}

HUD::~HUD() {
    for (IScheduler::TaskId id : fades_) scheduler_.cancel(id);
    // The shared toast belongs to the application object, which deletes it
    // after it has closed its windows and its windowing down: a widget
    // destroyed then crashes the exit. The process is ending; its window is
    // already gone.
    if (!QCoreApplication::instance()) (void)panel_.release();
}

namespace {
QPointer<HUD>& sharedInstance() {
    static QPointer<HUD> instance;
    return instance;
}
}  // namespace

HUD& HUD::shared() {
    // Owned by the application object, so that it goes at the latest with
    // it; the window itself is made on the first message.
    QPointer<HUD>& instance = sharedInstance();
    if (!instance) {
        auto windowSystem = std::make_shared<X11WindowSystem>();
        instance = new HUD(std::make_unique<QtScheduler>(),
                           [windowSystem] { return windowSystem->compositorRunning(); });
    }
    return *instance;
}

void HUD::releaseShared() { delete sharedInstance().data(); }

ToastPanel& HUD::ensurePanel() {
    if (!panel_) panel_ = std::make_unique<ToastPanel>(compositorRunning_ && compositorRunning_());
    return *panel_;
}

void HUD::show(const QString& message, double duration, double fadeDuration, std::function<void()> onClick) {
    if (message.isEmpty()) return;
    hideTask_.cancel();
    fadeOutDuration_ = std::isnan(fadeDuration) ? 0.01 : std::max(fadeDuration, 0.01);

    ToastPanel& panel = ensurePanel();
    panel.setMessage(message);
    if (onClick) {
        panel.setClickAction([this, onClick = std::move(onClick)] {
            hide();
            onClick();
        });
    } else {
        panel.setClickAction({});
    }

    const ScreenSpace space = ScreenSpace::current();
    std::vector<ToastLayout::Screen> screens;
    std::optional<std::size_t> mainScreen;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (qsizetype i = 0; i < all.size(); ++i) {
        screens.push_back({space.toModel(all[i]->geometry()), space.toModel(screenWorkArea(all[i]))});
        if (all[i] == QGuiApplication::primaryScreen()) mainScreen = std::size_t(i);
    }
    std::vector<Rect> keepClear;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(kKeepClearProperty).toBool())
            keepClear.push_back(space.toModel(w->geometry()));
    const Rect frame = ToastLayout::frame(panel.labelWidth(), screens, space.pixelToModel(pointer_()),
                                          mainScreen, keepClear);
    const QRectF desktop = space.toQt(frame);
    panel.setGeometry(QRect(int(std::lround(desktop.x())), int(std::lround(desktop.y())),
                            int(std::lround(frame.width())), int(ToastLayout::kHeight)));
    panel.setWindowOpacity(0);
    panel.show();
    panel.raise();
    // Dealt with after the toolkit's event handling, never inside it.
    destroyWatch_.watch(panel.windowHandle(), [this] { goneTask_.start(0, [this] { panelDestroyed(); }); });
    animateOpacity(1, kFadeInDuration);

    hideTask_.start(duration, [this] { hide(); });
}

void HUD::hide() {
    hideTask_.cancel();
    if (!panel_ || !panel_->isVisible()) return;
    animateOpacity(0, fadeOutDuration_);
    // The fade's end decides whether the window goes; a toast shown during the
    // fade has its own pending hide and stays.
    auto id = std::make_shared<IScheduler::TaskId>(0);
    *id = scheduler_.schedule(fadeOutDuration_, [this, id] { finishFadeOut(*id); });
    fades_.push_back(*id);
}

void HUD::hideNow() {
    hideTask_.cancel();
    if (animation_) animation_->stop();
    if (panel_) panel_->hide();
}

void HUD::finishFadeOut(IScheduler::TaskId id) {
    std::erase(fades_, id);
    if (hideTask_.isPending() || !panel_) return;
    panel_->hide();
}

void HUD::panelDestroyed() {
    if (!panel_) return;
    hideTask_.cancel();
    if (animation_) animation_->stop();
    destroyWatch_.discard([this] { panel_.reset(); });
}

void HUD::animateOpacity(double to, double seconds) {
    // The fades are only drawn; when the toast goes is decided by the
    // scheduler, so that it does not depend on a compositor.
    if (animation_) animation_->stop();
    QVariantAnimation* animation =
        windowOpacityAnimation(*panel_, this, panel_->windowOpacity(), to, int(std::lround(seconds * 1000)));
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool HUD::isOnScreen() const { return panel_ && panel_->isVisible(); }

QString HUD::message() const { return panel_ ? panel_->message() : QString(); }

QRect HUD::panelGeometry() const { return panel_ ? panel_->geometry() : QRect(); }

QWidget* HUD::panelWidget() const { return panel_.get(); }

}  // namespace tolva
