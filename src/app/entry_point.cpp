#include "app/entry_point.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSessionManager>
#include <QStandardPaths>

#include "app/app_environment.h"
#include "app/build_info.h"
#include "app/command_line.h"
#include "app/lost_display_saver.h"
#include "app/pin_file_chooser.h"
#include "app/single_instance.h"
#include "app/unix_signal_bridge.h"
#include "app/x11_platform_services.h"
#include "calendar/mini_calendar_controller.h"
#include "capture/overlay_window_shelf.h"
#include "capture/screen_capture_service.h"
#include "capture/scrolling_capture_controller.h"
#include "capture/selection_overlay_adapter.h"
#include "capture/selection_overlay_view.h"
#include "capture/snip_coordinator.h"
#include "common/png_save_file_prompt.h"
#include "common/selection_overlay_window.h"
#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/local_path.h"
#include "core/notes_file_store.h"
#include "media/media_controller.h"
#include "media/media_displays.h"
#include "media/media_url_prompt.h"
#include "media/media_web_module.h"
#include "media/remote_media_web_page.h"
#include "notes/notes_store.h"
#include "notes/notes_window_controller.h"
#include "notes/text_save_file_prompt.h"
#include "ocr/ocr_region_coordinator.h"
#include "ocr/ocr_service.h"
#include "ocr/ocr_text_preview_controller.h"
#include "palette/launcher_controller.h"
#include "pins/annotated_pin_recovery.h"
#include "pins/compare_window_controller.h"
#include "pins/float_controller.h"
#include "pins/qt_pin_sheets.h"
#include "placement/placement_controller.h"
#include "placement/placement_overlay_controller.h"
#include "placement/window_manager.h"
#include "platform/linux/a11y_screen_reader_state.h"
#include "platform/linux/canberra_sound_player.h"
#include "platform/linux/enchant_spell_checker.h"
#include "platform/linux/external_opener.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/linux/install_location.h"
#include "platform/linux/memory_return.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/linux/xdg_link_opener.h"
#include "platform/linux/xdg_scheme_handlers.h"
#include "platform/own_windows.h"
#include "platform/qt_clipboard.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_fn_key_source.h"
#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_global_input_monitor.h"
#include "platform/x11/x11_key_down_monitor.h"
#include "platform/x11/x11_keyboard_state.h"
#include "platform/x11/x11_own_window_watch.h"
#include "platform/x11/x11_permission_probe.h"
#include "platform/x11/x11_pointer_buttons.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_list.h"
#include "platform/x11/x11_window_mover.h"
#include "platform/x11/x11_window_system.h"
#include "radial/radial_menu_controller.h"
#include "screendraw/screen_draw_controller.h"
#include "screenshot/image_save_file_prompt.h"
#include "screenshot/screenshot_editor_controller.h"
#include "screenshot/system_screenshot_watcher.h"
#include "support/alert.h"
#include "support/app_info.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/log.h"
#include "support/no_feed_updater.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"
#include "translate/module_translation_service.h"
#include "translate/translator_controller.h"
#include "ui/onboarding_opener.h"
#include "ui/settings_window_controller.h"

namespace tolva {

namespace {

// Without a session bus address libdbus starts a bus of its own at our first
// D-Bus call (the tray's StatusNotifier probe): a dbus-daemon tied to the X
// display that outlives us. The user's standard bus socket is named instead:
// a bus there is used, and none means this session has no D-Bus, which Qt
// handles (the tray takes its X11 path).
void avoidAutolaunchedSessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) runtime = "/run/user/" + QByteArray::number(::getuid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
}

// Qt aborts with a page of text when it cannot reach the display; a user
// running us from a console without one reads one line instead.
bool displayReachable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// Long enough after start that the tray icon and the shortcuts are done,
// well before a user's first snip.
constexpr double kOverlayAheadSeconds = 3;
// The start's work done, just before what is made ahead for the first snip:
// what is resident then is what the idle program needs. The file pages the
// work ahead touches (the fonts and shaping its hint is drawn with, about
// 3 MB) go back with the first long quiet period, as those of a snip do; the
// windows, images and font caches it made stay.
constexpr double kSettledSeconds = kOverlayAheadSeconds - 0.5;

// The features this build has. Each one joins here as it is built.
class ProgramFeatureFactory final : public IFeatureFactory {
public:
    ProgramFeatureFactory(const IDisplayList& displays, ImageBufferPool& imagePool,
                          MemoryReturn& memoryReturn, IAlertPresenter& alerts)
        : displays_(displays), imagePool_(imagePool), memoryReturn_(memoryReturn), alerts_(alerts) {}

    std::unique_ptr<IOcrService> makeOcr(const ShellServices& s) override {
        return std::make_unique<OcrService>(&s.scheduler, OcrRecognizerConfig{}, 1,
                                            [] { MemoryReturn::trimHeap(); });
    }

    std::unique_ptr<IScreenCaptureService> makeCapture(const ShellServices& s) override {
        SettingsStore& settings = s.settings;
        auto grabber = std::make_shared<X11ScreenGrabber>(nullptr, &imagePool_);
        grabber_ = grabber;
        ownWindowWatch_ = std::make_unique<X11OwnWindowWatch>(grabber_);
        memoryReturn_.alsoRelease([weak = grabber_] {
            if (auto g = weak.lock()) g->releaseBuffers();
        });
        memoryReturn_.alsoReleaseAfterLongQuiet([weak = grabber_] {
            if (auto g = weak.lock()) g->releaseAllBuffers();
        });
        memoryReturn_.alsoReleaseAfterLongestQuiet([weak = grabber_] {
            if (auto g = weak.lock()) g->releaseServerBuffers();
        });
        // Snips read into the grabber's own segment, not the pool: their
        // images going starts the quiet spell that lets it go.
        grabber->setOnImageGone([memory = QPointer<MemoryReturn>(&memoryReturn_)] {
            QMetaObject::invokeMethod(
                memory.data(),
                [memory] {
                    if (memory) memory->restartQuietPeriod();
                },
                Qt::QueuedConnection);
        });
        auto capture = std::make_unique<ScreenCaptureService>(
            grabber, displays_, [&settings] { return settings.settings().capture.includeCursor; });
        // The first snip's memory, made on a quiet turn before the user's
        // first press and kept as a later snip's is.
        captureAhead_ = std::make_unique<ScheduledTask>(s.scheduler);
        captureAhead_->start(kOverlayAheadSeconds, [service = capture.get(), &memory = memoryReturn_] {
            service->prepareAhead(service, [&memory] { memory.restartQuietPeriod(); });
        });
        return capture;
    }
    std::unique_ptr<IScrollingCaptureController> makeScrolling(const ShellServices& s) override {
        if (!s.built.capture) return nullptr;
        return std::make_unique<ScrollingCaptureController>(
            *s.built.capture, displays_, s.focus, s.windowSystem, s.scheduler, HUD::shared(), &imagePool_);
    }
    std::unique_ptr<ICompareWindowController> makeCompare(const ShellServices& s) override {
        return std::make_unique<CompareWindowController>(s.focus, s.windowSystem);
    }

    std::unique_ptr<IRadialMenuController> makeRadial(const ShellServices& s) override {
        // The capture service is built after the wheel; it is looked up when
        // a wheel opens.
        const FeatureSet& built = s.built;
        return std::make_unique<RadialMenuController>(RadialMenuController::Services{
            inputMonitor_, keyboard_, s.scheduler, s.defaults, displays_, s.windowSystem,
            [this] { return pointer(); }, [&built] { return built.capture.get(); },
            [reader = &screenReader()] { return reader->isRunning(); }});
    }

    std::unique_ptr<ISnipCoordinator> makeSnip(const ShellServices& s) override {
        if (!s.built.capture) return nullptr;
        overlayShelf_ = std::make_unique<OverlayWindowShelf>(
            s.scheduler, OverlayWindowShelf::kKeepSeconds,
            [weak = grabber_](SelectionOverlayWindow& window) {
                if (auto g = weak.lock()) g->drawStraightToScreen(std::uint32_t(window.winId()));
            },
            // The hint and the crosshair go on the screen with the darkening.
            [](const SelectionOverlayWindow& w, bool allowsWindowClick, GrabShade::Window& lent) {
                const double ratio = w.homeDevicePixelRatio();
                lent.mark = SelectionOverlayView::instructionHintMark(
                    w.home().width(), ratio, SelectionOverlayView::instructionTextFor(allowsWindowClick),
                    &lent.markAt);
                lent.atPointer = [size = w.home().size(), ratio](QPoint pointer) {
                    return SelectionOverlayView::crosshairPieces(size, ratio, pointer);
                };
            },
            [&windows = s.windowSystem] { return windows.compositorRunning(); });
        overlayShelf_->prepareAhead(kOverlayAheadSeconds, displays_);
        return std::make_unique<SnipCoordinator>(SnipCoordinator::Services{
            s.settings, s.permissions, s.dialogs, *s.built.capture, s.built.floats.get(), displays_,
            HUD::shared(), s.scheduler,
            SelectionOverlayAdapter::factory(displays_, s.scheduler, overlayShelf_.get()), windowList_,
            sound_, &OwnWindows::visible,
            [shelf = overlayShelf_.get(), &displays = displays_](bool allowsWindowClick) {
                return shelf->lendForShade(displays, SelectionOverlayView::kShade, allowsWindowClick);
            },
            [shelf = overlayShelf_.get()](const std::shared_ptr<GrabShade>& shade) {
                shelf->endLending(shade);
            }});
    }

    std::unique_ptr<IFloatController> makeFloats(const ShellServices& s) override {
        PinServices pins{s.settings, s.scheduler,           HUD::shared(),
                         pinSheets_, pinSavePrompt_,        s.dialogs,
                         s.focus,    s.windowSystem,        QGuiApplication::clipboard(),
                         &displays_, s.built.capture.get(), [] { return X11PointerButtons::anyPressed(); },
                         nullptr};
        recovery_ = std::make_unique<AnnotatedPinRecovery>(
            s.defaults, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            [] { return QDateTime::currentDateTime(); });
        pins.recovery = recovery_.get();
        pins.imagePool = &imagePool_;
        pins.lastPinFreed = [&memory = memoryReturn_] { memory.restartQuietPeriod(); };
        pins.ocr = s.built.ocr.get();
        return std::make_unique<FloatController>(pins);
    }

    std::unique_ptr<IWindowManager> makeWindowManager(const ShellServices& s) override {
        return std::make_unique<WindowManager>(s.permissions, s.windowSystem, windowMover_, displays_);
    }
    std::unique_ptr<IPlacementController> makePlacement(const ShellServices& s) override {
        if (!s.built.windowManager) return nullptr;
        PlacementOverlayController::Services overlay{s.windowSystem,        displays_,
                                                     s.scheduler,           &keyboard_,
                                                     s.built.capture.get(), [this] { return pointer(); }};
        return std::make_unique<PlacementController>(
            s.settings, *s.built.windowManager, displays_, s.scheduler,
            [overlay](const std::vector<DisplayGeometry>& displays, const PlacementPreferences& preferences,
                      const std::optional<KeyCombo>& holdCombo) {
                return std::make_unique<PlacementOverlayController>(overlay, displays, preferences,
                                                                    holdCombo);
            });
    }
    std::unique_ptr<IScreenDrawController> makeDraw(const ShellServices& s) override {
        if (!s.built.capture) return nullptr;
        return std::make_unique<ScreenDrawController>(ScreenDrawController::Services{
            s.settings, s.permissions, s.dialogs, *s.built.capture, displays_, s.windowSystem, s.focus,
            s.scheduler, HUD::shared(), ScreenDrawingStore::defaultPath(), &drawInput_, &windowList_});
    }
    std::unique_ptr<IScreenshotWatcher> makeScreenshotWatcher(const ShellServices& s) override {
        return makeSystemScreenshotWatcher(s.settings, s.scheduler, HUD::shared(), s.windowSystem);
    }
    std::unique_ptr<IScreenshotEditorController> makeScreenshotEditor(const ShellServices& s) override {
        return std::make_unique<ScreenshotEditorController>(
            ScreenshotEditorController::Services{s.dialogs, HUD::shared(), imageSavePrompt_, s.windowSystem});
    }
    std::unique_ptr<ISettingsWindowController> makeSettingsWindow(const ShellServices& s) override {
        auto window = std::make_unique<SettingsWindowController>(windowServices(s));
        window->releaseWhileHidden(s.scheduler);
        return window;
    }
    std::unique_ptr<IOnboardingController> makeOnboarding(const ShellServices& s) override {
        return std::make_unique<OnboardingOpener>(windowServices(s));
    }
    std::unique_ptr<INotesWindowController> makeNotes(const ShellServices& s) override {
        auto store = std::make_unique<NotesStore>(
            NotesFileStore(NotesFileStore::defaultUrl(AppInfo::bundleIdentifier())), s.scheduler);
        return std::make_unique<NotesWindowController>(
            NotesWindowController::Services{s.settings, s.scheduler, s.focus, s.windowSystem, s.dialogs,
                                            HUD::shared(), s.defaults, notesSavePrompt_,
                                            [] { return QCursor::pos(); },
                                            [] { return EnchantSpellChecker::forLocale(); }},
            std::move(store));
    }
    std::unique_ptr<IMediaController> makeMedia(const ShellServices& s) override {
        Dialogs& dialogs = s.dialogs;
        FocusRestorer& focus = s.focus;
        IAlertPresenter& alerts = alerts_;
        const MediaServiceAddresses addresses;
        FloatingMediaWindow::Services window{
            s.settings,
            s.scheduler,
            HUD::shared(),
            s.windowSystem,
            s.defaults,
            RemoteMediaWebPage::factory(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
                AppInfo::bundleIdentifier() + QStringLiteral("/Video Web Data"),
            addresses,
            [](const QUrl& url, std::function<void(bool)> done) {
                ExternalOpener::open(url, std::move(done));
            },
            [] { return X11PointerButtons::anyPressed(); },
            &currentMediaDisplays,
            {},
            &MediaWebModule::refusal};
        return std::make_unique<MediaController>(
            std::move(window),
            [&alerts, &dialogs, &focus, addresses](const QString& current, QWidget* panel, auto done) {
                MediaURLPrompt::present(alerts, dialogs, focus, current, addresses.watchPage, panel,
                                        std::move(done));
            });
    }
    std::unique_ptr<IMiniCalendarController> makeCalendar(const ShellServices& s) override {
        return std::make_unique<MiniCalendarController>(MiniCalendarController::Services{
            s.settings, s.scheduler, s.focus, s.windowSystem, [] { return QCursor::pos(); }});
    }
    std::unique_ptr<ILauncherController> makeLauncher(const ShellServices& s) override {
        return std::make_unique<LauncherController>(LauncherController::Services{
            s.settings, s.scheduler, s.focus, s.windowSystem, [] { return QCursor::pos(); }});
    }

    std::unique_ptr<ITranslatorController> makeTranslator(const ShellServices& s) override {
        return std::make_unique<TranslatorController>(
            TranslatorController::Services{s.settings, s.scheduler, s.focus, s.windowSystem, s.defaults,
                                           clipboard_, HUD::shared(),
                                           [](const QUrl& url) { return QDesktopServices::openUrl(url); },
                                           [] { return QCursor::pos(); }},
            std::make_unique<ModuleTranslationService>(s.scheduler));
    }

    std::unique_ptr<IOcrTextPreviewController> makeOcrPreview(const ShellServices& s) override {
        // The preview's inline translation has a client of its own.
        previewTranslation_ = std::make_unique<ModuleTranslationService>(s.scheduler);
        schemeHandlers_ = std::make_unique<XdgSchemeHandlers>(
            s.scheduler, QStringList{QStringLiteral("mailto"), QStringLiteral("tel")});
        linkOpener_ = std::make_unique<XdgLinkOpener>();
        XdgSchemeHandlers* handlers = schemeHandlers_.get();
        XdgLinkOpener* opener = linkOpener_.get();
        return std::make_unique<OcrTextPreviewController>(OcrTextPreviewController::Services{
            s.settings, s.scheduler, HUD::shared(), clipboard_, displays_, s.dialogs,
            previewTranslation_.get(),
            [opener](const QUrl& url, std::function<void(bool)> done) {
                opener->open(url, opener, std::move(done));
            },
            [handlers](const QString& scheme) { return handlers->hasHandler(scheme); }});
    }

    std::unique_ptr<IOcrRegionCoordinator> makeOcrRegion(const ShellServices& s) override {
        if (!s.built.capture || !s.built.ocr || !s.built.ocrPreview) return nullptr;
        return std::make_unique<OcrRegionCoordinator>(OcrRegionCoordinator::Services{
            s.settings, s.permissions, s.dialogs, *s.built.capture, *s.built.ocr, *s.built.ocrPreview,
            HUD::shared(), clipboard_, displays_, SelectionOverlayAdapter::factory(displays_, s.scheduler)});
    }

private:
    SettingsWindowServices windowServices(const ShellServices& s) {
        return SettingsWindowServices{s.settings,
                                      s.permissions,
                                      s.dialogs,
                                      s.focus,
                                      s.windowSystem,
                                      s.defaults,
                                      &s.recorderNotifier,
                                      s.built.notes.get(),
                                      [reader = &screenReader()] { return reader->isRunning(); }};
    }
    // One reader of the desktop's screen-reader switch for the wheel and the
    // settings, made by whichever asks first.
    A11yScreenReaderState& screenReader() {
        if (!screenReader_) screenReader_ = std::make_unique<A11yScreenReaderState>();
        return *screenReader_;
    }
    Point pointer() const { return displays_.screenSpace().pixelToModel(QCursor::pos()); }

    const IDisplayList& displays_;
    ImageBufferPool& imagePool_;
    MemoryReturn& memoryReturn_;
    IAlertPresenter& alerts_;
    QtClipboard clipboard_;
    X11WindowList windowList_;
    X11WindowMover windowMover_{[this] { return displays_.screenSpace().primaryGeometry().topLeft(); }};
    X11KeyboardState keyboard_;
    X11GlobalInputMonitor inputMonitor_;
    // Screen drawing's own: it watches clicks in click-through while the
    // radial menu may use the other.
    X11GlobalInputMonitor drawInput_;
    CanberraSoundPlayer sound_;
    QtPinSheets pinSheets_;
    PngSaveFilePrompt pinSavePrompt_;
    ImageSaveFilePrompt imageSavePrompt_;
    TextSaveFilePrompt notesSavePrompt_;
    std::unique_ptr<AnnotatedPinRecovery> recovery_;
    std::unique_ptr<ModuleTranslationService> previewTranslation_;
    std::unique_ptr<XdgSchemeHandlers> schemeHandlers_;
    std::unique_ptr<XdgLinkOpener> linkOpener_;
    // The snip overlay's windows between snips.
    std::unique_ptr<OverlayWindowShelf> overlayShelf_;
    std::unique_ptr<ScheduledTask> captureAhead_;
    std::weak_ptr<X11ScreenGrabber> grabber_;
    std::unique_ptr<X11OwnWindowWatch> ownWindowWatch_;
    // Keeps the wheel closed while a screen reader runs.
    std::unique_ptr<A11yScreenReaderState> screenReader_;
};

bool startDetached(const QString& program, const QStringList& arguments, QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached()) return true;
    if (error) *error = process.errorString();
    return false;
}

// Everything that lives for the whole run, in the order it is built.
struct Program : X11PlatformServices {
    // The large image buffers of captures, flattening and stitching, reused
    // from one to the next and given back once the program is quiet.
    ImageBufferPool imagePool;
    MemoryReturn memoryReturn{imagePool, scheduler};
    ProgramFeatureFactory factory{displays, imagePool, memoryReturn, alerts};
    // The support mail link: unlike QDesktopServices, it says when no
    // program took the link.
    XdgLinkOpener linkOpener;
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
                             const QString source = QString::fromUtf8(build_info::kSourceDir);
                             return std::make_unique<NoFeedUpdater>(
                                 updateSourceOf(QCoreApplication::applicationFilePath(), source), source,
                                 defaults, dialogs);
                         },
                         [] { return QPointF(QCursor::pos()); },
                         [](const QUrl& url) { return QDesktopServices::openUrl(url); },
                         [this](std::function<void(const QList<QUrl>&)> done) {
                             PinFileChooser::open(std::move(done), &windowSystem);
                         },
                         startDetached,
                         [this](const QUrl& url, std::function<void(bool)> done) {
                             linkOpener.open(url, &linkOpener, std::move(done));
                         }};
    AppEnvironment environment{platform, factory};

    // Every quit (menu, signal, logout) passes the decision about pins with
    // unsaved annotations first.
    void requestQuit() {
        if (environment.shouldTerminate()) QCoreApplication::quit();
    }
};

// The working folder, read losslessly (see LocalPath).
QString workingFolder() {
    QByteArray buffer(4096, Qt::Uninitialized);
    while (!::getcwd(buffer.data(), std::size_t(buffer.size()))) {
        if (errno != ERANGE || buffer.size() > (1 << 20)) return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return LocalPath::fromBytes(QByteArray(buffer.constData()));
}

// What writes cut short by a kill (or a power cut) left beside the files
// the program keeps: only the one instance clears them, and only those no
// write still owns.
void removeStaleTemporaries() {
    const int removed = IniDefaultsStore::removeStaleScratchFiles() +
                        AtomicFile::removeStaleTemporaries(
                            NotesFileStore::defaultUrl(AppInfo::bundleIdentifier()).toLocalFile()) +
                        AtomicFile::removeStaleTemporaries(ScreenDrawingStore::defaultPath());
    if (removed > 0) qCInfo(Log::app, "Removed %d temporary file(s) left by writes cut short", removed);
}

// The settings' scratch files carry no lock, so only their age tells: those
// a kill left just before this start go once they are old enough.
constexpr double kSecondCleanUpSeconds = AtomicFile::kStaleAfterSeconds + 5;

// The notes and the drawing are the user's alone; so is their folder, also
// one an earlier version made open to others (0755).
void keepDataFolderPrivate() {
    const QString folder = QFileInfo(ScreenDrawingStore::defaultPath()).absolutePath();
    bool tightened = false;
    if (!AtomicFile::makePrivateFolder(folder, &tightened))
        qCWarning(Log::app, "The data folder %s could not be made", qUtf8Printable(folder));
    else if (tightened)
        qCInfo(Log::app, "The data folder %s is now private to its owner", qUtf8Printable(folder));
}

void handleMessage(AppEnvironment& env, const InstanceMessage& message) {
    for (const QString& url : message.urls) env.handleDeepLink(url);
    if (!message.files.isEmpty()) env.pinFiles(message.files);
    if (message.isReopen()) env.showSettings();
}

}  // namespace

int runTarnwick(int argc, char** argv) {
    const CommandLine::Reading reading = CommandLine::read(argc, argv);
    switch (reading.request) {
        case CommandLine::Request::unknownOption:
        case CommandLine::Request::unknownLink:
            std::fprintf(stderr, "%s\n\n%s", qUtf8Printable(CommandLine::refusal(reading)),
                         qUtf8Printable(CommandLine::usage()));
            return 2;
        case CommandLine::Request::help:
            std::fputs(qUtf8Printable(CommandLine::usage()), stdout);
            return 0;
        case CommandLine::Request::version:
            std::printf("Tarnwick %s (%s)\n", build_info::kVersion, build_info::kBuild);
            return 0;
        case CommandLine::Request::run:
            break;
    }
    if (!displayReachable()) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "Tarnwick needs an X11 display, and none could be opened (DISPLAY=%s).\n",
                     display.isEmpty() ? "unset" : display.constData());
        return 1;
    }

    avoidAutolaunchedSessionBus();
    MemoryReturn::returnLargeBlocksOnFree();
    // A window that asks for its native id never makes the child widgets of
    // the window it belongs to native as well (they would stack above what
    // another process draws inside that window: the video page).
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationDomain(QStringLiteral("brellin.com"));
    QApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    // A tray utility: closing its last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The shared toast goes after everything that shows it and before the
    // application, whose own teardown would delete it too late.
    const auto releaseToast = qScopeGuard([] { HUD::releaseShared(); });

    SingleInstance instance;
    // The arguments Qt left (it takes its own out of argv) and the working
    // folder as their bytes: a file name need not be UTF-8 text, and the
    // decoded forms Qt gives would name another file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << LocalPath::fromBytes(QByteArray(argv[i]));
    const InstanceMessage launch = InstanceMessage::fromArguments(arguments, workingFolder());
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
    keepDataFolderPrivate();
    removeStaleTemporaries();

    Program program;
    ScheduledTask secondCleanUp(program.scheduler);
    secondCleanUp.start(kSecondCleanUpSeconds, [] { removeStaleTemporaries(); });
    // Closed and hidden windows start the wait after which memory goes back.
    program.memoryReturn.watchWindows();
    program.memoryReturn.noteIdleSetAfter(kSettledSeconds);
    AppEnvironment& env = program.environment;
    // A display that goes away ends the program inside Qt, past every quit.
    const LostDisplaySaver lostDisplay([&env] { env.displayLost(); });
    instance.onMessage = [&env](const InstanceMessage& message) { handleMessage(env, message); };

    // The quit runs on its own turn of the event loop, never inside the
    // signal pipe's handler: the discard question is a modal loop. Before
    // the main loop runs (an alert of the start is up) it waits for it: a
    // quit then would only end the alert's loop and be forgotten.
    bool mainLoopRunning = false;
    bool quitWaiting = false;
    UnixSignalBridge signalBridge([&app, &program, &mainLoopRunning, &quitWaiting](int) {
        QMetaObject::invokeMethod(
            &app,
            [&program, &mainLoopRunning, &quitWaiting] {
                if (!mainLoopRunning) {
                    qCInfo(Log::app, "Quit requested while starting: it follows once the start is done");
                    quitWaiting = true;
                    return;
                }
                program.requestQuit();
            },
            Qt::QueuedConnection);
    });
    // Logging out is not the user's explicit quit: pins with unsaved
    // annotations go to the recovery folder without a question, once for the
    // logout and the termination that follows it.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&env](QSessionManager&) { env.sessionWillEnd(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&env] { env.shutdown(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app,
                     [&env](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) env.applicationDidBecomeActive();
                     });

    // The windows' icon is set on the first turn of the event loop, once the
    // tray icon is shown (the tray's own window would otherwise carry every
    // size of it to the X server before it docks). An alert of the start runs
    // a loop of its own, so it gets the icon as it opens.
    QMetaObject::invokeMethod(
        &app, [] { QApplication::setWindowIcon(AppInfo::icon()); }, Qt::QueuedConnection);
    env.start();
    if (!launch.isReopen()) handleMessage(env, launch);
    // Posted now, when no alert of the start is up any more, so it runs in
    // the main loop itself.
    QMetaObject::invokeMethod(
        &app,
        [&program, &mainLoopRunning, &quitWaiting] {
            mainLoopRunning = true;
            if (quitWaiting) {
                qCInfo(Log::app, "Quitting on the signal that came during start");
                program.requestQuit();
            }
        },
        Qt::QueuedConnection);
    return QApplication::exec();
}

}  // namespace tolva
