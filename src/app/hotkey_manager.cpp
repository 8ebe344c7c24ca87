#include "app/hotkey_manager.h"

#include <algorithm>
#include <set>

#include "support/log.h"
#include "support/shortcut_recorder_notifier.h"

namespace tolva {
namespace {

// `duplicate`: a combination an earlier action of ours has in the same set;
// the settings show both rows as sharing it, and it is no failure of the
// desktop's.
enum class Kind { invalid, hotKey, duplicate, fnWithOthers, fnCandidate, fnSecond };

struct Attempt {
    HotkeyAction action;
    KeyCombo combo;
    Kind kind;
    std::uint32_t id = 0;
    std::size_t request = 0;
};

}  // namespace

HotkeyManager::HotkeyManager(IGlobalHotkeys& hotkeys, IFnKeySource& fnKeys, IScheduler& scheduler,
                             ShortcutRecorderNotifier* recorder, QObject* parent)
    : QObject(parent), hotkeys_(hotkeys), fnKeys_(fnKeys), scheduler_(scheduler), fnPendingTask_(scheduler) {
    installHandler();
    installRecorderObservers(recorder);
}

HotkeyManager::~HotkeyManager() {
    removeFnMonitors();
    removeRecorderObservers();
    // The window system's handler must never call into a destroyed manager.
    if (handlerInstalled_) hotkeys_.uninstall();
}

void HotkeyManager::installHandler() {
    // Presses are handed on after the window system's event has been handled,
    // in the order they arrived; a queued press of a destroyed manager is dropped.
    const int status = hotkeys_.install([this](std::uint32_t id) {
        QMetaObject::invokeMethod(
            this, [this, id] { dispatch(id); }, Qt::QueuedConnection);
    });
    if (status != HotkeyStatus::ok) {
        qCCritical(Log::hotkeys, "Failed to install hotkey event handler (status %d)", status);
        return;
    }
    handlerInstalled_ = true;
}

void HotkeyManager::installRecorderObservers(ShortcutRecorderNotifier* recorder) {
    if (!recorder) return;
    // The flag changes on the next turn of the event loop, not while the
    // notice is being delivered.
    recorderObservers_.push_back(connect(recorder, &ShortcutRecorderNotifier::didBegin, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                isRecordingShortcut_ = true;
                cancelFnDispatch();
            },
            Qt::QueuedConnection);
    }));
    recorderObservers_.push_back(connect(recorder, &ShortcutRecorderNotifier::didEnd, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { isRecordingShortcut_ = false; }, Qt::QueuedConnection);
    }));
}

void HotkeyManager::removeRecorderObservers() {
    for (const auto& c : recorderObservers_) disconnect(c);
    recorderObservers_.clear();
}

// The actions whose overlay takes the keyboard as it opens: an Escape typed
// at once after the shortcut is the overlay's, even before it is up.
bool HotkeyManager::takesKeyboard(HotkeyAction action) {
    return action == HotkeyAction::snip || action == HotkeyAction::livePin ||
           action == HotkeyAction::ocrRegion;
}

std::optional<std::uint32_t> HotkeyManager::idFor(HotkeyAction action) const {
    for (const auto& [id, a] : actionById_) {
        if (a == action) return id;
    }
    return std::nullopt;
}

void HotkeyManager::registerBindings(const Bindings& bindings) {
    unregisterAll();

    // Raw-value order decides the ids, which Fn binding wins and the order of
    // the failures.
    std::vector<std::pair<HotkeyAction, KeyCombo>> pairs(bindings.begin(), bindings.end());
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first.rawValue(), b.first.rawValue(), Qt::CaseSensitive) < 0;
    });

    std::vector<Attempt> attempts;
    std::vector<IGlobalHotkeys::Request> requests;
    bool haveFnCandidate = false;
    std::set<QString> requested;
    for (const auto& [action, combo] : pairs) {
        Attempt attempt{action, combo, Kind::invalid};
        if (!combo.isValidGlobalShortcut()) {
            attempt.kind = Kind::invalid;
        } else if (!combo.modifiers.contains(ModifierSet::function) &&
                   !requested.insert(combo.displayString()).second) {
            attempt.kind = Kind::duplicate;
        } else if (!combo.modifiers.contains(ModifierSet::function)) {
            attempt.kind = Kind::hotKey;
            attempt.id = nextId_++;  // used up whatever the outcome; wraps after the largest value
            attempt.request = requests.size();
            requests.push_back({attempt.id, combo, takesKeyboard(action)});
        } else if (!combo.isFunctionKeyAlone()) {
            attempt.kind = Kind::fnWithOthers;
        } else if (!haveFnCandidate) {
            attempt.kind = Kind::fnCandidate;
            haveFnCandidate = true;
        } else {
            attempt.kind = Kind::fnSecond;
        }
        attempts.push_back(attempt);
    }

    // Every grab is sent before any is checked.
    const std::vector<int> statuses =
        requests.empty() ? std::vector<int>{} : hotkeys_.registerHotKeys(requests);

    std::vector<HotkeyAction> failures;
    std::optional<HotkeyAction> candidate;
    for (const Attempt& a : attempts) {
        switch (a.kind) {
            case Kind::invalid:
            case Kind::fnSecond:
                failures.push_back(a.action);
                break;
            case Kind::hotKey: {
                const int status =
                    a.request < statuses.size() ? statuses[a.request] : HotkeyStatus::noDisplay;
                if (status == HotkeyStatus::ok) {
                    actionById_.emplace(a.id, a.action);
                } else {
                    failures.push_back(a.action);
                    qCCritical(Log::hotkeys, "Could not register %s for %s (status %d)",
                               qUtf8Printable(a.combo.nativeText()), qUtf8Printable(a.action.rawValue()),
                               status);
                }
                break;
            }
            case Kind::duplicate:
                qCWarning(Log::hotkeys, "%s is also assigned to another action; not registered for %s",
                          qUtf8Printable(a.combo.displayString()), qUtf8Printable(a.action.rawValue()));
                break;
            case Kind::fnWithOthers:
                failures.push_back(a.action);
                qCCritical(Log::hotkeys, "Fn shortcuts must use Fn by itself; refusing %s",
                           qUtf8Printable(a.combo.nativeText()));
                break;
            case Kind::fnCandidate:
                candidate = a.action;
                break;
        }
    }

    fnAction_ = candidate;
    if (!candidate) {
        removeFnMonitors();
    } else {
        switch (fnKeys_.availability()) {
            case IFnKeySource::Availability::available:
                installFnMonitors();
                break;
            case IFnKeySource::Availability::needsPermission:
                failures.push_back(*candidate);
                fnAction_.reset();
                qCCritical(Log::hotkeys,
                           "The Fn shortcut needs Accessibility permission; it could not be registered.");
                break;
            case IFnKeySource::Availability::unsupported:
                failures.push_back(*candidate);
                fnAction_.reset();
                qCCritical(Log::hotkeys, "Could not register %s for %s (status %d)",
                           qUtf8Printable(
                               KeyCombo(KeyCombo::functionKeyCode, ModifierSet::function).nativeText()),
                           qUtf8Printable(candidate->rawValue()), HotkeyStatus::unsupported);
                break;
        }
    }
    failedActions_ = std::move(failures);
}

void HotkeyManager::unregisterAll() {
    hotkeys_.unregisterAll();
    actionById_.clear();
    fnAction_.reset();
    removeFnMonitors();
}

void HotkeyManager::invalidate() {
    unregisterAll();
    if (handlerInstalled_) hotkeys_.uninstall();
    handlerInstalled_ = false;
    removeRecorderObservers();
}

void HotkeyManager::dispatch(std::uint32_t id) {
    // An id unregistered while its press was queued is ignored.
    const auto it = actionById_.find(id);
    if (it == actionById_.end()) return;
    if (onAction) onAction(it->second);
}

void HotkeyManager::installFnMonitors() {
    if (fnKeys_.isRunning()) return;
    fnKeys_.start([this](const FnKeyEvent& e) { handleFn(e); });
}

void HotkeyManager::removeFnMonitors() {
    fnKeys_.stop();
    cancelFnDispatch();
    fnDown_ = false;
}

void HotkeyManager::handleFn(const FnKeyEvent& event) {
    switch (event.type) {
        case FnKeyEvent::Type::flagsChanged:
            if (event.function) {
                // Another modifier changing while Fn is held neither cancels nor restarts the wait.
                if (fnDown_) return;
                fnDown_ = true;
                scheduleFnDispatch();
            } else {
                if (!fnDown_) return;
                fnDown_ = false;
                cancelFnDispatch();
            }
            return;
        case FnKeyEvent::Type::keyDown:
            // Fn used with another key, or a key that carries the Fn flag itself (arrows, F-keys).
            if (!fnDown_ && !event.function) return;
            cancelFnDispatch();
            return;
        case FnKeyEvent::Type::other:
            return;
    }
}

void HotkeyManager::scheduleFnDispatch() {
    cancelFnDispatch();
    if (isRecordingShortcut_ || !fnAction_) return;
    const HotkeyAction remembered = *fnAction_;
    fnPendingTask_.start(fnHoldDelay, [this, remembered] {
        if (fnDown_ && !isRecordingShortcut_ && fnAction_ == remembered) dispatchFn(remembered);
    });
}

void HotkeyManager::cancelFnDispatch() { fnPendingTask_.cancel(); }

void HotkeyManager::dispatchFn(HotkeyAction action) {
    const double now = scheduler_.now();
    if (now - lastFnDispatch_ <= fnRepeatGuard) return;
    lastFnDispatch_ = now;
    if (onAction) onAction(action);
}

}  // namespace tolva
