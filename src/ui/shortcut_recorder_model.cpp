/*
 * Turns the key events of one window into a shortcut, a cleared binding or a cancelled recording.
 * begin() installs an application-wide event filter and tries to grab the keyboard; eventFilter()
 * passes presses to handle(), which refuses one with a warning or ends the recording. A result
 * leaves through commit(), and every ending runs finish(), which undoes what begin() set up.
 * handleFlags() is a separate input path for Fn alone and shares the fn flags with handle().
 */
#include "ui/shortcut_recorder_model.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include "support/log.h"
#include "support/shortcut_recorder_notifier.h"
#include "ui/shortcut_recording_coordinator.h"

namespace tolva {
namespace {
constexpr std::uint32_t kDelete = 51;
constexpr std::uint32_t kForwardDelete = 117;
constexpr std::uint32_t kEscape = 53;
}  // namespace

ShortcutRecorderModel::ShortcutRecorderModel(ShortcutRecorderNotifier* notifier, QObject* parent)
    : QObject(parent), notifier_(notifier) {}

ShortcutRecorderModel::~ShortcutRecorderModel() { finish(); }

void ShortcutRecorderModel::setWarning(std::optional<QString> warning) {
    warning_ = std::move(warning);
    emit changed();
}

void ShortcutRecorderModel::begin(ShortcutRecordingCoordinator* coordinator, Commit onCommit,
                                  QWidget* window) {
    if (monitorInstalled_) return;
    if (!window) {
        setWarning(QString::fromLatin1(noWindowWarning));
        return;
    }
    coordinator_ = coordinator;
    onCommit_ = std::move(onCommit);
    hostWindow_ = window->window();
    warning_.reset();
    isRecording_ = true;
    // Another recorder's recording ends here, its end announced before ours begins.
    if (coordinator_) coordinator_->begin(this);
    if (notifier_) notifier_->postDidBegin();
    keys_ = RecorderKeyReader::forCurrentKeyboard();
    qApp->installEventFilter(this);
    monitorInstalled_ = true;
    // windowHandle() is null until the window has a native handle. A recording without the grab
    // still runs, on the keys the desktop delivers to this window.
    if (QWindow* handle = hostWindow_->windowHandle()) {
        holdsKeyboard_ = handle->setKeyboardGrabEnabled(true);
        if (!holdsKeyboard_) qCDebug(Log::hotkeys, "The shortcut recorder could not take the keyboard");
    }
    emit changed();
}

void ShortcutRecorderModel::finish() {
    const bool wasRecording = isRecording_;
    if (monitorInstalled_) {
        qApp->removeEventFilter(this);
        monitorInstalled_ = false;
    }
    if (holdsKeyboard_) {
        if (hostWindow_ && hostWindow_->windowHandle())
            hostWindow_->windowHandle()->setKeyboardGrabEnabled(false);
        holdsKeyboard_ = false;
    }
    // Kept in a local because the fields are cleared before anyone is notified, so listeners find
    // the recorder idle.
    ShortcutRecordingCoordinator* coordinator = coordinator_;
    coordinator_ = nullptr;
    hostWindow_ = nullptr;
    onCommit_ = nullptr;
    isRecording_ = false;
    warning_.reset();
    fnIsDown_ = fnKeyPressed_ = false;
    if (coordinator) coordinator->clearIfActive(this);
    // A call while idle posts no end, which keeps starts and ends paired.
    if (wasRecording && notifier_) notifier_->postDidEnd();
    emit changed();
}

void ShortcutRecorderModel::commit(std::optional<KeyCombo> combo) {
    // Copied first because finish() empties onCommit_; the callback then runs with the grab
    // released and the recorder ready for another begin().
    Commit callback = onCommit_;
    finish();
    if (callback) callback(combo);
}

bool ShortcutRecorderModel::handle(const KeyPress& press) {
    if (!isRecording_) return false;
    if (!press.macKeyCode) return true;  // a key with no place in the model is swallowed
    const std::uint32_t code = *press.macKeyCode;
    // Tested before the modifiers, so Delete clears the binding even with Ctrl held. The callback
    // receives nullopt, whereas Escape below ends without calling it.
    if (code == kDelete || code == kForwardDelete) {
        commit(std::nullopt);
        return true;
    }
    if (code == kEscape) {
        finish();
        return true;
    }
    // Pressing Ctrl on the way to Ctrl+K arrives here first; it must neither commit nor warn.
    if (RecorderKeyReader::isModifierKey(code)) return true;
    if (press.function) {
        fnKeyPressed_ = true;
        setWarning(QString::fromLatin1(fnWithKeyWarning));
        return true;
    }
    // Other modifier bits are dropped from both the test and the stored combination. Shift+K
    // leaves only shift and is refused; Ctrl+Shift+K passes and keeps both.
    const ModifierSet mods = press.modifiers & (ModifierSet::control | ModifierSet::option |
                                                ModifierSet::shift | ModifierSet::command);
    if (!mods.contains(ModifierSet::control) && !mods.contains(ModifierSet::option) &&
        !mods.contains(ModifierSet::command)) {
        setWarning(QString::fromLatin1(needsModifierWarning));
        return true;
    }
    commit(KeyCombo(code, mods));
    return true;
}

// Fn commits on release, since only then is it known that no other key joined it. Fn down, K, Fn
// up ends in a warning with the recording still running; a following Fn down and up commits.
void ShortcutRecorderModel::handleFlags(bool functionHeld) {
    if (!isRecording_) return;
    if (functionHeld) {
        if (fnIsDown_) return;
        fnIsDown_ = true;
        fnKeyPressed_ = false;
        setWarning(QString::fromLatin1(releaseFnWarning));
        return;
    }
    if (!fnIsDown_) return;
    fnIsDown_ = false;
    if (fnKeyPressed_) {
        fnKeyPressed_ = false;
        setWarning(QString::fromLatin1(fnAfterKeyWarning));
        return;
    }
    commit(KeyCombo(KeyCombo::functionKeyCode, ModifierSet::function));
}

bool ShortcutRecorderModel::belongsToHost(QObject* object) const {
    if (!hostWindow_) return false;
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window() == hostWindow_;
    if (auto* window = qobject_cast<QWindow*>(object)) return window == hostWindow_->windowHandle();
    return false;
}

bool ShortcutRecorderModel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!hostWindow_) return false;
    if (!belongsToHost(watched)) return false;
    if (type == QEvent::ShortcutOverride) {
        // The window's own shortcuts (the menu's keys) must not take the press.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyRelease) return true;
    // A press reaches the window first and is consumed there, so the
    // focused widget never sees it; one sent straight to a widget is read
    // there.
    auto* key = static_cast<QKeyEvent*>(event);
    KeyPress press{keys_.macKeyCode(*key), RecorderKeyReader::modifiers(key->modifiers())};
    handle(press);
    return true;
}

}  // namespace tolva
