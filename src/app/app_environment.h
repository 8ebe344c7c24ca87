#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/action_dispatcher.h"
#include "app/feature_factory.h"
#include "app/feature_set.h"
#include "common/i_float_controller.h"

namespace tolva {

class HUD;
class HotkeyManager;
class IAlertPresenter;
class IDefaultsStore;
class IFnKeySource;
class IGlobalHotkeys;
class IPermissionProbe;
struct AppSettings;
struct Alert;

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
    // when one is needed).
    bool shouldTerminate();
    void applicationDidBecomeActive();

    // Entry points.
    void handle(HotkeyAction action);
    void handleDeepLink(const QString& url);
    void pinFiles(const QStringList& paths);
    void showSettings();
    void showOnboarding();
    void quitFromMenu();

    // Shared operations.
    void refreshPermissions();
    void registerHotkeys();
    void reportHotkeyFailuresIfNeeded();
    void announceRecoveredAnnotationsIfNeeded();
    int saveUnsavedAnnotationsForUpdate();
    void comparePins();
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
    FeatureSet& features() { return features_; }
    ActionDispatcher& dispatcher() { return *dispatcher_; }
    bool hasStarted() const { return hasStarted_; }
    bool isExplicitQuitRequest() const { return isExplicitQuitRequest_; }
    bool permissionsMissing() const { return permissionsMissing_; }
    int pinCount() const { return pinCount_; }
    int clickThroughCount() const { return clickThroughCount_; }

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
    template <typename F>
    std::function<F> weak(std::function<F> f);

    AppPlatform& platform_;
    std::unique_ptr<FocusRestorer> focus_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<PermissionsService> permissions_;
    std::unique_ptr<HotkeyManager> hotkeys_;
    FeatureSet features_;
    std::unique_ptr<ActionDispatcher> dispatcher_;

    bool didWarnAboutHotkeys_ = false;
    double lastAccessibilityNotice_ = -1e18;
    bool hasStarted_ = false;
    std::optional<bool> lastAccessibilityGranted_;
    bool isExplicitQuitRequest_ = false;

    // Mirrored state the tray shows.
    int pinCount_ = 0;
    int clickThroughCount_ = 0;
    bool permissionsMissing_ = false;
    bool screenDrawActive_ = false;
    bool screenDrawClickThrough_ = false;
    bool notesOpen_ = false;
    bool miniCalendarOpen_ = false;
    bool translatorOpen_ = false;
    bool mediaOpen_ = false;
    bool mediaClickThrough_ = false;
    bool mediaHidden_ = false;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
