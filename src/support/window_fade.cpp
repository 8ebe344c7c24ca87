/*
 * Builds an animation whose every step is written to a window's opacity, and leaves starting it to
 * the caller.
 */
#include "support/window_fade.h"

#include <QVariantAnimation>
#include <QWidget>

namespace tolva {

QVariantAnimation* windowOpacityAnimation(QWidget& window, QObject* owner, double from, double to,
                                          int milliseconds) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(milliseconds);
    QWidget* target = &window;
    // The window is the connection's context, so when it is destroyed first the steps stop
    // reaching it, even if the owner keeps the animation running.
    QObject::connect(animation, &QVariantAnimation::valueChanged, target,
                     [target](const QVariant& value) { target->setWindowOpacity(value.toDouble()); });
    return animation;
}

}  // namespace tolva
