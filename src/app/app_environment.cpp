#include "app/app_environment.h"

#include <algorithm>

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>

#include "app/app_strings.h"
#include "app/deep_link.h"
#include "app/hotkey_manager.h"
#include "app/quit_decision.h"
#include "core/app_settings.h"
#include "core/media_link.h"
#include "platform/defaults_store.h"
#include "platform/scheduler.h"
#include "support/alert.h"
#include "support/app_info.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"

namespace tolva {

namespace {
const QString kRecoveredFolderKey = QStringLiteral("Tarnwick.recoveredAnnotationsFolder");
const QString kRecoveredCountKey = QStringLiteral("Tarnwick.recoveredAnnotationsCount");

void trace(const char* step) {
    if (AppEnvironment::constructionTrace()) AppEnvironment::constructionTrace()(step);
}
}  // namespace

std::function<void(const char*)>& AppEnvironment::constructionTrace() {
    static std::function<void(const char*)> hook;
    return hook;
}

template <typename F>
std::function<F> AppEnvironment::weak(std::function<F> f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)](auto&&... args) {
        if (auto a = alive.lock(); a && *a) return f(std::forward<decltype(args)>(args)...);
        using R = typename std::function<F>::result_type;
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

AppEnvironment::AppEnvironment(AppPlatform& platform, IFeatureFactory& factory, QObject* parent)
    : QObject(parent), platform_(platform) {
    focus_ = std::make_unique<FocusRestorer>(platform_.windowSystem);
    dialogs_ = std::make_unique<Dialogs>(platform_.alerts, *focus_);

    trace("compare");
    // The feature factory sees the shell services once they exist; until then
    // it gets them through this holder, filled step by step.
    auto services = [this]() {
        return ShellServices{*settings_, *permissions_, *dialogs_, *focus_,
                             platform_.scheduler, platform_.windowSystem, features_};
    };
    trace("settings");
    settings_ = std::make_unique<SettingsStore>(platform_.defaults, platform_.scheduler);
    trace("permissions");
    PermissionsService::Relaunching relaunching;
    relaunching.isInstalled = platform_.isInstalled;
    relaunching.executablePath = platform_.executablePath;
    relaunching.requestTermination = [this] {
        if (platform_.requestTermination) platform_.requestTermination();
    };
    permissions_ = std::make_unique<PermissionsService>(platform_.permissionProbe, *dialogs_, relaunching);

    // The comparison window and the wheel come first in the program's order;
    // they need none of the services above.
    const ShellServices s = services();
    features_.compare = factory.makeCompare(s);
    trace("radial");
    features_.radial = factory.makeRadial(s);
    trace("capture");
    features_.capture = factory.makeCapture(s);
    trace("scrolling");
    features_.scrolling = factory.makeScrolling(s);
    trace("floats");
    features_.floats = factory.makeFloats(s);
    trace("media");
    features_.media = factory.makeMedia(s);
    trace("windowManager");
    features_.windowManager = factory.makeWindowManager(s);
    trace("placement");
    features_.placement = factory.makePlacement(s);
    trace("draw");
    features_.draw = factory.makeDraw(s);
    trace("notes");
    features_.notes = factory.makeNotes(s);
    trace("calendar");
    features_.calendar = factory.makeCalendar(s);
    trace("translator");
    features_.translator = factory.makeTranslator(s);
    trace("launcher");
    features_.launcher = factory.makeLauncher(s);
    trace("hotkeys");
    hotkeys_ = std::make_unique<HotkeyManager>(platform_.globalHotkeys, platform_.fnKeys, platform_.scheduler, nullptr);
    trace("screenshotWatcher");
    features_.screenshotWatcher = factory.makeScreenshotWatcher(s);
    trace("screenshotEditor");
    features_.screenshotEditor = factory.makeScreenshotEditor(s);
    trace("snip");
    features_.snip = factory.makeSnip(s);
    trace("ocrPreview");
    features_.ocrPreview = factory.makeOcrPreview(s);
    trace("ocrRegion");
    features_.ocrRegion = factory.makeOcrRegion(s);

    ActionDispatcher::ShellOperations ops;
    ops.pinFromClipboard = [] { qCInfo(Log::app) << "Pinning from the clipboard is not available in this build"; };
    ops.promptPinFile = [] { qCInfo(Log::app) << "Pinning a file is not available in this build"; };
    ops.promptSaveLastSnipAsPreset = [] { qCInfo(Log::app) << "Saving presets is not available in this build"; };
    ops.comparePins = [this] { comparePins(); };
    ops.showSettings = [this] { showSettings(); };
    ops.showOnboarding = [this] { showOnboarding(); };
    ops.showQuickStart = [this] { showQuickStart(); };
    ops.unlockClickThrough = [this] { unlockClickThrough(); };
    ops.copyDiagnostics = [this] { copyDiagnostics(); };
    dispatcher_ = std::make_unique<ActionDispatcher>(features_, std::move(ops));

    wire();
}

AppEnvironment::~AppEnvironment() {
    *alive_ = false;
    if (features_.floats) features_.floats->setDelegate(nullptr);
}

void AppEnvironment::wire() {
    hotkeys_->onAction = weak<void(HotkeyAction)>([this](HotkeyAction a) {
        if (features_.radial) features_.radial->cancelAll();
        handle(a);
    });
    if (auto* w = features_.screenshotWatcher.get())
        w->onEdit = weak<void(const QString&)>([this](const QString& path) {
            if (features_.screenshotEditor) features_.screenshotEditor->open(path);
        });
    if (auto* r = features_.radial.get()) {
        r->onAction = weak<void(HotkeyAction)>([this](HotkeyAction a) { handle(a); });
        r->activityProvider = weak<LauncherActivity()>([this] { return dispatcher_->launcherSnapshot(); });
        r->shortcutProvider = weak<QString(HotkeyAction)>([this](HotkeyAction a) {
            const auto combo = settings_->settings().combo(a);
            return combo ? combo->displayString() : QString();
        });
        r->canShow = weak<bool()>([this] {
            const bool capturing = features_.snip && features_.snip->isCapturing();
            const bool placing = features_.placement && features_.placement->isPlacing();
            return !capturing && !placing;
        });
    }
    if (auto* l = features_.launcher.get()) {
        l->onAction = weak<void(const LauncherAction&)>(
            [this](const LauncherAction& a) { dispatcher_->performLauncherAction(a); });
        l->snapshotProvider = weak<LauncherActivity()>([this] { return dispatcher_->launcherSnapshot(); });
    }
    settings_->setOnHotkeysChanged(weak<void()>([this] { registerHotkeys(); }));
    settings_->setOnChange(weak<void(const AppSettings&, const AppSettings&)>(
        [this](const AppSettings& old, const AppSettings& now) { onSettingsChanged(old, now); }));
    if (auto* wm = features_.windowManager.get()) {
        wm->onPermissionRequired = weak<void()>([this] {
            const double now = platform_.scheduler.now();
            if (now - lastAccessibilityNotice_ <= 1.0) return;
            lastAccessibilityNotice_ = now;
            dialogs_->permissionNeeded(PermissionsService::Kind::accessibility, *permissions_);
            refreshPermissions();
        });
        wm->onStatus = weak<void(const QString&)>([this](const QString& text) { toast(text); });
    }
    if (auto* p = features_.placement.get()) {
        p->onError = weak<void(const QString&)>(
            [this](const QString& text) { informational(QStringLiteral("Could not place the window"), text); });
        p->onChange = weak<void()>([this] {
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    }
    if (auto* d = features_.draw.get())
        d->onChange = weak<void()>([this] {
            screenDrawActive_ = features_.draw->isActive();
            screenDrawClickThrough_ = features_.draw->isClickThrough();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* n = features_.notes.get())
        n->onChange = weak<void()>([this] {
            notesOpen_ = features_.notes->isPanelVisible();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* c = features_.calendar.get())
        c->onChange = weak<void()>([this] {
            miniCalendarOpen_ = features_.calendar->isPanelVisible();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* t = features_.translator.get())
        t->onChange = weak<void()>([this] {
            translatorOpen_ = features_.translator->isPanelVisible();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* m = features_.media.get()) m->onChange = weak<void()>([this] { refreshMediaStatus(); });
    const auto permissionRequired = weak<void()>([this] {
        dialogs_->permissionNeeded(PermissionsService::Kind::screenRecording, *permissions_);
        refreshPermissions();
    });
    if (auto* sn = features_.snip.get()) {
        sn->onPermissionRequired = permissionRequired;
        sn->onError = weak<void(const QString&)>(
            [this](const QString& text) { warning(QStringLiteral("Could not capture the screen"), text); });
        sn->onScrollingSelection = weak<void(const QImage&, const Rect&, const DisplayGeometry&)>(
            [this](const QImage& image, const Rect& selection, const DisplayGeometry& display) {
                if (features_.scrolling) features_.scrolling->begin(image, selection, display);
            });
    }
    if (auto* sc = features_.scrolling.get()) {
        sc->onFinish = weak<void(const QImage&, const Rect&, const DisplayGeometry&, int)>(
            [this](const QImage& image, const Rect& selection, const DisplayGeometry& display, int frames) {
                if (!features_.floats) return;
                const double width = std::max(selection.width(), 1.0);
                const double height = std::max(image.height() * width / std::max(image.width(), 1), 1.0);
                const Rect rect(selection.midX() - width / 2, selection.midY() - height / 2, width, height);
                features_.floats->present(image, rect, display, nullptr);
                toast(AppStrings::scrollingScreenshotReady(frames));
            });
        sc->onError = weak<void(const QString&)>([this](const QString& text) {
            warning(QStringLiteral("Could not stitch the scrolling screenshot"), text);
        });
    }
    if (auto* o = features_.ocrRegion.get()) {
        o->onPermissionRequired = permissionRequired;
        o->onError = weak<void(const QString&)>(
            [this](const QString& text) { warning(QStringLiteral("Could not copy text"), text); });
    }
}

void AppEnvironment::start() {
    if (hasStarted_) return;
    hasStarted_ = true;
    if (features_.floats) features_.floats->setDelegate(this);
    pinCount_ = clickThroughCount_ = 0;
    screenDrawActive_ = screenDrawClickThrough_ = false;
    notesOpen_ = miniCalendarOpen_ = translatorOpen_ = false;
    refreshMediaStatus();
    refreshPermissions();
    registerHotkeys();
    if (features_.radial) features_.radial->start();
    if (features_.screenshotWatcher) features_.screenshotWatcher->start();
    if (settings_->settings().hasCompletedOnboarding) {
        reportHotkeyFailuresIfNeeded();
        announceRecoveredAnnotationsIfNeeded();
    } else {
        showOnboarding();
    }
    qCInfo(Log::app, "Started %s %s", "Tarnwick", qUtf8Printable(AppInfo::version()));
}

void AppEnvironment::shutdown() {
    if (features_.ocrRegion) features_.ocrRegion->cancel();
    if (features_.scrolling) features_.scrolling->cancel(false);
    if (features_.ocrPreview) features_.ocrPreview->dismissImmediately();
    if (features_.screenshotEditor) features_.screenshotEditor->close();
    if (features_.compare) features_.compare->close();
    if (features_.radial) features_.radial->stop();
    if (features_.screenshotWatcher) features_.screenshotWatcher->stop();
    if (features_.draw) {
        features_.draw->stop();
        features_.draw->flushDrawing();
    }
    if (features_.calendar) features_.calendar->hide(false);
    if (features_.notes) features_.notes->flushNote();
    if (features_.media) {
        if (features_.media->hasWindow()) features_.media->closeWindow();
        if (features_.media->onChange) features_.media->onChange();
    }
    hotkeys_->invalidate();
    settings_->write();
}

bool AppEnvironment::shouldTerminate() {
    bool anyUnsaved = false;
    if (features_.floats) {
        for (IPinState* pin : features_.floats->pins()) {
            pin->commitTextEditing();
            pin->updateToolbarDocumentState();
            anyUnsaved = anyUnsaved || (!pin->isClosed() && pin->hasUnsavedAnnotations());
        }
    }
    QuitSituation situation;
    situation.anyUnsavedAnnotations = anyUnsaved;
    situation.confirmBeforeDiscarding = settings_->settings().floating.confirmBeforeDiscardingAnnotations;
    situation.explicitQuit = isExplicitQuitRequest_;
    switch (decideQuit(situation)) {
        case QuitDecision::terminateNow:
            return true;
        case QuitDecision::saveToRecoveryThenTerminate:
            saveUnsavedAnnotationsForUpdate();
            return true;
        case QuitDecision::askToDiscard: {
            Alert a;
            a.style = AlertStyle::warning;
            a.message = QStringLiteral("Discard annotated pins?");
            a.informativeText =
                QStringLiteral("One or more pins have annotations that were never saved. Quitting will discard them.");
            a.buttons = {QStringLiteral("Quit and Discard"), QStringLiteral("Cancel")};
            if (alert(a) == Alert::kFirstButton) return true;
            // A cancelled quit is no longer the user's quit: a later logout or
            // signal must keep the pins instead of asking nobody.
            isExplicitQuitRequest_ = false;
            return false;
        }
    }
    return true;
}

void AppEnvironment::applicationDidBecomeActive() { refreshPermissions(); }

void AppEnvironment::handle(HotkeyAction action) { dispatcher_->handle(action); }

void AppEnvironment::handleDeepLink(const QString& url) {
    const auto link = DeepLink::parse(url);
    if (!link) return;
    qCInfo(Log::app) << "handleDeepLink" << url.left(200);
    IMediaController* media = features_.media.get();
    using C = DeepLink::Command;
    switch (link->command) {
        case C::showActions:
            if (features_.launcher) features_.launcher->show();
            break;
        case C::mediaHide:
            if (media && media->hasWindow() && media->isWindowVisible() && !media->isSlidOff())
                media->hideTemporarily();
            break;
        case C::mediaShow:
            if (media && media->hasWindow()) media->reveal(false);
            break;
        case C::mediaToggle:
            if (media) media->toggleVisibility();
            break;
        case C::toggleDraw:
            dispatcher_->toggleDrawing();
            break;
        case C::toggleNotes:
            dispatcher_->toggleNotes();
            break;
        case C::toggleCalendar:
            dispatcher_->toggleCalendar();
            break;
        case C::showTranslator:
            if (features_.translator) features_.translator->show();
            break;
        case C::openVideo:
            if (!media) break;
            if (link->videoLink) {
                if (const auto web = MediaLink::webUrl(*link->videoLink)) {
                    media->open(*web);
                    break;
                }
            }
            media->promptForURL();
            break;
    }
}

void AppEnvironment::pinFiles(const QStringList& paths) {
    qCInfo(Log::app) << "pinFile" << paths.size() << "file(s)";
}

void AppEnvironment::showSettings() { qCInfo(Log::app) << "showSettings: the settings window is not part of this build"; }

void AppEnvironment::showOnboarding() {
    qCInfo(Log::app) << "showOnboarding: the welcome window is not part of this build";
}

void AppEnvironment::quitFromMenu() {
    isExplicitQuitRequest_ = true;
    if (platform_.requestTermination) platform_.requestTermination();
}

void AppEnvironment::refreshPermissions() {
    permissions_->refresh();
    const bool accessibility = permissions_->accessibilityGranted();
    if (lastAccessibilityGranted_ && *lastAccessibilityGranted_ != accessibility) registerHotkeys();
    lastAccessibilityGranted_ = accessibility;
    refreshPermissionsMissing();
}

void AppEnvironment::refreshPermissionsMissing() {
    permissionsMissing_ = !(permissions_->screenRecordingGranted() && permissions_->accessibilityGranted());
}

void AppEnvironment::registerHotkeys() {
    HotkeyManager::Bindings bindings;
    for (HotkeyAction a : HotkeyAction::allCases())
        if (const auto combo = settings_->settings().combo(a)) bindings.emplace(a, *combo);
    hotkeys_->registerBindings(bindings);
    std::set<QString> failed;
    for (HotkeyAction a : hotkeys_->failedActions()) failed.insert(a.rawValue());
    settings_->setFailedHotkeyActions(std::move(failed));
    reportHotkeyFailuresIfNeeded();
}

void AppEnvironment::reportHotkeyFailuresIfNeeded() {
    if (didWarnAboutHotkeys_ || hotkeys_->failedActions().empty() || !settings_->settings().hasCompletedOnboarding)
        return;
    didWarnAboutHotkeys_ = true;
    QStringList lines;
    for (HotkeyAction a : hotkeys_->failedActions())
        if (const auto combo = settings_->settings().combo(a))
            lines << a.title() + QStringLiteral(" — ") + combo->displayString();
    informational(QStringLiteral("Some shortcuts could not be registered"),
                  AppStrings::shortcutsTakenIntro() + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

void AppEnvironment::announceRecoveredAnnotationsIfNeeded() {
    IDefaultsStore& d = platform_.defaults;
    const QVariant folder = d.value(kRecoveredFolderKey);
    if (!folder.isValid() || folder.isNull()) return;
    const int count = d.value(kRecoveredCountKey).toInt();
    d.remove(kRecoveredFolderKey);
    d.remove(kRecoveredCountKey);
    const QFileInfo info(folder.toString());
    if (!info.exists()) return;
    toast(AppStrings::recoveredAnnotations(count, info.fileName()), 6.0);
}

int AppEnvironment::saveUnsavedAnnotationsForUpdate() {
    const int saved = features_.floats ? features_.floats->saveAnnotatedPinsForUpdate() : 0;
    if (saved > 0) qCInfo(Log::app, "Saved %d annotated pin(s) before updating", saved);
    return saved;
}

void AppEnvironment::comparePins() {
    const auto items = features_.floats ? features_.floats->comparisonItems() : std::vector<ComparisonItem>{};
    if (items.size() == 2 && features_.compare) {
        features_.compare->show(items);
        return;
    }
    informational(QStringLiteral("Two pins are needed"),
                  QStringLiteral("Keep at least two pins open, then choose Compare Last Two Pins again."));
}

void AppEnvironment::unlockClickThrough() {
    if (features_.floats) features_.floats->makeAllInteractive();
    if (features_.media) {
        if (features_.media->hasWindow()) features_.media->makeInteractive();
        if (features_.media->onChange) features_.media->onChange();
    }
    if (features_.draw) features_.draw->setClickThrough(false);
}

QString AppEnvironment::diagnosticsReport() const {
    std::vector<QString> failed;
    for (HotkeyAction a : hotkeys_->failedActions()) failed.push_back(a.rawValue());
    std::sort(failed.begin(), failed.end());
    QStringList failedList(failed.begin(), failed.end());
    const bool mediaOpen = features_.media && features_.media->hasWindow() &&
                           (features_.media->isWindowVisible() || features_.media->isSlidOff());
    QStringList lines;
    lines << QStringLiteral("Tarnwick %1 (%2)").arg(AppInfo::version(), AppInfo::build());
    lines << AppStrings::systemLinePrefix() + QSysInfo::prettyProductName();
    lines << QStringLiteral("Screen Recording: ") +
                 (permissions_->screenRecordingGranted() ? QStringLiteral("granted") : QStringLiteral("not granted")) +
                 (permissions_->screenRecordingNeedsRelaunch() ? QStringLiteral(" (restart required)") : QString());
    lines << QStringLiteral("Accessibility: ") +
                 (permissions_->accessibilityGranted() ? QStringLiteral("granted") : QStringLiteral("not granted"));
    lines << QStringLiteral("Pins: ") + QString::number(features_.floats ? features_.floats->pins().size() : 0);
    lines << QStringLiteral("Video window: ") + (mediaOpen ? QStringLiteral("open") : QStringLiteral("closed"));
    lines << QStringLiteral("Failed shortcuts: ") +
                 (failedList.isEmpty() ? QStringLiteral("none") : failedList.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

void AppEnvironment::copyDiagnostics() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(diagnosticsReport());
    }
    toast(QStringLiteral("Diagnostics copied"));
}

QString AppEnvironment::quickStartText() const {
    return AppStrings::quickStart([this](HotkeyAction a) {
        const auto combo = settings_->settings().combo(a);
        return combo ? combo->displayString() : QStringLiteral("Not set");
    });
}

void AppEnvironment::showQuickStart() { informational(QStringLiteral("Quick start"), quickStartText()); }

void AppEnvironment::showKnownLimitations() {
    dialogs_->information(QStringLiteral("Known limitations"), AppStrings::knownLimitations());
}

void AppEnvironment::floatControllerDidChangePins(IFloatController& controller) {
    const auto pins = controller.pins();
    pinCount_ = int(pins.size());
    clickThroughCount_ = int(std::count_if(pins.begin(), pins.end(), [](IPinState* p) { return p->clickThroughLocked(); }));
    if (features_.launcher) features_.launcher->refreshIfVisible();
}

void AppEnvironment::onSettingsChanged(const AppSettings& old, const AppSettings& now) {
    if (old.notes.backgroundOpacity != now.notes.backgroundOpacity && features_.notes)
        features_.notes->applyPreferences();
    if ((old.translate.sourceLanguage != now.translate.sourceLanguage ||
         old.translate.targetLanguage != now.translate.targetLanguage) &&
        features_.translator)
        features_.translator->applyDefaults();
    if (old.screenshots.persistentThumbnailsEnabled != now.screenshots.persistentThumbnailsEnabled &&
        features_.screenshotWatcher) {
        if (!settings_->settings().screenshots.persistentThumbnailsEnabled) {
            features_.screenshotWatcher->stop();
            features_.screenshotWatcher->finishThumbnailDismiss();
        } else if (!features_.screenshotWatcher->isWatching()) {
            features_.screenshotWatcher->start();
        }
    }
    refreshPermissionsMissing();
}

void AppEnvironment::refreshMediaStatus() {
    IMediaController* m = features_.media.get();
    const bool window = m && m->hasWindow();
    mediaOpen_ = window && (m->isWindowVisible() || m->isSlidOff());
    mediaClickThrough_ = window && m->isClickThrough();
    mediaHidden_ = window && m->isSlidOff();
    if (features_.launcher) features_.launcher->refreshIfVisible();
}

int AppEnvironment::alert(const Alert& a) { return dialogs_->runModal(a); }

void AppEnvironment::informational(const QString& message, const QString& text) {
    Alert a;
    a.style = AlertStyle::informational;
    a.message = message;
    a.informativeText = text;
    a.buttons = {QStringLiteral("OK")};
    alert(a);
}

void AppEnvironment::warning(const QString& message, const QString& text) {
    Alert a;
    a.style = AlertStyle::warning;
    a.message = message;
    a.informativeText = text;
    a.buttons = {QStringLiteral("OK")};
    alert(a);
}

void AppEnvironment::toast(const QString& text, double duration) {
    platform_.hud.show(text, duration, HUD::kDefaultFadeDuration);
}

}  // namespace tolva
