#pragma once

class QObject;
class QVariantAnimation;
class QWidget;

namespace tolva {

// An animation (not started) of `window`'s opacity from `from` to `to` over
// `milliseconds`, owned by `owner`. It only draws: when a window shows or
// goes is decided elsewhere, so nothing waits on a compositor.
QVariantAnimation* windowOpacityAnimation(QWidget& window, QObject* owner, double from, double to,
                                          int milliseconds);

}  // namespace tolva
