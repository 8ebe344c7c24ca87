/*
 * Wraps the tour view in a fixed-size window and records its completion. Finishing the last step
 * reaches complete(), which saves the flag, tells the owner and closes the window, in that order.
 * Closing by Escape or the title bar only closes, so the tour does not count as completed.
 */
#include "ui/onboarding_window_controller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "support/keep_unminimised.h"
#include "support/settings_store.h"
#include "ui/onboarding_view.h"
#include "ui/permission_refresh_observer.h"

namespace tolva {

OnboardingWindowController::OnboardingWindowController(SettingsStore& settings,
                                                       PermissionsService& permissions,
                                                       std::function<void()> onFinish, QObject* parent)
    : QObject(parent), settings_(settings), permissions_(permissions), onFinish_(std::move(onFinish)) {
    permissionRefresh_ = std::make_unique<PermissionRefreshObserver>(permissions_);
    window_ = std::make_unique<QWidget>(
        nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window_->setWindowTitle(QStringLiteral("Welcome to Tarnwick"));
    // The unique_ptr owns the window; if Qt also deleted it on close, it would be freed twice.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // The view's callback goes through a guarded pointer and does nothing once the controller is
    // gone.
    QPointer<OnboardingWindowController> self = this;
    view_ = new OnboardingView(settings_, permissions_, [self] {
        if (self) self->complete();
    });
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    window_->setFixedSize(OnboardingView::kWidth, OnboardingView::kHeight);
    KeepUnminimised::install(window_.get());
    // Some window managers (i3) draw no close button: Escape closes it too.
    // A shortcut being recorded in the tour takes Escape first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_.get());
    connect(escape, &QShortcut::activated, window_.get(), &QWidget::close);
}

OnboardingWindowController::~OnboardingWindowController() = default;

void OnboardingWindowController::complete() {
    if (hasFinished_) return;
    // Set before anything else runs, so a second call, even one made from within onFinish_,
    // returns at once.
    hasFinished_ = true;
    // Changes a copy of the current settings and puts it back whole, so the other settings keep
    // their values. It is written out before onFinish_ runs, which can therefore rely on the flag
    // being set.
    AppSettings next = settings_.settings();
    next.hasCompletedOnboarding = true;
    settings_.setSettings(next);
    settings_.write();
    if (onFinish_) onFinish_();
    if (window_) window_->close();
}

}  // namespace tolva
