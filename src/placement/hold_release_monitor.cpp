/*
 * Watches a held shortcut from two sides, application key events and a repeating timer, and both
 * end in finish(). Events can report at once; the timer waits out the grace period and covers what
 * the events miss. The callback runs at most once, because didFinish_ is set first and blocks
 * every later path, start() included. It must not delete the monitor directly, as the tick and the
 * event filter still use it after the callback returns.
 */
#include "placement/hold_release_monitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/keyboard_state.h"

namespace tolva {

namespace {

bool isModifier(int key) {
    switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

}  // namespace

HoldReleaseMonitor::HoldReleaseMonitor(KeyCombo combo, std::function<void()> onRelease,
                                       IKeyboardState& keyboard, IScheduler& scheduler)
    : combo_(combo),
      onRelease_(std::move(onRelease)),
      keyboard_(keyboard),
      scheduler_(scheduler),
      tick_(scheduler),
      startedAt_(scheduler.now()) {}

HoldReleaseMonitor::~HoldReleaseMonitor() { stop(); }

void HoldReleaseMonitor::start() {
    if (running_ || didFinish_) return;
    running_ = true;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    scheduleTick();
}

// Stopping leaves didFinish_ alone, so a monitor stopped before its report can be started again.
void HoldReleaseMonitor::stop() {
    if (!running_) return;
    running_ = false;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    tick_.cancel();
}

void HoldReleaseMonitor::scheduleTick() {
    tick_.start(kPollInterval, [this] {
        poll();
        // poll() may have stopped the monitor; rearming then would keep it ticking.
        if (running_) scheduleTick();
    });
}

bool HoldReleaseMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Each key event reaches the filter once per receiver in its chain;
        // only the window's copy is taken.
        if (watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            handleKey(event->type() == QEvent::KeyPress, key->nativeScanCode(), key->isAutoRepeat(),
                      isModifier(key->key()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoldReleaseMonitor::handleKey(bool press, std::uint32_t scanCode, bool autoRepeat, bool isModifierKey) {
    if (didFinish_ || !running_ || autoRepeat) return;
    bool released = false;
    // An unreadable key state counts as released here; only a definite "down" keeps the hold.
    if (!press && keyboard_.keyCodeOfScanCode(scanCode) == combo_.keyCode)
        // A repeating key reports ups and downs while it stays held.
        released = keyboard_.isKeyDown(combo_.keyCode) != std::optional<bool>(true);
    else if (isModifierKey)
        released = !modifiersHeld(keyboard_.heldModifiers());
    if (released) finish();
}

void HoldReleaseMonitor::poll() {
    if (didFinish_) return;
    if (!checkedInitialKeyState_) {
        checkedInitialKeyState_ = true;
        // Only a key seen down on this first tick can later end the hold by no longer reading as
        // down; otherwise polling relies on the modifiers alone.
        keyStateIsReadable_ = keyboard_.isKeyDown(combo_.keyCode) == std::optional<bool>(true);
        return;
    }
    // A tick that falls on the end of the grace period counts as after it.
    if (scheduler_.now() - startedAt_ < kGracePeriod - 1e-9) return;
    if (modifiersHeld(keyboard_.heldModifiers())) {
        if (!keyStateIsReadable_) return;
        if (keyboard_.isKeyDown(combo_.keyCode) == std::optional<bool>(true)) return;
    }
    finish();
}

void HoldReleaseMonitor::finish() {
    didFinish_ = true;
    stop();
    if (onRelease_) onRelease_();
}

}  // namespace tolva
