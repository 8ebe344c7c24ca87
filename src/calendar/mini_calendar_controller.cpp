#include "calendar/mini_calendar_controller.h"

#include <utility>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

#include "calendar/mini_calendar_model.h"
#include "calendar/mini_calendar_view.h"
#include "platform/linux/memory_return.h"
#include "platform/scheduler.h"
#include "platform/screen_work_area.h"
#include "platform/window_system.h"
#include "platform/x11/x11_window_hints.h"
#include "support/focus_restorer.h"
#include "support/log.h"
#include "support/rounded_window.h"
#include "support/window_fade.h"

namespace tolva {

namespace {

constexpr int kFadeInMilliseconds = 120;

}  // namespace

MiniCalendarController::MiniCalendarController(Services services) : s_(std::move(services)) {
    IScheduler& scheduler = s_.scheduler;
    model_ = std::make_unique<MiniCalendarModel>(Calendar::current(),
                                                 [&scheduler] { return scheduler.wallNow(); });
    connect(model_.get(), &MiniCalendarModel::changed, this, [this] {
        if (isPanelVisible()) logPage();
    });
}

void MiniCalendarController::logPage() const {
    qCDebug(Log::window, "Mini calendar shows %04d-%02d", model_->displayedYear(), model_->displayedMonth());
}

MiniCalendarController::~MiniCalendarController() {
    // The panel still sends events while it deletes its children: none may
    // reach the filter, which reads the view.
    if (panel_) panel_->removeEventFilter(this);
    view_ = nullptr;
}

QWidget* MiniCalendarController::panel() const { return panel_.get(); }

bool MiniCalendarController::isPanelVisible() const { return panel_ && panel_->isVisible(); }

QPoint MiniCalendarController::placement(QPoint pointer, QSize panelSize) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screenWorkArea(screen) : QRect(0, 0, 1280, 800);
    return QPoint(area.x() + area.width() - panelSize.width() - kInset, area.y() + kInset);
}

void MiniCalendarController::ensurePanel() {
    if (panel_) return;
    panel_ =
        std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setWindowTitle(QStringLiteral("Mini Calendar"));
    panel_->setAccessibleName(QStringLiteral("Mini calendar"));
    panel_->setFixedSize(MiniCalendarView::kSize);
    if (s_.windowSystem.compositorRunning()) {
        panel_->setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Without a compositor nothing shows through: cut the corners instead.
        RoundedWindow::cutCorners(*panel_, QRectF(QPointF(0, 0), QSizeF(MiniCalendarView::kSize)),
                                  MiniCalendarView::kCornerRadius);
    }
    panel_->winId();  // the native window exists before the hints go on
    X11WindowHints::makeStickyUtility(panel_->windowHandle());
    // Let go after the toolkit's event handling, never inside it.
    destroyWatch_.watch(panel_->windowHandle(), [this] { goneTask_.start(0, [this] { panelDestroyed(); }); });
    view_ = new MiniCalendarView(
        *model_, s_.settings, [this] { hide(true); }, panel_.get());
    if (typed_) view_->restoreTypedDate(*std::exchange(typed_, std::nullopt));
    panel_->installEventFilter(this);
    view_->dateField()->installEventFilter(this);
    fadeIn_ = windowOpacityAnimation(*panel_, panel_.get(), 0.0, 1.0, kFadeInMilliseconds);
}

void MiniCalendarController::dropPanel() {
    if (!panel_) return;
    goneTask_.cancel();
    typed_ = view_->typedDate();
    panel_->removeEventFilter(this);
    view_->dateField()->removeEventFilter(this);
    view_ = nullptr;
    fadeIn_ = nullptr;
    panel_.reset();
}

void MiniCalendarController::releasePanel() {
    if (!panel_ || panel_->isVisible()) return;
    dropPanel();
    MemoryReturn::trimHeap();
    qCDebug(Log::window, "Let the hidden mini calendar go");
}

void MiniCalendarController::panelDestroyed() {
    if (!panel_) return;
    const bool shown = panel_->isVisible();
    release_.cancel();
    // The toolkit would go on showing and hiding a window that no longer
    // exists: the panel is built again at the next opening.
    destroyWatch_.discard([this] { dropPanel(); });
    qCDebug(Log::window, "The mini calendar's window was destroyed; it is built again at its next opening");
    if (shown) focusReturn_.restoreUnlessAnotherIsInFront();
    if (onChange) onChange();
}

void MiniCalendarController::show() {
    release_.cancel();
    ensurePanel();
    model_->resetToToday();
    focusReturn_.remember();
    panel_->move(placement(s_.pointer ? s_.pointer() : QPoint(), panel_->size()));
    panel_->setWindowOpacity(0.0);
    panel_->show();
    panel_->raise();
    // Whatever was typed last time, the keyboard starts on the calendar.
    panel_->setFocus(Qt::OtherFocusReason);
    logPage();
    s_.windowSystem.activateOwnWindow(panel_->windowHandle());
    fadeIn_->stop();
    fadeIn_->start();
    if (onChange) onChange();
}

void MiniCalendarController::hide(bool restoreFocus) {
    // Hiding deactivates the panel, which asks to hide it again: that second
    // call must not forget the program the focus goes back to.
    if (!isPanelVisible() || hiding_) return;
    fadeIn_->stop();
    hiding_ = true;
    panel_->hide();
    hiding_ = false;
    release_.start(kReleaseHiddenSeconds, [this] { releasePanel(); });
    if (restoreFocus)
        focusReturn_.restoreUnlessAnotherIsInFront();
    else
        focusReturn_.forget();
    if (onChange) onChange();
}

bool MiniCalendarController::handleKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            hide(true);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // While a date is being typed the arrows move the caret; an empty
            // field leaves them to the calendar.
            const auto* field = qobject_cast<QLineEdit*>(panel_->focusWidget());
            if (field && !field->text().isEmpty()) return false;
            if (event->key() == Qt::Key_Left) {
                model_->previousPage();
            } else {
                model_->nextPage();
            }
            return true;
        }
        default:
            return false;
    }
}

bool MiniCalendarController::eventFilter(QObject* watched, QEvent* event) {
    if (!panel_) return false;
    if (view_ && watched == view_->dateField()) {
        // The field has the keyboard: only its arrows may page the calendar.
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
        return handleKey(static_cast<QKeyEvent*>(event));
    }
    if (watched != panel_.get()) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) event->accept();
            return false;
        }
        case QEvent::KeyPress:
            return handleKey(static_cast<QKeyEvent*>(event));
        case QEvent::Close:
            // The window manager's close (its button, Alt+F4) hides the
            // panel as Escape does: accepted, Qt would destroy the native
            // window, and the next opening would make a new one without its
            // hints and without handing the focus back. A close the program
            // asks for itself (quitting) goes ahead.
            if (!event->spontaneous()) return false;
            event->ignore();
            hide(true);
            return true;
        case QEvent::WindowDeactivate:
            if (X11WindowHints::reclaimStrayDeactivation(panel_->windowHandle())) return false;
            hide(false);
            return false;
        default:
            return false;
    }
}

}  // namespace tolva
