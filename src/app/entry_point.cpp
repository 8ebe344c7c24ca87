#include "app/entry_point.h"

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QProcess>
#include <QSessionManager>
#include <QStandardPaths>

#include "app/app_environment.h"
#include "app/build_info.h"
#include "app/single_instance.h"
#include "app/unix_signal_bridge.h"
#include "capture/screen_capture_service.h"
#include "capture/scrolling_capture_controller.h"
#include "capture/selection_overlay_adapter.h"
#include "calendar/mini_calendar_controller.h"
#include "capture/snip_coordinator.h"
#include "common/png_save_file_prompt.h"
#include "core/app_settings.h"
#include "platform/linux/canberra_sound_player.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/linux/install_location.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/own_windows.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_fn_key_source.h"
#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_key_down_monitor.h"
#include "platform/x11/x11_permission_probe.h"
#include "platform/x11/x11_pointer_buttons.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_list.h"
#include "platform/x11/x11_window_system.h"
#include "notes/notes_store.h"
#include "notes/notes_window_controller.h"
#include "notes/text_save_file_prompt.h"
#include "pins/annotated_pin_recovery.h"
#include "pins/compare_window_controller.h"
#include "pins/float_controller.h"
#include "pins/qt_pin_sheets.h"
#include "support/app_info.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"
#include "support/system_package_updater.h"

namespace tolva {

namespace {

bool asksForVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) return true;
    return false;
}

// The features this build has. Each one joins here as it is built.
class ProgramFeatureFactory final : public IFeatureFactory {
public:
    explicit ProgramFeatureFactory(const IDisplayList& displays) : displays_(displays) {}

    std::unique_ptr<IScreenCaptureService> makeCapture(const ShellServices& s) override {
        SettingsStore& settings = s.settings;
        return std::make_unique<ScreenCaptureService>(std::make_shared<X11ScreenGrabber>(), displays_,
                                                      [&settings] { return settings.settings().capture.includeCursor; });
    }
    std::unique_ptr<IScrollingCaptureController> makeScrolling(const ShellServices& s) override {
        if (!s.built.capture) return nullptr;
        return std::make_unique<ScrollingCaptureController>(*s.built.capture, displays_, s.focus, s.windowSystem,
                                                            s.scheduler, HUD::shared());
    }
    std::unique_ptr<ICompareWindowController> makeCompare(const ShellServices& s) override {
        return std::make_unique<CompareWindowController>(s.focus, s.windowSystem);
    }

    std::unique_ptr<ISnipCoordinator> makeSnip(const ShellServices& s) override {
        if (!s.built.capture) return nullptr;
        return std::make_unique<SnipCoordinator>(SnipCoordinator::Services{
            s.settings, s.permissions, s.dialogs, *s.built.capture, s.built.floats.get(), displays_,
            HUD::shared(), s.scheduler, SelectionOverlayAdapter::factory(displays_, s.scheduler), windowList_,
            sound_, &OwnWindows::visible});
    }

    std::unique_ptr<IFloatController> makeFloats(const ShellServices& s) override {
        PinServices pins{s.settings,
                         s.scheduler,
                         HUD::shared(),
                         pinSheets_,
                         pinSavePrompt_,
                         s.dialogs,
                         s.focus,
                         s.windowSystem,
                         QGuiApplication::clipboard(),
                         &displays_,
                         s.built.capture.get(),
                         [] { return X11PointerButtons::anyPressed(); },
                         nullptr};
        recovery_ = std::make_unique<AnnotatedPinRecovery>(
            s.defaults, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            [] { return QDateTime::currentDateTime(); });
        pins.recovery = recovery_.get();
        return std::make_unique<FloatController>(pins);
    }

    std::unique_ptr<INotesWindowController> makeNotes(const ShellServices& s) override {
        auto store = std::make_unique<NotesStore>(
            NotesFileStore(NotesFileStore::defaultUrl(AppInfo::bundleIdentifier())), s.scheduler);
        return std::make_unique<NotesWindowController>(
            NotesWindowController::Services{s.settings, s.scheduler, s.focus, s.windowSystem, s.dialogs, HUD::shared(),
                                            s.defaults, notesSavePrompt_, [] { return QCursor::pos(); }},
            std::move(store));
    }
    std::unique_ptr<IMiniCalendarController> makeCalendar(const ShellServices& s) override {
        return std::make_unique<MiniCalendarController>(MiniCalendarController::Services{
            s.settings, s.scheduler, s.focus, s.windowSystem, [] { return QCursor::pos(); }});
    }

private:
    const IDisplayList& displays_;
    X11WindowList windowList_;
    CanberraSoundPlayer sound_;
    QtPinSheets pinSheets_;
    PngSaveFilePrompt pinSavePrompt_;
    TextSaveFilePrompt notesSavePrompt_;
    std::unique_ptr<AnnotatedPinRecovery> recovery_;
};

// "Pin a File": a chooser of its own (not modal), for images and text.
void chooseFilesToPin(std::function<void(const QList<QUrl>&)> done) {
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Pin a File"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Pin"));
    dialog->setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                                QStringLiteral("image/bmp"), QStringLiteral("image/webp"), QStringLiteral("image/tiff"),
                                QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")});
    QObject::connect(dialog, &QFileDialog::urlsSelected, dialog, [done](const QList<QUrl>& urls) { done(urls); });
    dialog->open();
}

bool startDetached(const QString& program, const QStringList& arguments, QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached()) return true;
    if (error) *error = process.errorString();
    return false;
}

// Everything that lives for the whole run, in the order it is built.
struct Program {
    QtScheduler scheduler;
    IniDefaultsStore defaults;
    X11WindowSystem windowSystem;
    X11PermissionProbe permissionProbe;
    QtAlertPresenter alerts{windowSystem};
    X11GlobalHotkeys globalHotkeys;
    X11FnKeySource fnKeys;
    QtClipboard clipboard;
    X11KeyDownMonitor keyDownMonitor;
    XdgAutostartLoginItem loginItem{QCoreApplication::applicationFilePath()};
    QtDisplayList displays;
    ProgramFeatureFactory factory{displays};
    AppPlatform platform{scheduler,
                         defaults,
                         windowSystem,
                         permissionProbe,
                         alerts,
                         globalHotkeys,
                         fnKeys,
                         HUD::shared(),
                         [this] { requestQuit(); },
                         [] { return InstallLocation::isInstalled(); },
                         QCoreApplication::applicationFilePath(),
                         clipboard,
                         keyDownMonitor,
                         loginItem,
                         displays,
                         [](IDefaultsStore& defaults, Dialogs& dialogs) -> std::unique_ptr<IUpdater> {
                             return std::make_unique<SystemPackageUpdater>(defaults, dialogs);
                         },
                         [] { return QPointF(QCursor::pos()); },
                         [](const QUrl& url) { return QDesktopServices::openUrl(url); },
                         chooseFilesToPin,
                         startDetached};
    AppEnvironment environment{platform, factory};

    // Every quit (menu, signal, logout) passes the decision about pins with
    // unsaved annotations first.
    void requestQuit() {
        if (environment.shouldTerminate()) QCoreApplication::quit();
    }
};

void handleMessage(AppEnvironment& env, const InstanceMessage& message) {
    for (const QString& url : message.urls) env.handleDeepLink(url);
    if (!message.files.isEmpty()) env.pinFiles(message.files);
    if (message.isReopen()) env.showSettings();
}

}  // namespace

int runTarnwick(int argc, char** argv) {
    if (asksForVersion(argc, argv)) {
        std::printf("Tarnwick %s (%s)\n", build_info::kVersion, build_info::kBuild);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationDomain(QStringLiteral("brellin.com"));
    QApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/tarnwick.svg")));
    // A tray utility: closing its last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    const QStringList arguments = QApplication::arguments().mid(1);
    const InstanceMessage launch = InstanceMessage::fromArguments(arguments, QDir::currentPath());
    switch (instance.claimOrForward(launch)) {
        case SingleInstance::Role::forwarded:
            return 0;
        case SingleInstance::Role::failed:
            std::fprintf(stderr, "Tarnwick is already running but did not answer.\n");
            return 1;
        case SingleInstance::Role::tooLarge:
            std::fprintf(
                stderr,
                "Tarnwick is already running, but these arguments are too many or too long to pass on. "
                "Open fewer files at a time.\n");
            return 1;
        case SingleInstance::Role::primary:
            break;
    }

    Program program;
    AppEnvironment& env = program.environment;
    instance.onMessage = [&env](const InstanceMessage& message) { handleMessage(env, message); };

    // The quit runs on its own turn of the event loop, never inside the
    // signal pipe's handler: the discard question is a modal loop.
    UnixSignalBridge signalBridge([&app, &program](int) {
        QMetaObject::invokeMethod(
            &app, [&program] { program.requestQuit(); }, Qt::QueuedConnection);
    });
    // Logging out is not the user's explicit quit: pins with unsaved
    // annotations go to the recovery folder without a question, once for the
    // logout and the termination that follows it.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&env](QSessionManager&) { env.sessionWillEnd(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&env] { env.shutdown(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&env](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) env.applicationDidBecomeActive();
    });

    env.start();
    if (!launch.isReopen()) handleMessage(env, launch);
    return QApplication::exec();
}

}  // namespace tolva
