/*
 * Builds the shell services and the features, connects them through callbacks, and carries the
 * program from start() to shutdown(). The constructor creates objects in dependency order and ends
 * with wire(), which needs them in place. Afterwards requests from shortcuts, the wheel, the
 * palette, the tray, the menus and deep links go to the dispatcher or straight to a feature, and
 * the features' change callbacks flow back into the status bar's state. Files and clipboard
 * contents meet in one routine that presents pins. Quitting runs through shouldTerminate(), which
 * may let it go on, save annotated pins first, or ask. Callbacks that can outlive this object are
 * wrapped by weak().
 */
#include "app/app_environment.h"

#include <algorithm>

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

#include "app/app_strings.h"
#include "app/deep_link.h"
#include "app/hotkey_manager.h"
#include "app/quit_decision.h"
#include "app/status_bar_controller.h"
#include "core/app_settings.h"
#include "core/local_path.h"
#include "core/media_link.h"
#include "platform/clipboard.h"
#include "platform/defaults_store.h"
#include "platform/display_list.h"
#include "platform/login_item.h"
#include "platform/scheduler.h"
#include "support/alert.h"
#include "support/alert_presenter.h"
#include "support/app_info.h"
#include "support/clipboard_text_service.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/icon_registry.h"
#include "support/launch_at_login.h"
#include "support/log.h"
#include "support/permissions_service.h"
#include "support/settings_store.h"
#include "support/shortcut_recorder_notifier.h"
#include "support/update_coordinator.h"
#include "support/updater.h"
#include "support/updater_preferences.h"

namespace tolva {

namespace {
// The three keys describe one recovery and are removed together. The folder alone decides whether
// there is something to announce; the count and the reason only shape the text.
const QString kRecoveredFolderKey = QStringLiteral("Tarnwick.recoveredAnnotationsFolder");
const QString kRecoveredCountKey = QStringLiteral("Tarnwick.recoveredAnnotationsCount");
const QString kRecoveredReasonKey = QStringLiteral("Tarnwick.recoveredAnnotationsReason");
// Where "Contact Support" writes to.
const QString kSupportAddress = QStringLiteral("support@brellin.com");
// Long enough to read two sentences: without a tray this is the only sign of
// the program.
constexpr double kNoTrayToastSeconds = 8.0;
// Long enough to read a refused placement's reason.
constexpr double kPlacementErrorToastSeconds = 6.0;

void trace(const char* step) {
    if (AppEnvironment::constructionTrace()) AppEnvironment::constructionTrace()(step);
}
}  // namespace

// The hook is a function-local static, shared by all instances and usable before one exists, so it
// can be set in time to hear of each construction step before that step runs.
std::function<void(const char*)>& AppEnvironment::constructionTrace() {
    static std::function<void(const char*)> hook;
    return hook;
}

// Wraps a callback so that it does nothing once this object's destructor has begun. The wrapper
// holds a weak pointer to the flag, not to the object, and tests it before entering the function,
// whose captured this would otherwise dangle.
template <typename F>
std::function<F> AppEnvironment::weak(std::function<F> f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)](auto&&... args) {
        if (auto a = alive.lock(); a && *a) return f(std::forward<decltype(args)>(args)...);
        using R = typename std::function<F>::result_type;
        // A wrapped function with a result gives a default-made value after the end: false for
        // canShow, a null pointer for the menu bar, an empty string for a shortcut. The result
        // type must therefore be default-constructible.
        if constexpr (!std::is_void_v<R>) return R{};
    };
}

// The order of construction matters. Each object receives references to, or pointers into, what
// was made before it, so a service moved below its first user would be dereferenced while still
// null.
AppEnvironment::AppEnvironment(AppPlatform& platform, IFeatureFactory& factory, QObject* parent)
    : QObject(parent), platform_(platform) {
    recorderNotifier_ = std::make_unique<ShortcutRecorderNotifier>();
    focus_ = std::make_unique<FocusRestorer>(platform_.windowSystem);
    dialogs_ = std::make_unique<Dialogs>(platform_.alerts, *focus_);

    // The feature factory sees the shell services once they exist; until then
    // it gets them through this holder, filled step by step.
    auto services = [this]() {
        // Dereferences the settings and permissions pointers, so it may be called only after both
        // objects exist. The one call below comes right after the permissions service is made.
        return ShellServices{*settings_,          *permissions_,          *dialogs_,          *focus_,
                             platform_.scheduler, platform_.windowSystem, platform_.defaults, features_,
                             *recorderNotifier_};
    };
    trace("settings");
    settings_ = std::make_unique<SettingsStore>(platform_.defaults, platform_.scheduler);
    // Failures to save are told as a three-second toast and not as an alert, so they do not wait
    // for an answer.
    settings_->setOnSaveFailed(weak<void(const QString&)>(
        [this](const QString& reason) { toast(QStringLiteral("Could not save settings: ") + reason, 3.0); }));
    trace("clipboardText");
    // The setting is read through a closure at the time it is needed, not copied, so a change of
    // the preference is seen without building the service again.
    clipboardText_ = std::make_unique<ClipboardTextService>(
        [this] { return settings_->settings().clipboard.stripFormattingOnCopy; }, platform_.keyDownMonitor,
        platform_.clipboard, platform_.scheduler, platform_.hud);
    trace("permissions");
    PermissionsService::Relaunching relaunching;
    relaunching.isInstalled = platform_.isInstalled;
    relaunching.executablePath = platform_.executablePath;
    relaunching.startDetached = platform_.startDetached;
    relaunching.requestTermination = [this] {
        // Set before termination is requested, because the quit that follows reads it: pins saved
        // on the way out are then recorded as saved for a restart, not for an ordinary quit.
        relaunching_ = true;
        if (platform_.requestTermination) platform_.requestTermination();
    };
    permissions_ = std::make_unique<PermissionsService>(platform_.permissionProbe, *dialogs_, relaunching);

    // The comparison window and the wheel need none of the services above;
    // the factory still takes them all at once, so they come after them.
    const ShellServices s = services();
    trace("compare");
    features_.compare = factory.makeCompare(s);
    trace("radial");
    features_.radial = factory.makeRadial(s);
    trace("ocr");
    features_.ocr = factory.makeOcr(s);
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
    hotkeys_ = std::make_unique<HotkeyManager>(platform_.globalHotkeys, platform_.fnKeys, platform_.scheduler,
                                               recorderNotifier_.get());
    trace("screenshotWatcher");
    features_.screenshotWatcher = factory.makeScreenshotWatcher(s);
    trace("screenshotEditor");
    features_.screenshotEditor = factory.makeScreenshotEditor(s);
    trace("statusBar");
    statusBar_ = std::make_unique<StatusBarController>(
        [this] {
            StatusMenuSettings m;
            // One copy of the settings feeds both the shortcut texts and the presets. The combo
            // closure owns that copy, so it goes on answering from the same settings even if they
            // change while the result is in use.
            const AppSettings current = settings_->settings();
            m.combo = [current](HotkeyAction a) { return current.combo(a); };
            m.presets = current.capture.presets;
            m.failedHotkeyCount = int(settings_->failedHotkeyActions().size());
            m.unavailable = [failed = settings_->failedHotkeyActions()](HotkeyAction a) {
                return failed.count(a.rawValue()) > 0;
            };
            return m;
        },
        platform_.scheduler, platform_.windowSystem);
    trace("updateCoordinator");
    updateCoordinator_ = std::make_unique<UpdateCoordinator>();
    trace("updater");
    // The updater is optional. With no maker, or when the maker returns null, both the updater and
    // its preferences stay null; start() and checkForUpdates() test for that, and the settings
    // window is handed a null pointer.
    if (platform_.makeUpdater) updater_ = platform_.makeUpdater(platform_.defaults, *dialogs_);
    trace("updaterPreferences");
    if (updater_) updaterPreferences_ = std::make_unique<UpdaterPreferences>(*updater_, platform_.defaults, true);
    launchAtLogin_ = std::make_unique<LaunchAtLogin>(platform_.loginItem, platform_.isInstalled);
    trace("snip");
    features_.snip = factory.makeSnip(s);
    trace("ocrPreview");
    features_.ocrPreview = factory.makeOcrPreview(s);
    trace("ocrRegion");
    features_.ocrRegion = factory.makeOcrRegion(s);
    trace("settingsWindow");
    features_.settingsWindow = factory.makeSettingsWindow(s);
    trace("onboarding");
    features_.onboarding = factory.makeOnboarding(s);

    // These closures capture this without weak(): the dispatcher that holds them is owned by this
    // object, and its own flag stops closures that were handed to the palette.
    ActionDispatcher::ShellOperations ops;
    ops.pinFromClipboard = [this] { pinFromClipboard(); };
    ops.promptPinFile = [this] { promptPinFile(); };
    ops.promptSaveLastSnipAsPreset = [this] { promptSaveLastSnipAsPreset(); };
    ops.comparePins = [this] { comparePins(); };
    ops.showSettings = [this] { showSettings(); };
    ops.showOnboarding = [this] { showOnboarding(); };
    ops.showQuickStart = [this] { showQuickStart(); };
    ops.unlockClickThrough = [this] { unlockClickThrough(); };
    ops.copyDiagnostics = [this] { copyDiagnostics(); };
    dispatcher_ = std::make_unique<ActionDispatcher>(features_, std::move(ops));
    mainMenu_ = std::make_unique<MainMenuShortcuts>(
        weak<void(MainMenuCommand)>([this](MainMenuCommand c) { performMenuCommand(c); }));

    // Comes last because it looks at each feature pointer once to decide what to connect. A
    // feature created after this call would stay without its callbacks.
    wire();
}

// The flag goes down before anything is torn down, so that callbacks fired by members being
// destroyed find it false. The float controller holds this object as a plain delegate, which the
// flag does not cover, so it is cleared by hand.
AppEnvironment::~AppEnvironment() {
    *alive_ = false;
    mainMenu_.reset();
    if (features_.floats) features_.floats->setDelegate(nullptr);
}

// Connects features that do not know each other. Most handlers test the feature they call at the
// time of the call, while a feature's own change handler may use it directly, since it is
// installed only when that feature exists.
void AppEnvironment::wire() {
    hotkeys_->onAction = weak<void(HotkeyAction)>([this](HotkeyAction a) {
        if (features_.radial) features_.radial->cancelAll();
        handle(a);
    });
    if (auto* w = features_.screenshotWatcher.get())
        w->onEdit = weak<void(const QString&)>([this](const QString& path) {
            if (features_.screenshotEditor) features_.screenshotEditor->open(path);
        });
    // Both ends of a save are passed on to the watcher with the path. Keep the two together: with
    // one of them missing the watcher would see a begin without an end, or the reverse.
    if (auto* e = features_.screenshotEditor.get()) {
        e->onSaveStarted = weak<void(const QString&)>([this](const QString& path) {
            if (features_.screenshotWatcher) features_.screenshotWatcher->beginOwnSave(path);
        });
        e->onSaveFinished = weak<void(const QString&)>([this](const QString& path) {
            if (features_.screenshotWatcher) features_.screenshotWatcher->endOwnSave(path);
        });
    }
    if (auto* r = features_.radial.get()) {
        r->onAction = weak<void(HotkeyAction)>([this](HotkeyAction a) { handle(a); });
        // Asks the dispatcher at the time of the call, so the wheel shows the state of that
        // moment. The palette's provider below uses the same snapshot, which keeps the two in
        // agreement.
        r->activityProvider = weak<LauncherActivity()>([this] { return dispatcher_->launcherSnapshot(); });
        r->shortcutProvider = weak<QString(HotkeyAction)>([this](HotkeyAction a) {
            const auto combo = settings_->settings().combo(a);
            return combo ? combo->nativeText() : QString();
        });
        // The wheel stays away during a capture or a placement. A missing feature counts as idle,
        // so it does not block the wheel.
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
    // Changed bindings are registered again as a whole, while the general change handler below
    // deals with the other sections.
    settings_->setOnHotkeysChanged(weak<void()>([this] { registerHotkeys(); }));
    settings_->setOnChange(weak<void(const AppSettings&, const AppSettings&)>(
        [this](const AppSettings& old, const AppSettings& now) { onSettingsChanged(old, now); }));
    if (auto* wm = features_.windowManager.get()) {
        wm->onPermissionRequired = weak<void()>([this] { warnAboutAccessibility(); });
        wm->onStatus = weak<void(const QString&)>([this](const QString& text) { toast(text); });
    }
    if (auto* p = features_.placement.get()) {
        // A toast, not an alert: an alert's modal loop would hold the next
        // placement's input until it is answered.
        p->onError = weak<void(const QString&)>([this](const QString& text) {
            toast(QStringLiteral("Could not place the window: ") + text, kPlacementErrorToastSeconds);
        });
        p->onChange = weak<void()>([this] {
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    }
    // The status bar holds copies of the drawing state, so both flags are written before the
    // tooltip is rebuilt from them. The palette comes last and only if it is visible.
    if (auto* d = features_.draw.get())
        d->onChange = weak<void()>([this] {
            statusBar_->state.screenDrawActive = features_.draw->isActive();
            statusBar_->state.screenDrawClickThrough = features_.draw->isClickThrough();
            statusBar_->refreshTooltip();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* n = features_.notes.get())
        n->onChange = weak<void()>([this] {
            statusBar_->state.notesOpen = features_.notes->isPanelVisible();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* c = features_.calendar.get())
        c->onChange = weak<void()>([this] {
            statusBar_->state.miniCalendarOpen = features_.calendar->isPanelVisible();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    if (auto* t = features_.translator.get())
        t->onChange = weak<void()>([this] {
            statusBar_->state.translatorOpen = features_.translator->isPanelVisible();
            if (features_.launcher) features_.launcher->refreshIfVisible();
        });
    // This callback is also invoked by hand after the media window is closed or unlocked, so
    // refreshMediaStatus() must stay harmless when nothing has changed.
    if (auto* m = features_.media.get()) m->onChange = weak<void()>([this] { refreshMediaStatus(); });
    // Shared by the snip flow and the text capture. Permissions are read again once the dialog
    // call has returned, so that the status bar and the shortcuts follow a changed answer.
    const auto permissionRequired = weak<void()>([this] {
        dialogs_->permissionNeeded(PermissionsService::Kind::screenRecording, *permissions_);
        refreshPermissions();
    });
    if (auto* sn = features_.snip.get()) {
        sn->onPermissionRequired = permissionRequired;
        sn->onError = weak<void(const QString&)>(
            [this](const QString& text) { warning(QStringLiteral("Could not capture the screen"), text); });
        // A scrolling capture starts as a snip: the snip flow supplies the first image and the
        // selection, and the scrolling feature takes over from there.
        sn->onScrollingSelection = weak<void(const QImage&, const Rect&, const DisplayGeometry&)>(
            [this](const QImage& image, const Rect& selection, const DisplayGeometry& display) {
                if (features_.scrolling) features_.scrolling->begin(image, selection, display);
            });
    }
    if (auto* sc = features_.scrolling.get()) {
        sc->onFinish = weak<void(const QImage&, const Rect&, const DisplayGeometry&, int)>(
            [this](const QImage& image, const Rect& selection, const DisplayGeometry& display, int frames) {
                if (!features_.floats) return;
                // The pin keeps the selection's width and takes its height from the stitched
                // image's proportions, centred on the selection. A selection 400 wide with an
                // image of 800 by 6000 gives 6000 * 400 / 800 = 3000, a pin of 400 by 3000. The
                // lower bounds of 1 prevent a division by zero and an empty rectangle.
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
    wireStatusBar();
    wireSettingsWindows();
}

void AppEnvironment::wireSettingsWindows() {
    // While a shortcut is recorded the window holding the keyboard reads
    // every key; the grabs are given up meanwhile and taken again (with the
    // bindings as they are then) once the recording has ended.
    connect(recorderNotifier_.get(), &ShortcutRecorderNotifier::didBegin, this, [this] {
        // The bindings themselves are not forgotten: registerHotkeys() reads them from the
        // settings again, so nothing has to be remembered here but the fact of the pause.
        hotkeys_->unregisterAll();
        hotkeysPausedForRecording_ = true;
    });
    // A recording that changed a binding has registered everything already.
    connect(
        recorderNotifier_.get(), &ShortcutRecorderNotifier::didEnd, this,
        [this] {
            // registerHotkeys() clears the flag, so a recording that already led to a registration
            // is not followed by a second one. The queued connection lets the recorder finish its
            // own handling first, and the context object drops the call if this object is gone.
            if (hotkeysPausedForRecording_) registerHotkeys();
        },
        Qt::QueuedConnection);
    if (auto* w = features_.settingsWindow.get()) {
        w->onRunCapturePreset = weak<void(const CapturePreset&)>([this](const CapturePreset& preset) {
            if (features_.snip) features_.snip->capture(preset.region);
        });
        w->onSaveLastSnipAsPreset = weak<void()>([this] { promptSaveLastSnipAsPreset(); });
        w->makeMenuBar = weak<QMenuBar*(QWidget*)>([this](QWidget* parent) { return mainMenu_->createMenuBar(parent); });
        // The pointer is null when there is no updater, and the settings window has to expect
        // that.
        w->updaterPreferences = weak<UpdaterPreferences*()>([this] { return updaterPreferences_.get(); });
    }
    if (auto* o = features_.onboarding.get())
        o->onFinish = weak<void()>([this] {
            // start() holds these reports back until onboarding is complete. Both report functions
            // test the saved flag themselves, so onboarding must have stored its completion before
            // it calls onFinish; otherwise they return without a word.
            refreshPermissions();
            reportInvalidShortcutsIfNeeded();
            reportHotkeyFailuresIfNeeded();
        });
}

// Connects the tray menu. Its entries have their own rules about what they stop first, so several
// call a feature directly where the shortcut for the same action goes through
// ActionDispatcher::handle().
void AppEnvironment::wireStatusBar() {
    StatusBarController& b = *statusBar_;
    const auto w = [this](std::function<void()> f) { return weak<void()>(std::move(f)); };
    // Goes to startCapture() and not to handle(), so the preparation for a capture is done but the
    // wheel is not cancelled.
    const auto capture = [this](HotkeyAction a) { return weak<void()>([this, a] { dispatcher_->startCapture(a); }); };
    b.onShowActions = w([this] {
        if (features_.launcher) features_.launcher->show();
    });
    b.onToggleScreenDraw = w([this] { dispatcher_->toggleDrawing(); });
    b.onToggleNotes = w([this] { dispatcher_->toggleNotes(); });
    b.onToggleCalendar = w([this] { dispatcher_->toggleCalendar(); });
    b.onOpenTranslator = w([this] {
        if (features_.translator) features_.translator->show();
    });
    // The menu's snip leaves screen drawing and a text capture alone.
    b.onSnip = w([this] {
        if (features_.scrolling) features_.scrolling->cancel(false);
        if (features_.snip) features_.snip->begin(ISnipCoordinator::Mode::snip);
    });
    b.onLivePin = capture(HotkeyAction::livePin);
    b.onDelayedSnip = capture(HotkeyAction::delayedSnip);
    b.onScrollingSnip = capture(HotkeyAction::scrollingSnip);
    b.onRepeatSnip = capture(HotkeyAction::repeatSnip);
    b.onPinClipboard = w([this] { pinFromClipboard(); });
    b.onPinFile = w([this] { promptPinFile(); });
    b.onSaveLastSnipAsPreset = w([this] { promptSaveLastSnipAsPreset(); });
    b.onComparePins = w([this] { comparePins(); });
    b.onRunCapturePreset = weak<void(const CapturePreset&)>([this](const CapturePreset& preset) {
        if (features_.snip) features_.snip->capture(preset.region);
    });
    // Stops drawing and scrolling as the shortcut does, but leaves a running snip alone, which the
    // shortcut cancels.
    b.onOCRRegion = w([this] {
        if (features_.draw) features_.draw->stop();
        if (features_.scrolling) features_.scrolling->cancel(false);
        if (features_.ocrRegion) features_.ocrRegion->begin();
    });
    b.onCloseFocused = w([this] {
        if (!features_.floats) return;
        if (IPinState* pin = features_.floats->focusedPin()) features_.floats->requestClose(pin);
    });
    b.onCloseAll = w([this] {
        if (features_.floats) features_.floats->closeAll();
    });
    b.onToggleAnnotation = w([this] {
        if (features_.floats) features_.floats->toggleAnnotationForFocused();
    });
    b.onGatherPins = w([this] {
        if (features_.floats) features_.floats->gatherPins();
        IMediaController* m = features_.media.get();
        // A media window that has slid off is left where it is; gathering brings forward only one
        // that is not hidden in that way.
        if (m && m->hasWindow() && !m->isSlidOff()) m->show(false);
    });
    b.onPlaceWindow = w([this] {
        if (features_.placement) features_.placement->begin(false);
    });
    b.onWatchVideo = w([this] {
        if (features_.media) features_.media->openLast();
    });
    b.onToggleMediaVisibility = w([this] {
        if (features_.media) features_.media->toggleVisibility();
    });
    b.onCloseMedia = w([this] { closeVideoWindow(); });
    b.onMakePinsInteractive = w([this] { unlockClickThrough(); });
    b.onPermissions = w([this] { showSettings(); });
    b.onSettings = w([this] { showSettings(); });
    b.onOnboarding = w([this] { showOnboarding(); });
    b.onCheckForUpdates = w([this] { checkForUpdates(); });
    b.onQuit = w([this] { quitFromMenu(); });
    // Without a tray the shortcuts are the way in, so the toast names the one for a snip. If none
    // is set, an empty string is passed on.
    b.onNoTray = w([this] {
        qCWarning(Log::app,
                  "No tray shows the icon; Tarnwick is reachable by its shortcuts and by starting it again.");
        const std::optional<KeyCombo> snip = settings_->settings().combo(HotkeyAction::snip);
        toast(AppStrings::noTray(snip ? snip->nativeText() : QString()), kNoTrayToastSeconds);
    });
    if (features_.floats) {
        // An unknown tray position gives an empty list, not an empty rectangle, so no area is
        // reserved on a guess.
        features_.floats->reservedAreas = weak<std::vector<Rect>()>([this] {
            const std::optional<Rect> tray = statusBar_->trayIconFrame();
            return tray ? std::vector<Rect>{*tray} : std::vector<Rect>{};
        });
        // Said at once, not at the next start: the pin went before the
        // user's eyes.
        features_.floats->annotationsRecovered = weak<void(int)>([this](int) {
            // The reason is stored before the announcement because the announcement reads it from
            // the defaults. It also relies on the recovery folder being stored already, and
            // returns early without one.
            platform_.defaults.setValue(
                kRecoveredReasonKey,
                AppStrings::recoveryReasonKey(AppStrings::RecoveryReason::windowDestroyed));
            announceRecoveredAnnotationsIfNeeded();
        });
    }
    // The fallback colour is taken from the palette at each call, so an icon made after a theme
    // change gets the new text colour. The closure uses nothing of this object and needs no
    // weak().
    b.symbolIcon = [](const QString& name, const std::optional<QColor>& tint) {
        return IconRegistry::icon(name, tint.value_or(QGuiApplication::palette().color(QPalette::WindowText)));
    };
}

// Runs once; later calls return at the first line. The tray and the pin delegate come first, then
// the status is filled in, then shortcuts are registered, because the reports at the end read
// which registrations failed.
void AppEnvironment::start() {
    if (hasStarted_) return;
    statusBar_->install();
    hasStarted_ = true;
    clipboardText_->start();
    if (features_.floats) features_.floats->setDelegate(this);
    StatusMenuState& state = statusBar_->state;
    // The status starts from a known empty state. The pin counts are written again by
    // floatControllerDidChangePins() when the float controller reports a change.
    state.pinCount = state.clickThroughCount = 0;
    statusBar_->refreshTooltip();
    state.screenDrawActive = state.screenDrawClickThrough = false;
    statusBar_->refreshTooltip();
    state.notesOpen = state.miniCalendarOpen = state.translatorOpen = false;
    refreshMediaStatus();
    // While no earlier accessibility answer is held, this call only records one and registers
    // nothing, so the explicit registerHotkeys() below is needed.
    refreshPermissions();
    syncLaunchAtLogin();
    registerHotkeys();
    if (features_.radial) features_.radial->start();
    if (features_.screenshotWatcher) features_.screenshotWatcher->start();
    if (updater_) updater_->start();
    // Before onboarding is complete the reports wait for its end, so that they do not compete with
    // its window. A recovery notice keeps its stored keys meanwhile.
    if (settings_->settings().hasCompletedOnboarding) {
        reportInvalidShortcutsIfNeeded();
        reportHotkeyFailuresIfNeeded();
        announceRecoveredAnnotationsIfNeeded();
    } else {
        showOnboarding();
    }
    qCDebug(Log::app, "Started %s %s", "Tarnwick", qUtf8Printable(AppInfo::version()));
}

// Captures are ended first, then windows are closed and unsaved content flushed. Shortcuts stay
// registered until near the end, and the settings are written last, so that changes made by the
// earlier steps are included.
void AppEnvironment::shutdown() {
    if (features_.ocrRegion) features_.ocrRegion->cancel();
    if (features_.scrolling) features_.scrolling->cancel(false);
    clipboardText_->stop();
    if (features_.ocrPreview) features_.ocrPreview->dismissImmediately();
    if (features_.screenshotEditor) features_.screenshotEditor->close();
    if (features_.compare) features_.compare->close();
    if (features_.radial) features_.radial->stop();
    if (features_.screenshotWatcher) features_.screenshotWatcher->stop();
    if (features_.draw) {
        // Stopping comes before flushing, so that what is written is the drawing as it stands
        // after the stop.
        features_.draw->stop();
        features_.draw->flushDrawing();
    }
    if (features_.calendar) features_.calendar->hide(false);
    if (features_.notes) features_.notes->flushNote();
    if (features_.media) {
        if (features_.media->hasWindow()) features_.media->closeWindow();
        // Called by hand even when no window was open, so the status bar and the palette are
        // brought up to date in both cases.
        if (features_.media->onChange) features_.media->onChange();
    }
    hotkeys_->invalidate();
    settings_->write();
}

// Returns true when the program may end. The facts are collected first and decideQuit() makes the
// choice, so the cases below only carry it out. Saving for recovery also answers true; a question
// answered with anything but the first button gives false.
bool AppEnvironment::shouldTerminate() {
    bool anyUnsaved = false;
    if (features_.floats) {
        for (IPinState* pin : features_.floats->pins()) {
            // Text still being typed is committed first, so that it counts as an annotation when
            // the pin is asked. Without this a quit in the middle of typing could miss it. The
            // loop has no early exit, so each pin is committed even after an unsaved one is found.
            pin->commitTextEditing();
            pin->updateToolbarDocumentState();
            anyUnsaved = anyUnsaved || (!pin->isClosed() && pin->hasUnsavedAnnotations());
        }
    }
    QuitSituation situation;
    situation.anyUnsavedAnnotations = anyUnsaved;
    situation.confirmBeforeDiscarding = settings_->settings().floating.confirmBeforeDiscardingAnnotations;
    situation.explicitQuit = isExplicitQuitRequest_;
    situation.installingUpdate = updateCoordinator_->isInstallingUpdate();
    switch (decideQuit(situation)) {
        case QuitDecision::terminateNow:
            return true;
        case QuitDecision::saveToRecoveryThenTerminate:
            // Logout asks first and the session's signal follows: one quit,
            // one recovery folder.
            if (!savedForQuit_) {
                savedForQuit_ = true;
                // The result is not examined, so quitting goes on even if no pin was written. The
                // flag above is set before the attempt, which means a second request does not try
                // again.
                saveUnsavedAnnotationsForUpdate(situation.installingUpdate);
            }
            return true;
        case QuitDecision::askToDiscard: {
            const Alert a = Alert::destructiveQuestion(
                QStringLiteral("Discard annotated pins?"),
                QStringLiteral("One or more pins have annotations that were never saved. Quitting will discard them."),
                QStringLiteral("Quit and Discard"));
            // The question runs modally and its answer is needed here, unlike the notices in this
            // class, which are shown without waiting for one.
            if (alert(a) == Alert::kFirstButton) return true;
            // A cancelled quit is no longer the user's quit: a later logout or
            // signal must keep the pins instead of asking nobody.
            isExplicitQuitRequest_ = false;
            return false;
        }
    }
    return true;
}

// With the display gone no question can be answered, so the explicit-quit mark is taken away for
// the length of the call and put back afterwards. The answer of shouldTerminate() is ignored: the
// point is the saving it does, followed by the drawing, the note and the settings.
void AppEnvironment::displayLost() {
    const bool explicitQuit = isExplicitQuitRequest_;
    isExplicitQuitRequest_ = false;
    shouldTerminate();
    isExplicitQuitRequest_ = explicitQuit;
    if (features_.draw) features_.draw->flushDrawing();
    if (features_.notes) features_.notes->flushNote();
    settings_->write();
}

void AppEnvironment::sessionWillEnd() {
    // Remembered to tell a save made by this call from an earlier one. Only a folder stored by
    // this call may later be withdrawn as belonging to a logout that did not happen.
    const bool savedBefore = savedForQuit_;
    // The session is ending: nobody may be there to answer a question, and
    // this runs inside the session manager's handler, where no modal loop
    // may run. The pins go to the recovery folder instead, even when the
    // user's own Quit is waiting for an answer.
    const bool explicitQuit = isExplicitQuitRequest_;
    isExplicitQuitRequest_ = false;
    // Up only during the call below, where it makes the stored reason a session end instead of a
    // plain quit. An update or a relaunch still takes precedence over it.
    endingSession_ = true;
    shouldTerminate();
    endingSession_ = false;
    isExplicitQuitRequest_ = explicitQuit;
    if (savedForQuit_ && !savedBefore) sessionRecoveryFolder_ = platform_.defaults.value(kRecoveredFolderKey);
    if (!sessionCancelWatch_) sessionCancelWatch_ = std::make_unique<ScheduledTask>(platform_.scheduler);
    sessionCancelWatch_->start(sessionCancelGrace, [this] {
        // Still running: the logout was cancelled and the pins were never
        // lost, so the next start must not announce them.
        if (sessionRecoveryFolder_.isValid() &&
            platform_.defaults.value(kRecoveredFolderKey) == sessionRecoveryFolder_) {
            // Removed only while the stored folder is still the one this session end produced. If
            // another recovery has replaced it since, its announcement stays.
            platform_.defaults.remove(kRecoveredFolderKey);
            platform_.defaults.remove(kRecoveredCountKey);
            platform_.defaults.remove(kRecoveredReasonKey);
            qCInfo(Log::app,
                   "The session did not end; annotated pins stay open and are not announced as recovered");
        }
        // With the cancelled logout forgotten, a later quit or logout saves the pins again,
        // including annotations made in the meantime.
        sessionRecoveryFolder_.clear();
        savedForQuit_ = false;
    });
}

// A permission may have been switched in another program while this one was in the background, and
// this is the moment to notice it.
void AppEnvironment::applicationDidBecomeActive() { refreshPermissions(); }

void AppEnvironment::handle(HotkeyAction action) { dispatcher_->handle(action); }

// A link that does not parse is dropped without a message. At most 200 characters of an accepted
// link reach the debug log, whatever its length.
void AppEnvironment::handleDeepLink(const QString& url) {
    const auto link = DeepLink::parse(url);
    if (!link) return;
    qCDebug(Log::app) << "handleDeepLink" << url.left(200);
    IMediaController* media = features_.media.get();
    using C = DeepLink::Command;
    switch (link->command) {
        case C::showActions:
            if (features_.launcher) features_.launcher->show();
            break;
        // Hides only a window that is on screen and has not slid off, so repeating the link does
        // no harm. The toggle below is the command that goes both ways.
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
                // A link that names a video with a usable web address opens it, and the break
                // leaves the whole switch. With no video, or none that turns into a web address,
                // control falls through to the prompt.
                if (const auto web = MediaLink::webUrl(*link->videoLink)) {
                    media->open(*web);
                    break;
                }
            }
            media->promptForURL();
            break;
    }
}

// Takes files given as paths and joins the route of the file chooser, so both get the same notices
// about refused or left-out files. An empty list is only logged.
void AppEnvironment::pinFiles(const QStringList& paths) {
    qCDebug(Log::app) << "pinFile" << paths.size() << "file(s)";
    QList<QUrl> files;
    // Each path's own bytes, whatever its name's encoding.
    for (const QString& path : paths) files << LocalPath::toUrl(path);
    if (files.isEmpty()) {
        qCWarning(Log::app) << "No readable image or text file was selected.";
        return;
    }
    pinChosenFiles(files);
}

void AppEnvironment::showSettings() {
    qCDebug(Log::app) << "showSettings";
    if (features_.settingsWindow) features_.settingsWindow->show();
}

void AppEnvironment::showOnboarding() {
    qCDebug(Log::app) << "showOnboarding";
    if (features_.onboarding) features_.onboarding->show();
}

// The mark must be set before termination is requested, since shouldTerminate() reads it. It tells
// a quit by the user, who can answer a question, from a logout or a signal.
void AppEnvironment::quitFromMenu() {
    isExplicitQuitRequest_ = true;
    if (platform_.requestTermination) platform_.requestTermination();
}

void AppEnvironment::checkForUpdates() {
    if (updater_) updater_->checkForUpdates();
}

void AppEnvironment::closeVideoWindow() {
    if (!features_.media) return;
    if (features_.media->hasWindow()) features_.media->closeWindow();
    if (features_.media->onChange) features_.media->onChange();
}

// Runs the commands of the window menu bars. Feature pointers are fetched at each call, and a
// command whose feature is missing does nothing.
void AppEnvironment::performMenuCommand(MainMenuCommand command) {
    using C = MainMenuCommand;
    // The menu's snips stop drawing and a text capture but leave a
    // scrolling capture running.
    const auto prepareSnip = [this] {
        if (features_.draw) features_.draw->stop();
        if (features_.ocrRegion) features_.ocrRegion->cancel();
    };
    ISnipCoordinator* snip = features_.snip.get();
    IMediaController* media = features_.media.get();
    switch (command) {
        case C::quit: quitFromMenu(); break;
        case C::showSettings: showSettings(); break;
        case C::checkForUpdates: checkForUpdates(); break;
        case C::showActions:
            if (features_.launcher) features_.launcher->show();
            break;
        case C::livePin:
            prepareSnip();
            if (snip) snip->begin(ISnipCoordinator::Mode::live);
            break;
        case C::delayedSnip:
            prepareSnip();
            if (snip) snip->beginDelayed(3);
            break;
        case C::scrollingSnip:
            prepareSnip();
            if (snip) snip->begin(ISnipCoordinator::Mode::scrolling);
            break;
        case C::repeatSnip:
            prepareSnip();
            if (snip) snip->repeatLastSnip();
            break;
        case C::pinClipboard: pinFromClipboard(); break;
        case C::pinFile: promptPinFile(); break;
        case C::comparePins: comparePins(); break;
        case C::toggleScreenDraw: dispatcher_->toggleDrawing(); break;
        case C::toggleNotes: dispatcher_->toggleNotes(); break;
        case C::toggleCalendar: dispatcher_->toggleCalendar(); break;
        case C::openTranslator:
            if (features_.translator) features_.translator->show();
            break;
        case C::showQuickStart: showQuickStart(); break;
        case C::showPermissionsHelp:
            // Read again first, so that the settings window opens with the permission state of
            // this moment.
            refreshPermissions();
            showSettings();
            break;
        case C::showKnownLimitations: showKnownLimitations(); break;
        case C::copyDiagnostics: copyDiagnostics(); break;
        case C::placeWindow:
            if (features_.placement) features_.placement->begin(false);
            break;
        case C::watchVideo:
            if (media) media->openLast();
            break;
        case C::promptVideo:
            if (media) media->promptForURL();
            break;
        case C::closeVideo: closeVideoWindow(); break;
        case C::contactSupport: contactSupport(); break;
        default: break;  // the editing and window commands act on the focused window
    }
}

void AppEnvironment::refreshPermissions() {
    permissions_->refresh();
    const bool accessibility = permissions_->accessibilityGranted();
    // Registers again only when an earlier answer exists and differs. No answer followed by
    // granted is just recorded; denied followed by granted registers the shortcuts anew, since
    // their success may depend on the permission.
    if (lastAccessibilityGranted_ && *lastAccessibilityGranted_ != accessibility) registerHotkeys();
    lastAccessibilityGranted_ = accessibility;
    refreshPermissionsMissing();
}

// These three read the status bar's state, which is the one place the values are kept, so they are
// as fresh as its last update.
bool AppEnvironment::permissionsMissing() const { return statusBar_->state.permissionsMissing; }
int AppEnvironment::pinCount() const { return statusBar_->state.pinCount; }
int AppEnvironment::clickThroughCount() const { return statusBar_->state.clickThroughCount; }

void AppEnvironment::refreshPermissionsMissing() {
    // Either permission missing is enough to raise the mark.
    statusBar_->state.permissionsMissing =
        !(permissions_->screenRecordingGranted() && permissions_->accessibilityGranted());
}

void AppEnvironment::syncLaunchAtLogin() {
    // A copy run from a build folder has no login item of its own.
    if (!platform_.isInstalled || !platform_.isInstalled()) return;
    // The system's login item wins over the saved setting, because it can be changed outside the
    // program. Any status other than enabled counts as off, and equal values return without
    // writing the settings.
    const bool enabled = platform_.loginItem.status() == ILoginItem::Status::enabled;
    if (enabled == settings_->settings().launchAtLogin) return;
    AppSettings s = settings_->settings();
    s.launchAtLogin = enabled;
    settings_->setSettings(s);
}

void AppEnvironment::warnAboutAccessibility() {
    const double now = platform_.scheduler.now();
    // Limits the notice to one per second of the scheduler's clock. After one at 10.0, a request
    // at 11.0 is dropped, as the difference is not above 1.0, and one at 11.5 is shown. The time
    // is stored before the dialog is asked for, so requests made while it opens are measured
    // against it.
    if (now - lastAccessibilityNotice_ <= 1.0) return;
    lastAccessibilityNotice_ = now;
    dialogs_->permissionNeeded(PermissionsService::Kind::accessibility, *permissions_);
    refreshPermissions();
}

// Replaces the registered set with the combinations in the settings. Actions without one are left
// out, so an unset shortcut is not counted as a failure. It also ends a pause for recording,
// whichever path led here.
void AppEnvironment::registerHotkeys() {
    hotkeysPausedForRecording_ = false;
    HotkeyManager::Bindings bindings;
    for (HotkeyAction a : HotkeyAction::allCases())
        if (const auto combo = settings_->settings().combo(a)) bindings.emplace(a, *combo);
    hotkeys_->registerBindings(bindings);
    std::set<QString> failed;
    // Failures are kept by raw value in the settings store, where the tray menu reads them for its
    // count and for marking single entries.
    for (HotkeyAction a : hotkeys_->failedActions()) failed.insert(a.rawValue());
    settings_->setFailedHotkeyActions(std::move(failed));
    reportHotkeyFailuresIfNeeded();
}

void AppEnvironment::reportHotkeyFailuresIfNeeded() {
    // Warns at most once per run. While onboarding is unfinished it returns before the flag is
    // set, so the warning is postponed and not used up.
    if (didWarnAboutHotkeys_ || hotkeys_->failedActions().empty() || !settings_->settings().hasCompletedOnboarding)
        return;
    didWarnAboutHotkeys_ = true;
    QStringList lines;
    for (HotkeyAction a : hotkeys_->failedActions())
        if (const auto combo = settings_->settings().combo(a))
            lines << a.title() + QStringLiteral(" — ") + combo->nativeText();
    informational(QStringLiteral("Some shortcuts could not be registered"),
                  AppStrings::shortcutsTakenIntro() + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

void AppEnvironment::reportInvalidShortcutsIfNeeded() {
    if (didReportInvalidShortcuts_ || !settings_->settings().hasCompletedOnboarding) return;
    didReportInvalidShortcuts_ = true;
    const QString prefix = QStringLiteral("hotkeys.");
    QStringList lines;
    for (const QString& path : settings_->unreadableAtLoad()) {
        // A path such as "hotkeys." followed by an action's raw value loses its first 8 characters
        // and is looked up by the rest. Unreadable settings of other sections, and names that
        // match no action, are skipped.
        const auto action =
            path.startsWith(prefix) ? HotkeyAction::fromRawValue(path.mid(prefix.size())) : std::nullopt;
        if (!action) continue;
        const auto combo = settings_->settings().combo(*action);
        // The combination listed is the one now in force, not the unreadable text that was stored.
        lines << action->title() + QStringLiteral(" — ") +
                     (combo ? combo->nativeText() : QStringLiteral("Not set"));
    }
    if (lines.isEmpty()) return;
    qCWarning(Log::hotkeys, "%lld saved shortcut(s) name no key and took their defaults",
              qlonglong(lines.size()));
    informational(
        QStringLiteral("Some saved shortcuts are invalid"),
        AppStrings::invalidShortcutsIntro() + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
}

void AppEnvironment::announceRecoveredAnnotationsIfNeeded() {
    IDefaultsStore& d = platform_.defaults;
    const QVariant folder = d.value(kRecoveredFolderKey);
    if (!folder.isValid() || folder.isNull()) return;
    const int count = d.value(kRecoveredCountKey).toInt();
    const AppStrings::RecoveryReason reason =
        AppStrings::recoveryReasonOf(d.value(kRecoveredReasonKey).toString());
    // The keys go before the folder is looked at, so a recovery is told at most once and one whose
    // folder has vanished does not come back at each start. The values needed below have been read
    // already.
    d.remove(kRecoveredFolderKey);
    d.remove(kRecoveredCountKey);
    d.remove(kRecoveredReasonKey);
    const QFileInfo info(folder.toString());
    if (!info.exists()) return;
    // The whole path, and a click on the toast opens the folder; longer on
    // screen than a routine toast, as there is more to read.
    const QString path = info.absoluteFilePath();
    platform_.hud.show(AppStrings::recoveredAnnotations(count, path, reason), 10.0, HUD::kDefaultFadeDuration,
                       weak<void()>([this, path] {
                           if (platform_.openUrl) platform_.openUrl(QUrl::fromLocalFile(path));
                       }));
}

// Returns the number of pins saved, or 0 without a float controller. The reason is written only
// when something was saved, so an empty save does not overwrite the reason of an earlier recovery
// that is still to be announced.
int AppEnvironment::saveUnsavedAnnotationsForUpdate(bool updating) {
    const int saved = features_.floats ? features_.floats->saveAnnotatedPinsForUpdate() : 0;
    if (saved > 0) {
        qCInfo(Log::app, "Saved %d annotated pin(s) before %s", saved, updating ? "updating" : "quitting");
        using R = AppStrings::RecoveryReason;
        // The causes can overlap, and the first match wins: an update or relaunch, then a session
        // end, then a plain quit.
        const R reason = updating || relaunching_ ? R::restart : endingSession_ ? R::sessionEnd : R::quit;
        platform_.defaults.setValue(kRecoveredReasonKey, AppStrings::recoveryReasonKey(reason));
    }
    return saved;
}

// Empty only when there is no display at all. Otherwise the answer is the display holding the
// pointer, then the main display, then the first in the list.
std::optional<DisplayGeometry> AppEnvironment::displayUnderPointer() const {
    const std::vector<DisplayGeometry> displays = platform_.displays.displays();
    if (displays.empty()) return std::nullopt;
    if (platform_.pointerPosition) {
        // The pointer comes in screen coordinates while the display frames are in model space, so
        // it has to be converted before the comparison.
        const Point pointer = platform_.displays.screenSpace().toModel(platform_.pointerPosition());
        for (const DisplayGeometry& d : displays)
            if (d.frame.contains(pointer)) return d;
    }
    // The main display: the one at the origin of the model space.
    for (const DisplayGeometry& d : displays)
        if (d.frame.origin.x == 0 && d.frame.origin.y == 0) return d;
    return displays.front();
}

// Presents ready items as pins, for the clipboard and for files alike. Callers deal with an empty
// list beforehand, because the toast at the end would otherwise speak of 0 items.
void AppEnvironment::presentClipboardItems(const std::vector<ClipboardPinContent::Item>& items) {
    const auto display = displayUnderPointer();
    if (!display) {
        warning(QStringLiteral("Could not pin"), QStringLiteral("No display is available."));
        return;
    }
    if (!features_.floats) return;
    const Point center(display->visibleFrame.midX(), display->visibleFrame.midY());
    for (const ClipboardPinContent::Item& item : items) {
        // Each item is centred on the visible part of the display. For a visible frame of 1920 by
        // 1040 at the origin, an item of 400 by 300 gets x = 960 - 200 = 760 and y = 520 - 150 =
        // 370. Several items share the same centre and so lie over one another.
        const double width = std::max(item.pointSize.width(), 1.0);
        const double height = std::max(item.pointSize.height(), 1.0);
        features_.floats->present(item.image, Rect(center.x - width / 2, center.y - height / 2, width, height),
                                  *display, nullptr);
    }
    toast(items.size() == 1 ? AppStrings::pinnedItem(items.front().title)
                            : QStringLiteral("Pinned %1 items").arg(items.size()));
}

void AppEnvironment::pinFromClipboard() {
    qCDebug(Log::app, "Reading the clipboard to pin it");
    // The contents arrive through a callback, with a deadline for an owner that is slow to answer;
    // pinClipboardItems() tells the user when it passed. The wrapper covers an answer that comes
    // after this object is gone.
    platform_.clipboard.read(ClipboardPinContent::clipboardWants(), kClipboardPinDeadlineMs,
                             weak<void(ClipboardSnapshot)>([this](ClipboardSnapshot snapshot) {
                                 pinClipboardContents(snapshot);
                             }));
}

void AppEnvironment::pinClipboardContents(const ClipboardSnapshot& snapshot) {
    using Pinning = ClipboardPinContent::FilePinning;
    // The snapshot is captured by value, because the items are ready only later and the caller's
    // copy may be gone by then. It is needed again to explain why nothing could be pinned.
    ClipboardPinContent::pinningLater(snapshot, this, weak<void(Pinning)>([this, snapshot](Pinning pinning) {
                                          pinClipboardItems(pinning, snapshot);
                                      }));
}

void AppEnvironment::pinClipboardItems(const ClipboardPinContent::FilePinning& pinning,
                                       const ClipboardSnapshot& snapshot) {
    const std::vector<ClipboardPinContent::Item>& items = pinning.items;
    const bool complete = snapshot.complete;
    // Items that could be read are pinned even when the snapshot is incomplete. The explanations
    // are used only when there are none, from the most specific to the most general: an image that
    // is refused, an owner that did not answer, nothing suitable on the clipboard.
    if (items.empty()) {
        if (const QString why = ClipboardPinContent::refusal(snapshot); !why.isEmpty()) {
            qCDebug(Log::app, "The clipboard's image is too large to pin");
            // Told as a file's refusal is, under the name a clipboard image
            // takes in the toasts.
            informational(QStringLiteral("Nothing to pin"),
                          AppStrings::filesNotPinned({{QStringLiteral("Clipboard image"), why}}, 1));
            return;
        }
        if (!complete) {
            qCDebug(Log::app, "The clipboard's owner did not answer in time");
            informational(QStringLiteral("Nothing to pin"),
                          QStringLiteral("The program that holds the clipboard did not answer. Copy again, then try "
                                         "Pin from Clipboard again."));
            return;
        }
        informational(QStringLiteral("Nothing to pin"),
                      QStringLiteral("Copy an image, image file, or text first, then try Pin from Clipboard again."));
        return;
    }
    presentClipboardItems(items);
    if (pinning.leftOut > 0) tellFilesLeftOut(pinning.leftOut);
}

void AppEnvironment::promptPinFile() {
    if (!platform_.chooseFilesToPin) return;
    platform_.chooseFilesToPin(weak<void(const QList<QUrl>&)>([this](const QList<QUrl>& files) { pinChosenFiles(files); }));
}

// The common route for chosen files and files given as paths. The list is captured along with the
// request, since a second pass over the same files is needed if none of them could be pinned.
void AppEnvironment::pinChosenFiles(const QList<QUrl>& files) {
    using Pinning = ClipboardPinContent::FilePinning;
    ClipboardPinContent::pinningOfFilesLater(
        files, this, weak<void(Pinning)>([this, files](Pinning pinning) { pinFileItems(pinning, files); }));
}

void AppEnvironment::pinFileItems(const ClipboardPinContent::FilePinning& pinning, const QList<QUrl>& files) {
    const std::vector<ClipboardPinContent::Item>& items = pinning.items;
    // Refusals are looked up only when not one file gave a pin. If some did, those are shown, and
    // only files left out by the limit are mentioned.
    if (items.empty()) {
        // Which file failed and why, read off this thread as the files were.
        ClipboardPinContent::fileRefusalsLater(
            files, this,
            weak<void(ClipboardPinContent::FileRefusals)>(
                [this](ClipboardPinContent::FileRefusals refused) { tellPinRefusals(refused); }));
        return;
    }
    presentClipboardItems(items);
    if (pinning.leftOut > 0) tellFilesLeftOut(pinning.leftOut);
}

// Keeps one alert per kind of notice. Both the alert and the counter must be members of this
// object, because the answer arrives later and the callback holds the counter by reference.
void AppEnvironment::showOrAmend(std::optional<Alert>& shown, quint64& generation, const Alert& next,
                                 std::function<void()> answered) {
    // An alert that already says the same, or that the dialogs can change in place, is not asked
    // again. The counter stays as it is, so the answer to the alert on screen still clears the
    // notice.
    if (shown && (shown->sameAs(next) || dialogs_->amend(*shown, next))) {
        shown = next;
        return;
    }
    shown = next;
    // If the alert could not be amended, a new one gets the next number. Suppose the first was
    // asked as 1 and the second as 2: an answer to the first finds 2 in the counter and is
    // ignored, so it does not wipe the totals the second one shows.
    const quint64 asked = ++generation;
    dialogs_->ask(next, weak<void(int)>([&generation, asked, answered = std::move(answered)](int) {
                      if (generation == asked) answered();
                  }));
}

void AppEnvironment::tellFilesLeftOut(int count) {
    PinLeftOutNotice& notice = pinsLeftOut_;
    // Counts add up while the alert is unanswered: 3 files left out and then 2 more make it say 5.
    // The answer resets the total, so the next notice starts from zero.
    notice.total += count;
    Alert next;
    next.style = AlertStyle::informational;
    next.message = AppStrings::filesLeftOut(notice.total);
    next.informativeText = AppStrings::filesLeftOutReason();
    next.buttons = {QStringLiteral("OK")};
    showOrAmend(notice.alert, notice.generation, next, [this] {
        pinsLeftOut_.alert.reset();
        pinsLeftOut_.total = 0;
    });
}

void AppEnvironment::tellPinRefusals(const ClipboardPinContent::FileRefusals& refused) {
    PinRefusalNotice& notice = pinRefusals_;
    for (const auto& refusal : refused) {
        // The list of names stops growing at its limit while the total goes on counting, so the
        // text stays short and can still give the full number.
        if (qsizetype(notice.listed.size()) < kListedPinRefusals) notice.listed.push_back(refusal);
        ++notice.total;
    }
    qCDebug(Log::app) << "Files that could not be pinned:" << notice.total;
    Alert next;
    next.style = AlertStyle::informational;
    next.message = QStringLiteral("Nothing to pin");
    next.informativeText = AppStrings::filesNotPinned(notice.listed, notice.total);
    next.buttons = {QStringLiteral("OK")};
    // A launch after launch of files that cannot be pinned: one alert says
    // it for all of them, however many come while it is up.
    showOrAmend(notice.alert, notice.generation, next, [this] {
        pinRefusals_.alert.reset();
        pinRefusals_.listed.clear();
        pinRefusals_.total = 0;
    });
}

void AppEnvironment::promptSaveLastSnipAsPreset() {
    // Checked before a name is asked for, so the user does not type one for a region that does not
    // exist.
    if (!settings_->settings().capture.lastRegion) {
        informational(QStringLiteral("No snip to save"),
                      QStringLiteral("Take a snip first, then save that region as a capture preset."));
        return;
    }
    Alert a;
    a.style = AlertStyle::informational;
    a.message = QStringLiteral("Save Last Snip as Preset");
    a.informativeText = QStringLiteral("Give this region a name. You can run it later from the tray menu or Settings.");
    a.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    AlertTextField field;
    field.placeholder = QStringLiteral("Preset name");
    field.text = QStringLiteral("Capture Preset");
    platform_.alerts.showWithTextField(
        a, field, nullptr, weak<void(int, const QString&)>([this](int response, const QString& name) {
            // Cancel, or a snip feature that is missing, ends here. The toast appears only if a
            // preset came back, and it uses the name in that preset, which need not be the text
            // typed.
            if (response != Alert::kFirstButton || !features_.snip) return;
            if (const auto preset = features_.snip->saveLastSnipAsPreset(name))
                toast(QStringLiteral("Saved preset ") + preset->name);
        }));
}

void AppEnvironment::contactSupport() {
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(kSupportAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Tarnwick support"));
    link.setQuery(query);
    if (!link.isValid()) return;
    // The two ways to open the link differ in when they answer: openLink reports through a
    // callback, so this returns at once, while openUrl gives its result directly. If neither is
    // set, the user is told how to write by hand.
    if (platform_.openLink) {
        platform_.openLink(link, weak<void(bool)>([this](bool opened) {
                               if (!opened) explainNoMailProgram();
                           }));
        return;
    }
    if (!platform_.openUrl || !platform_.openUrl(link)) explainNoMailProgram();
}

void AppEnvironment::explainNoMailProgram() {
    qCInfo(Log::app, "No program took the support mail link");
    Alert a;
    a.style = AlertStyle::informational;
    a.message = QStringLiteral("No email program is set up");
    a.informativeText =
        QStringLiteral("Write to %1 from the email program or web mail you use.").arg(kSupportAddress);
    a.buttons = {QStringLiteral("Copy Address"), QStringLiteral("OK")};
    // The first button copies the address; the other button just closes the alert.
    if (alert(a) != Alert::kFirstButton) return;
    platform_.clipboard.setText(kSupportAddress);
    toast(QStringLiteral("Copied %1").arg(kSupportAddress));
}

void AppEnvironment::comparePins() {
    const auto items = features_.floats ? features_.floats->comparisonItems() : std::vector<ComparisonItem>{};
    // The comparison needs exactly two items from the float controller; any other number leads to
    // the notice below.
    if (items.size() == 2 && features_.compare) {
        features_.compare->show(items);
        return;
    }
    informational(QStringLiteral("Two pins are needed"),
                  QStringLiteral("Keep at least two pins open, then choose Compare Last Two Pins again."));
}

// The way back from windows that ignore the mouse, offered by the tray menu and the palette: it
// clears click-through on the pins, the media window and the drawing layer together, whichever of
// them was set.
void AppEnvironment::unlockClickThrough() {
    if (features_.floats) features_.floats->makeAllInteractive();
    if (features_.media) {
        if (features_.media->hasWindow()) features_.media->makeInteractive();
        // Called by hand, so that the status bar drops its click-through mark for the media
        // window.
        if (features_.media->onChange) features_.media->onChange();
    }
    if (features_.draw) features_.draw->setClickThrough(false);
}

QString AppEnvironment::diagnosticsReport() const {
    std::vector<QString> failed;
    for (HotkeyAction a : hotkeys_->failedActions()) failed.push_back(a.rawValue());
    // Sorted so that the same failures give the same line in each report, whatever order the
    // manager returns them in.
    std::sort(failed.begin(), failed.end());
    QStringList failedList(failed.begin(), failed.end());
    // Uses the same test as refreshMediaStatus(): a window that has slid off still counts as open.
    const bool mediaOpen = features_.media && features_.media->hasWindow() &&
                           (features_.media->isWindowVisible() || features_.media->isSlidOff());
    QStringList lines;
    lines << QStringLiteral("Tarnwick %1 (%2)").arg(AppInfo::version(), AppInfo::build());
    lines << AppStrings::systemLinePrefix() + QSysInfo::prettyProductName();
    lines << PermissionsService::title(PermissionsService::Kind::screenRecording) + QStringLiteral(": ") +
                 (permissions_->screenRecordingGranted() ? QStringLiteral("granted") : QStringLiteral("not granted")) +
                 (permissions_->screenRecordingNeedsRelaunch() ? QStringLiteral(" (restart required)") : QString());
    lines << PermissionsService::title(PermissionsService::Kind::accessibility) + QStringLiteral(": ") +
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
    // The texts come from the current settings, so the guide shows the user's own shortcuts and
    // not the defaults.
    return AppStrings::quickStart([this](HotkeyAction a) {
        const auto combo = settings_->settings().combo(a);
        return combo ? combo->nativeText() : QStringLiteral("Not set");
    });
}

void AppEnvironment::showQuickStart() { informational(QStringLiteral("Quick start"), quickStartText()); }

void AppEnvironment::showKnownLimitations() {
    dialogs_->information(QStringLiteral("Known limitations"), AppStrings::knownLimitations());
}

// Called by the float controller through the delegate set in start(). Both counts are taken anew
// from its list, so a missed notification is made good by the next one.
void AppEnvironment::floatControllerDidChangePins(IFloatController& controller) {
    const auto pins = controller.pins();
    statusBar_->state.pinCount = int(pins.size());
    statusBar_->state.clickThroughCount =
        int(std::count_if(pins.begin(), pins.end(), [](IPinState* p) { return p->clickThroughLocked(); }));
    statusBar_->refreshTooltip();
    if (features_.launcher) features_.launcher->refreshIfVisible();
}

// Compares the old and new settings section by section, so that a change disturbs only the
// features it concerns. Setting the settings from inside this function may lead back into it,
// which the revert flag allows for.
void AppEnvironment::onSettingsChanged(const AppSettings& old, const AppSettings& now) {
    if (old.launchAtLogin != now.launchAtLogin && !revertingLaunchAtLogin_) {
        if (const auto error = launchAtLogin_->setEnabled(now.launchAtLogin)) {
            qCCritical(Log::app, "Launch at login failed: %s", qUtf8Printable(*error));
            informational(QStringLiteral("Could not update the login item"), *error);
            // Put the old value back without asking the login item again: it
            // would refuse once more and ask the user again, without end.
            AppSettings reverted = settings_->settings();
            // The copy is taken from the current settings and only this field is put back, so
            // other changes saved together with it are kept.
            reverted.launchAtLogin = old.launchAtLogin;
            revertingLaunchAtLogin_ = true;
            settings_->setSettings(reverted);
            revertingLaunchAtLogin_ = false;
        }
    }
    // Of the note preferences only the background opacity is compared; a change to another one
    // does not call the notes feature from here.
    if (old.notes.backgroundOpacity != now.notes.backgroundOpacity && features_.notes)
        features_.notes->applyPreferences();
    if (!(old.screenDraw == now.screenDraw) && features_.draw) features_.draw->applyPreferences();
    if ((old.translate.sourceLanguage != now.translate.sourceLanguage ||
         old.translate.targetLanguage != now.translate.targetLanguage) &&
        features_.translator)
        features_.translator->applyDefaults();
    if (old.screenshots.persistentThumbnailsEnabled != now.screenshots.persistentThumbnailsEnabled &&
        features_.screenshotWatcher) {
        // Reads the store and not the argument, so the latest value counts if the settings were
        // changed again in the meantime. Switching off also dismisses a thumbnail still on screen,
        // and switching on skips a watcher that is already running.
        if (!settings_->settings().screenshots.persistentThumbnailsEnabled) {
            features_.screenshotWatcher->stop();
            features_.screenshotWatcher->finishThumbnailDismiss();
        } else if (!features_.screenshotWatcher->isWatching()) {
            features_.screenshotWatcher->start();
        }
    }
    if (old.clipboard.stripFormattingOnCopy != now.clipboard.stripFormattingOnCopy) {
        if (settings_->settings().clipboard.stripFormattingOnCopy)
            clipboardText_->start();
        else
            clipboardText_->stop();
    }
    // Runs after any change, whichever section it was in, and only recomputes the mark from the
    // permissions last read.
    refreshPermissionsMissing();
}

void AppEnvironment::refreshMediaStatus() {
    IMediaController* m = features_.media.get();
    // Without a window all three flags come out false, and the pointer is not followed any
    // further. A window that has slid off is reported as open and hidden together.
    const bool window = m && m->hasWindow();
    statusBar_->state.mediaOpen = window && (m->isWindowVisible() || m->isSlidOff());
    statusBar_->state.mediaClickThrough = window && m->isClickThrough();
    statusBar_->state.mediaHidden = window && m->isSlidOff();
    if (features_.launcher) features_.launcher->refreshIfVisible();
}

// Blocks until the user answers and returns the button. Use it only where the next step depends on
// the answer; the notices below go through tell() and give none back.
int AppEnvironment::alert(const Alert& a) { return dialogs_->runModal(a); }

void AppEnvironment::informational(const QString& message, const QString& text) {
    Alert a;
    a.style = AlertStyle::informational;
    a.message = message;
    a.informativeText = text;
    a.buttons = {QStringLiteral("OK")};
    dialogs_->tell(a);
}

void AppEnvironment::warning(const QString& message, const QString& text) {
    Alert a;
    a.style = AlertStyle::warning;
    a.message = message;
    a.informativeText = text;
    a.buttons = {QStringLiteral("OK")};
    dialogs_->tell(a);
}

// The one route for short messages from this class, with the common fade. The recovery notice
// calls the HUD itself, because it also needs an action for a click.
void AppEnvironment::toast(const QString& text, double duration) {
    platform_.hud.show(text, duration, HUD::kDefaultFadeDuration);
}

}  // namespace tolva
