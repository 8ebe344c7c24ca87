/*
 * Takes one settings window through building, showing, closing and letting go. show() builds it
 * when there is none, and closing only hides it. Once releaseWhileHidden has made the two tasks, a
 * window hidden long enough or destroyed from outside goes through dropWindow, which saves what
 * the next build() puts back. Whether the user moved the window is judged against shownGeometry_,
 * emptied at each Show event and filled at the first paint after it.
 */
#include "ui/settings_window_controller.h"

#include <utility>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "platform/defaults_store.h"
#include "platform/linux/memory_return.h"
#include "platform/window_system.h"
#include "support/focus_restorer.h"
#include "support/log.h"
#include "support/menu_key_scope.h"
#include "support/permissions_service.h"
#include "ui/permission_refresh_observer.h"
#include "ui/settings_view.h"

namespace tolva {

const QString SettingsWindowController::frameName = QStringLiteral("Tarnwick.SettingsWindow.v2");

namespace {
// Where the window stands: the frame's corner (which the window manager
// keeps where we put it while it adds its decorations) and the content size.
QRect placement(const QWidget& window) {
    // A frame at 100, 80 around a content of 940 by 680 gives (100, 80, 940, 680), however large
    // the decorations are.
    return QRect(window.frameGeometry().topLeft(), window.geometry().size());
}
}  // namespace

class SettingsWindowController::Window final : public QMainWindow {
public:
    explicit Window(SettingsWindowController& controller) : controller_(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Comes before the base class, while the window is still on screen and its frame can be
        // compared and saved.
        controller_.windowWillClose();
        QMainWindow::closeEvent(event);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ActivationChange && !isActiveWindow()) controller_.windowDidResignKey();
        QMainWindow::changeEvent(event);
    }
    bool event(QEvent* event) override {
        // The first exposure follows the window manager's placement: that is
        // where the window stands before the user moves it.
        if (event->type() == QEvent::Show) {
            controller_.shownGeometry_.reset();
            if (controller_.release_) controller_.release_->cancel();
        }
        if (event->type() == QEvent::Hide) controller_.windowHidden();
        const bool handled = QMainWindow::event(event);
        // Checked after the base class has handled the event, and only until a value is there, so
        // later paints do not move the starting point.
        if ((event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) &&
            !controller_.shownGeometry_ && isVisible())
            controller_.shownGeometry_ = placement(*this);
        return handled;
    }

private:
    SettingsWindowController& controller_;
};

SettingsWindowController::SettingsWindowController(SettingsWindowServices services, QObject* parent)
    : QObject(parent), services_(services) {}

SettingsWindowController::~SettingsWindowController() {
    coordinator_.finishActiveRecording();
    if (window_) {
        saveFrameIfMoved();
        // The window has no parent, so it is deleted here. It also has to go before the members
        // do, since its view refers to coordinator_.
        delete window_;
    }
}

void SettingsWindowController::build() {
    permissionRefresh_ = std::make_unique<PermissionRefreshObserver>(services_.permissions);
    auto* window = new Window(*this);
    window_ = window;
    window->setWindowTitle(QStringLiteral("Tarnwick Settings"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    MenuKeyScope::takeMenuKeys(window, MenuKeyScope::WindowCommands::all);
    if (makeMenuBar) {
        if (QMenuBar* bar = makeMenuBar(window)) window->setMenuBar(bar);
    }
    view_ = new SettingsView(services_, coordinator_, this, window);
    // The exchange empties kept_, so the state is used for one build only. The temporary lives
    // just for this call.
    if (kept_) view_->restore(*std::exchange(kept_, std::nullopt));
    window->setCentralWidget(view_);
    const int menuHeight =
        window->menuBar() && window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    // The menu's height is added so that the content keeps 680: a menu of 24 makes the window 704
    // high. This size stands when no saved frame can be restored.
    window->resize(940, 680 + menuHeight);
    const QVariant frame = services_.defaults.value(frameName);
    const bool restored = frame.isValid() && window->restoreGeometry(frame.toByteArray());
    if (!restored) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = window->frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            window->move(r.topLeft());
        }
    }
}

void SettingsWindowController::show() {
    services_.permissions.refresh();
    if (!window_) build();
    // Remembered only when the window is about to appear. A show() on an open window would
    // otherwise replace the program to go back to.
    if (!window_->isVisible()) focusReturn_.remember();
    window_->show();
    window_->raise();
    window_->activateWindow();
    // The native window exists only after the widget has been shown, so it cannot be fetched
    // earlier.
    if (QWindow* handle = window_->windowHandle()) {
        services_.windowSystem.activateOwnWindow(handle);
        // Dealt with after the toolkit's event handling, never inside it.
        if (gone_) destroyWatch_.watch(handle, [this] { gone_->start(0, [this] { windowDestroyed(); }); });
    }
}

void SettingsWindowController::releaseWhileHidden(IScheduler& scheduler) {
    // Until this runs both tasks are null, which is why their uses test them first; a hidden
    // window then stays.
    release_ = std::make_unique<ScheduledTask>(scheduler);
    gone_ = std::make_unique<ScheduledTask>(scheduler);
}

void SettingsWindowController::windowHidden() {
    if (release_) release_->start(kReleaseHiddenSeconds, [this] { releaseWindow(); });
}

void SettingsWindowController::releaseWindow() {
    // A Hide event can also come from minimising, where the widget still counts as visible, so
    // this is asked again when the time is up.
    if (!window_ || window_->isVisible()) return;
    dropWindow();
    MemoryReturn::trimHeap();
    qCDebug(Log::settings, "Let the hidden settings window go");
}

void SettingsWindowController::dropWindow() {
    // The recording, the frame and the view's state are dealt with while the widgets still exist.
    // After the delete window_ clears itself, being a QPointer, but view_ has to be set to null by
    // hand.
    coordinator_.finishActiveRecording();
    saveFrameIfMoved();
    kept_ = view_->kept();
    delete window_;
    view_ = nullptr;
    permissionRefresh_.reset();
}

void SettingsWindowController::windowDestroyed() {
    // The call comes later than the notice, and the window may have been let go in between.
    if (!window_) return;
    // Read before the drop, which leaves window_ null. A window that was not showing has no focus
    // to give back.
    const bool shown = window_->isVisible();
    if (release_) release_->cancel();
    destroyWatch_.discard([this] { dropWindow(); });
    qCDebug(Log::settings, "The settings window was destroyed; it is built again at its next showing");
    if (shown) focusReturn_.restoreUnlessAnotherIsInFront();
}

bool SettingsWindowController::isWindowVisible() const { return window_ && window_->isVisible(); }

void SettingsWindowController::windowDidResignKey() { coordinator_.finishActiveRecording(); }

void SettingsWindowController::windowWillClose() {
    coordinator_.finishActiveRecording();
    saveFrameIfMoved();
    focusReturn_.restore();
}

void SettingsWindowController::saveFrameIfMoved() {
    // Without a starting point the window has not been painted since its last Show, so there is no
    // move to judge.
    if (!window_ || !shownGeometry_ || placement(*window_) == *shownGeometry_) return;
    const QByteArray frame = window_->saveGeometry();
    if (services_.defaults.value(frameName).toByteArray() != frame)
        services_.defaults.setValue(frameName, frame);
    // The saved place becomes the new starting point, so a drop after a close does not save the
    // same move again.
    shownGeometry_ = placement(*window_);
}

}  // namespace tolva
