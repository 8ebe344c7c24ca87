/*
 * Assembles the watcher for the running desktop and hides it behind the IScreenshotWatcher
 * interface. One object owns the inotify events, the thread pool work, the thumbnail controller
 * and the watcher that refers to all three, and passes calls straight through to that watcher.
 * Edit requests travel the other way, from the card through the watcher to this object's onEdit.
 */
#include "screenshot/system_screenshot_watcher.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/window_system.h"
#include "screenshot/background_work.h"
#include "screenshot/inotify_directory_events.h"
#include "screenshot/screenshot_folder_locator.h"
#include "screenshot/screenshot_thumbnail_controller.h"
#include "screenshot/screenshot_watcher.h"

namespace tolva {

namespace {

// screenAt() gives null when the pointer lies on no screen, for example in a gap between monitors
// of different sizes.
QScreen* screenUnderPointer() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

// Owns the watcher's parts for the whole run.
class SystemScreenshotWatcher final : public IScreenshotWatcher {
public:
    SystemScreenshotWatcher(SettingsStore& settings, IScheduler& scheduler, HUD& hud,
                            IWindowSystem& windowSystem)
        : thumbnail_(scheduler, hud, QGuiApplication::clipboard(),
                     [&windowSystem] { return windowSystem.compositorRunning(); }),
          watcher_({settings, scheduler, hud, thumbnail_, events_, background_,
                    [] { return ScreenshotFolderLocator::locatePlaces(ScreenshotFolderLocator::systemSources()); },
                    &screenUnderPointer,
                    // Linux desktops announce a screenshot with a notification,
                    // not a floating thumbnail of their own.
                    [] { return false; }}) {
        // onEdit is looked up when a request arrives, so it may be set or changed after
        // construction.
        watcher_.onEdit = [this](const QString& path) {
            if (onEdit) onEdit(path);
        };
    }

    void start() override { watcher_.start(); }
    void stop() override { watcher_.stop(); }
    bool isWatching() const override { return watcher_.isWatching(); }
    void finishThumbnailDismiss() override { watcher_.finishThumbnailDismiss(); }
    void beginOwnSave(const QString& path) override { watcher_.beginOwnSave(path); }
    void endOwnSave(const QString& path) override { watcher_.endOwnSave(path); }

private:
    // The order matters: watcher_ is built last from references to the others and destroyed first,
    // while its destructor can still stop events_ and clear the callbacks on it and on thumbnail_.
    InotifyDirectoryEvents events_;
    ThreadPoolBackgroundWork background_;
    ScreenshotThumbnailController thumbnail_;
    ScreenshotWatcher watcher_;
};

}  // namespace

// The result keeps references to the arguments, so they must outlive it.
std::unique_ptr<IScreenshotWatcher> makeSystemScreenshotWatcher(SettingsStore& settings,
                                                                IScheduler& scheduler, HUD& hud,
                                                                IWindowSystem& windowSystem) {
    return std::make_unique<SystemScreenshotWatcher>(settings, scheduler, hud, windowSystem);
}

}  // namespace tolva
