#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/scheduler.h"
#include "platform/x11/x11_window_destroy_watch.h"

class QVariantAnimation;

namespace tolva {

class ToastPanel;

// The program's one transient toast: a single line of text at the top centre
// of the screen under the pointer that stays for a while and fades out. A new
// message replaces the one on screen. `HUD::shared()` is the instance the
// program uses; tests build their own with a fake scheduler.
class HUD final : public QObject {
    Q_OBJECT
public:
    // `compositorRunning` tells whether translucency works (asked once, when
    // the window is made); `pointer` gives the pointer in desktop pixels.
    HUD(IScheduler& scheduler, std::function<bool()> compositorRunning, std::function<QPoint()> pointer = {},
        QObject* parent = nullptr);
    ~HUD() override;

    static HUD& shared();
    // Deletes the shared instance and its window now, if there is one. The
    // program does so before its application object goes: the application
    // closes its windowing down before it deletes what it owns.
    static void releaseShared();

    static constexpr double kDefaultDuration = 1.6;
    static constexpr double kDefaultFadeDuration = 0.18;
    static constexpr double kFadeInDuration = 0.12;
    // A window of ours with this property true stays uncovered: the toast
    // goes below it (the drawing's toolbar, at the toast's own place).
    static constexpr const char* kKeepClearProperty = "tolvaToastKeepsClear";

    // Shows `message` for `duration` seconds, then fades it out over
    // `fadeDuration` seconds (at least 0.01). An empty message changes nothing.
    // With `onClick`, a click on the toast runs it and hides the toast; other
    // toasts let clicks through.
    void show(const QString& message, double duration, double fadeDuration,
              std::function<void()> onClick = {});
    // Fades the toast out now and drops its pending hide.
    void hide();
    // Takes the toast off the screen at once, with no fade: for a toast that
    // said what is now shown in its place.
    void hideNow();

    // For tests and for leaving the toast out of captures.
    bool isOnScreen() const;
    QString message() const;
    QRect panelGeometry() const;
    QWidget* panelWidget() const;
    double fadeOutDuration() const { return fadeOutDuration_; }
    bool hasPendingHide() const { return hideTask_.isPending(); }

private:
    HUD(std::unique_ptr<IScheduler> ownScheduler, std::function<bool()> compositorRunning);
    ToastPanel& ensurePanel();
    void animateOpacity(double to, double seconds);
    void finishFadeOut(IScheduler::TaskId id);
    // Another program destroyed the toast's window: the next toast builds a
    // new one (the toolkit would go on showing the dead one, unseen).
    void panelDestroyed();

    // Set only for the shared instance, which runs on real time.
    std::unique_ptr<IScheduler> ownScheduler_;
    IScheduler& scheduler_;
    std::function<bool()> compositorRunning_;
    std::function<QPoint()> pointer_;
    std::unique_ptr<ToastPanel> panel_;
    QPointer<QVariantAnimation> animation_;
    ScheduledTask hideTask_;
    ScheduledTask goneTask_;
    X11WindowDestroyWatch destroyWatch_;
    // Fade-outs still running; a later show does not cancel them.
    std::vector<IScheduler::TaskId> fades_;
    double fadeOutDuration_ = kDefaultFadeDuration;
};

}  // namespace tolva
