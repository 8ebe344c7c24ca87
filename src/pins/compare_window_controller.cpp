/*
 * Builds a new window around a CompareView for each comparison, centres it on the screen under the
 * mouse and activates it. The focus holder is noted before the window exists and handed back when
 * the event filter sees the window's Close event, so previous_ links show to windowWillClose. A
 * window being replaced or destroyed loses the filter first, which keeps its end from moving the
 * focus.
 */
#include "pins/compare_window_controller.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "pins/compare_view.h"
#include "platform/window_system.h"
#include "support/focus_restorer.h"
#include "support/menu_key_scope.h"

namespace tolva {

CompareWindowController::CompareWindowController(FocusRestorer& focus, IWindowSystem& windowSystem,
                                                 QObject* parent)
    : QObject(parent), focus_(focus), windowSystem_(windowSystem) {}

CompareWindowController::~CompareWindowController() {
    if (window_) {
        window_->removeEventFilter(this);
        delete window_;
    }
}

void CompareWindowController::show(const std::vector<ComparisonItem>& items) {
    // Any other count is ignored, and a window already open stays.
    if (items.size() != 2) return;
    if (window_) {
        // The replaced window gives no focus back.
        window_->removeEventFilter(this);
        window_->close();
        window_->deleteLater();
    }
    previous_ = focus_.remember();

    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Compare Pins"));
    MenuKeyScope::takeMenuKeys(window, MenuKeyScope::WindowCommands::all);
    // Closing only hides this window; the next show or the destructor frees it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* view = new CompareView(items, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setMinimumSize(680, 420);
    window->resize(1040, 640);
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())
                              ? QGuiApplication::screenAt(QCursor::pos())
                              : QGuiApplication::primaryScreen()) {
        // On a 1920 by 1040 work area at the origin, the 1040 by 640 window lands at 440, 200.
        QRect centred(QPoint(), window->size());
        centred.moveCenter(screen->availableGeometry().center());
        window->move(centred.topLeft());
    }
    window->installEventFilter(this);
    window_ = window;
    view_ = view;
    window->show();
    window->raise();
    view->setFocus(Qt::OtherFocusReason);
    // By now show has created the native handle that is passed here.
    windowSystem_.activateOwnWindow(window->windowHandle());
}

void CompareWindowController::close() {
    if (window_) window_->close();
}

bool CompareWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void CompareWindowController::windowWillClose() {
    focus_.restore(previous_);
    previous_.reset();
}

}  // namespace tolva
