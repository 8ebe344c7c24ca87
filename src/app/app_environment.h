#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/action_dispatcher.h"
#include "app/feature_factory.h"
#include "app/feature_set.h"
#include "app/main_menu_builder.h"
#include "common/i_float_controller.h"
#include "core/display_geometry.h"
#include "platform/clipboard.h"
#include "platform/scheduler.h"
#include "support/alert.h"
#include "support/clipboard_pin_content.h"

namespace tolva {

class ClipboardTextService;
class HUD;
class HotkeyManager;
class IAlertPresenter;
class IDefaultsStore;
class IDisplayList;
class IFnKeySource;
class IGlobalHotkeys;
class IKeyDownMonitor;
class ILoginItem;
class IPermissionProbe;
class IUpdater;
class LaunchAtLogin;
class ShortcutRecorderNotifier;
class StatusBarController;
class UpdateCoordinator;
class UpdaterPreferences;
struct AppSettings;

// The platform services the program runs on: real ones in the program, fakes
// in tests.
struct AppPlatform {
    IScheduler& scheduler;
    IDefaultsStore& defaults;
    IWindowSystem& windowSystem;
    IPermissionProbe& permissionProbe;
    IAlertPresenter& alerts;
    IGlobalHotkeys& globalHotkeys;
    IFnKeySource& fnKeys;
    HUD& hud;
    // Asks the application to quit; the quit decision still applies.
    std::function<void()> requestTermination;
    // Whether this copy runs installed (with its desktop entry).
    std::function<bool()> isInstalled;
    QString executablePath;
    IClipboard& clipboard;
    IKeyDownMonitor& keyDownMonitor;
    ILoginItem& loginItem;
    IDisplayList& displays;
    // Builds the application updater once the dialogs exist.
    std::function<std::unique_ptr<IUpdater>(IDefaultsStore&, Dialogs&)> makeUpdater;
    // The pointer in Qt desktop coordinates.
    std::function<QPointF()> pointerPosition;
    // Hands a link (a mail link) to the desktop's handler; false when none
    // took it.
    std::function<bool(const QUrl&)> openUrl;
    // Shows the "Pin a File" chooser on its own and calls back with the
    // chosen files; no call when the user cancels.
    std::function<void(std::function<void(const QList<QUrl>&)>)> chooseFilesToPin;
    // Starts a program detached from us ("Quit and Reopen" runs the helper
    // that opens the new copy once this one has gone).
    std::function<bool(const QString& program, const QStringList& arguments, QString* error)> startDetached;
    // Hands a link to the desktop's program for its scheme and says
    // afterwards whether one took it (never while that program runs in the
    // foreground). Unset: `openUrl` is used, whose answer only says that the
    // hand-over started.
    std::function<void(const QUrl&, std::function<void(bool opened)>)> openLink = {};
};

// The composition root: owns every service and feature of the run, builds
// them in a fixed order, wires their callbacks, starts what runs in the
// background, dispatches the user's actions and saves everything at the end.
class AppEnvironment final : public QObject, public IFloatControllerDelegate {
    Q_OBJECT
public:
    AppEnvironment(AppPlatform& platform, IFeatureFactory& factory, QObject* parent = nullptr);
    ~AppEnvironment() override;

    // Once per run; a second call does nothing.
    void start();
    void shutdown();
    // Whether the application may quit now (answers the discard question
    // when one is needed). Annotated pins are saved for recovery at most once
    // per quit, however many sources ask.
    bool shouldTerminate();
    // The session is about to end (logout): takes the quit decision ahead of
    // the termination that should follow. When the program is still running
    // `sessionCancelGrace` seconds later the logout was cancelled: the saved
    // pins are no longer announced and the next quit saves afresh.
    void sessionWillEnd();
    static constexpr double sessionCancelGrace = 30;
    // The display is gone and the program ends at once: what waits to be
    // saved is written as a signal's quit would write it (annotated pins to
    // the recovery folder, never a question), and no window is touched.
    void displayLost();
    void applicationDidBecomeActive();

    // Entry points.
    void handle(HotkeyAction action);
    void handleDeepLink(const QString& url);
    void pinFiles(const QStringList& paths);
    void showSettings();
    void showOnboarding();
    void quitFromMenu();
    // The commands of the application menu that the program runs itself.
    void performMenuCommand(MainMenuCommand command);

    // Shared operations.
    void refreshPermissions();
    void syncLaunchAtLogin();
    void registerHotkeys();
    void warnAboutAccessibility();
    void reportHotkeyFailuresIfNeeded();
    // Once: the saved shortcuts that were no combination a keyboard can
    // press, and took their defaults as the settings were read.
    void reportInvalidShortcutsIfNeeded();
    void announceRecoveredAnnotationsIfNeeded();
    // `updating`: an update is being installed, else the program quits (a
    // signal, the end of the session) with nobody to ask.
    int saveUnsavedAnnotationsForUpdate(bool updating);
    void comparePins();
    std::optional<DisplayGeometry> displayUnderPointer() const;
    void presentClipboardItems(const std::vector<ClipboardPinContent::Item>& items);
    void pinFromClipboard();
    void pinClipboardContents(const ClipboardSnapshot& snapshot);
    void pinClipboardItems(const ClipboardPinContent::FilePinning& pinning,
                           const ClipboardSnapshot& snapshot);
    // How long the clipboard's owner has to hand over what Pin from
    // Clipboard reads.
    static constexpr int kClipboardPinDeadlineMs = 2000;
    void promptPinFile();
    void promptSaveLastSnipAsPreset();
    void contactSupport();
    // No program took the support mail link: the address to write to, with a
    // button that copies it.
    void explainNoMailProgram();
    void copyDiagnostics();
    void unlockClickThrough();
    QString diagnosticsReport() const;
    QString quickStartText() const;
    void showQuickStart();
    void showKnownLimitations();

    void floatControllerDidChangePins(IFloatController& controller) override;

    SettingsStore& settings() { return *settings_; }
    PermissionsService& permissions() { return *permissions_; }
    HotkeyManager& hotkeys() { return *hotkeys_; }
    ShortcutRecorderNotifier& recorderNotifier() { return *recorderNotifier_; }
    FeatureSet& features() { return features_; }
    ActionDispatcher& dispatcher() { return *dispatcher_; }
    bool hasStarted() const { return hasStarted_; }
    bool isExplicitQuitRequest() const { return isExplicitQuitRequest_; }
    StatusBarController& statusBar() { return *statusBar_; }
    MainMenuShortcuts& mainMenu() { return *mainMenu_; }
    UpdateCoordinator& updateCoordinator() { return *updateCoordinator_; }
    UpdaterPreferences& updaterPreferences() { return *updaterPreferences_; }
    bool permissionsMissing() const;
    int pinCount() const;
    int clickThroughCount() const;

    // For tests: called with a step name before each construction step.
    static std::function<void(const char*)>& constructionTrace();

private:
    void wire();
    void onSettingsChanged(const AppSettings& old, const AppSettings& now);
    int alert(const Alert& alert);
    void informational(const QString& message, const QString& text);
    void warning(const QString& message, const QString& text);
    void toast(const QString& text, double duration = 1.6);
    void refreshPermissionsMissing();
    void refreshMediaStatus();
    void wireStatusBar();
    void pinChosenFiles(const QList<QUrl>& files);
    void pinFileItems(const ClipboardPinContent::FilePinning& pinning, const QList<QUrl>& files);
    // Shows `next`, or turns `shown`, the alert of the same kind that is up
    // or waiting, into it; `answered` runs once the last one shown is
    // answered.
    void showOrAmend(std::optional<Alert>& shown, quint64& generation, const Alert& next,
                     std::function<void()> answered);
    // Says which files could not be pinned; refusals that come while that
    // alert is up or waiting join it.
    void tellPinRefusals(const ClipboardPinContent::FileRefusals& refused);
    // Says how many files a pinning left out at its limits, with those of
    // the pinnings that come while that alert is up or waiting.
    void tellFilesLeftOut(int count);
    void checkForUpdates();
    void wireSettingsWindows();
    void closeVideoWindow();
    template <typename F>
    std::function<F> weak(std::function<F> f);

    AppPlatform& platform_;
    std::unique_ptr<ShortcutRecorderNotifier> recorderNotifier_;
    std::unique_ptr<FocusRestorer> focus_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<PermissionsService> permissions_;
    std::unique_ptr<ClipboardTextService> clipboardText_;
    std::unique_ptr<HotkeyManager> hotkeys_;
    FeatureSet features_;
    std::unique_ptr<StatusBarController> statusBar_;
    std::unique_ptr<UpdateCoordinator> updateCoordinator_;
    std::unique_ptr<IUpdater> updater_;
    std::unique_ptr<UpdaterPreferences> updaterPreferences_;
    std::unique_ptr<LaunchAtLogin> launchAtLogin_;
    std::unique_ptr<ActionDispatcher> dispatcher_;
    std::unique_ptr<MainMenuShortcuts> mainMenu_;

    bool didWarnAboutHotkeys_ = false;
    bool didReportInvalidShortcuts_ = false;
    // The global grabs are given up while a shortcut is being recorded.
    bool hotkeysPausedForRecording_ = false;
    double lastAccessibilityNotice_ = -1e18;
    bool hasStarted_ = false;
    std::optional<bool> lastAccessibilityGranted_;
    bool isExplicitQuitRequest_ = false;
    // Annotated pins went to the recovery folder for the quit under way.
    bool savedForQuit_ = false;
    // Why the program is ending, for the recovery note: the permissions'
    // relaunch, or the session's end; otherwise a plain quit (a signal).
    bool relaunching_ = false;
    bool endingSession_ = false;
    // The recovery folder the session's save recorded, withdrawn when the
    // logout turns out cancelled.
    QVariant sessionRecoveryFolder_;
    std::unique_ptr<ScheduledTask> sessionCancelWatch_;
    // Set while a refused login-item change is put back, so that putting it
    // back does not ask the login item (and fail) again.
    bool revertingLaunchAtLogin_ = false;
    // The "Nothing to pin" alert up or waiting for files: what it says, the
    // refusals it lists (the first few) and how many it counts in all.
    struct PinRefusalNotice {
        std::optional<Alert> alert;
        ClipboardPinContent::FileRefusals listed;
        qsizetype total = 0;
        quint64 generation = 0;
    };
    PinRefusalNotice pinRefusals_;
    struct PinLeftOutNotice {
        std::optional<Alert> alert;
        qsizetype total = 0;
        quint64 generation = 0;
    };
    PinLeftOutNotice pinsLeftOut_;
    static constexpr qsizetype kListedPinRefusals = 8;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
