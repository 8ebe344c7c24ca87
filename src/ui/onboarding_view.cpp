/*
 * Shows one tour page at a time above a fixed footer. step_ is the single piece of state: the
 * buttons and setStep() change it, and rebuild() derives the rest from it, namely the page, the
 * button states and the dots. Pages are created anew at each change of step, so whatever a page
 * must remember has to live in the settings or permissions objects it is given. Those two are held
 * by reference and must outlive the view.
 */
#include "ui/onboarding_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "support/log.h"
#include "support/settings_store.h"
#include "support/tolva_theme.h"
#include "ui/pane_wheel_guard.h"
#include "ui/permissions_step.h"
#include "ui/shortcuts_step.h"
#include "ui/step_indicator.h"
#include "ui/tinted_gradient.h"
#include "ui/welcome_step.h"

namespace tolva {

OnboardingView::OnboardingView(SettingsStore& settings, PermissionsService& permissions,
                               std::function<void()> onFinish, int stepCount, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      permissions_(permissions),
      onFinish_(std::move(onFinish)),
      stepCount_(stepCount) {
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    PaneWheelGuard::protect(scroll_);
    layout->addWidget(scroll_, 1);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(127,127,127,60); border: none;"));
    layout->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    footer->setSpacing(12);
    back_ = new QPushButton(QStringLiteral("Back"), this);
    back_->setMinimumWidth(92);
    back_->setAutoDefault(false);
    footer->addWidget(back_);
    // Equal stretches on both sides, together with the same minimum width for both buttons, keep
    // the dots centred as long as neither label needs more than 92.
    footer->addStretch(1);
    indicator_ = new StepIndicator(stepCount_, this);
    footer->addWidget(indicator_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    primary_ = new QPushButton(this);
    primary_->setMinimumWidth(92);
    primary_->setDefault(true);
    // The application's colour, deep enough that white text on it reads
    // well (a contrast of 4.5 : 1 at least).
    QPalette tint = primary_->palette();
    // darker(150) divides the brightness by 1.5, so a value of 240 becomes 160.
    tint.setColor(QPalette::Button, TolvaTheme::app().darker(150));
    tint.setColor(QPalette::ButtonText, Qt::white);
    primary_->setPalette(tint);
    footer->addWidget(primary_);
    layout->addLayout(footer);

    connect(back_, &QPushButton::clicked, this, &OnboardingView::back);
    connect(primary_, &QPushButton::clicked, this, &OnboardingView::primary);
    // Return and Enter press the primary button, as a window's default button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Window-wide, so the keys work wherever the focus is. animateClick shows the press and
        // then emits clicked, which ends in primary() just like the mouse.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { primary_->animateClick(); });
    }
    // Called directly because step_ is already 0, and setStep(0) would return without building a
    // page.
    rebuild();
}

void OnboardingView::setStep(int step) {
    // With three steps, 7 becomes 2 and -1 becomes 0. std::clamp needs its upper bound to be no
    // less than the lower, so stepCount_ must be at least 1.
    step = std::clamp(step, 0, stepCount_ - 1);
    // Staying on the same step keeps the current page and whatever the user has done in it.
    if (step == step_) return;
    step_ = step;
    rebuild();
}

void OnboardingView::primary() {
    // On the last step the view only reports; step_ stays as it is, and closing the window is left
    // to the callback.
    if (step_ == stepCount_ - 1) {
        if (onFinish_) onFinish_();
        return;
    }
    setStep(step_ + 1);
}

void OnboardingView::back() { setStep(std::max(step_ - 1, 0)); }

void OnboardingView::rebuild() {
    QWidget* step = nullptr;
    // Steps 0 and 1 have their own pages and any later one gets the shortcuts page, so a step
    // count above 3 would repeat it.
    if (step_ == 1)
        step = new PermissionsStep(permissions_);
    else if (step_ == 0)
        step = new WelcomeStep(settings_);
    else
        step = new ShortcutsStep(
            settings_,
            {HotkeyAction::snip, HotkeyAction::ocrRegion, HotkeyAction::closePin, HotkeyAction::closeAllPins,
             HotkeyAction::toggleClickThrough, HotkeyAction::toggleAnnotation, HotkeyAction::screenDraw,
             HotkeyAction::openMedia, HotkeyAction::hideMedia, HotkeyAction::notes, HotkeyAction::calendar},
            {HotkeyAction::placementMode});
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(32, 26, 32, 16);
    holderLayout->addWidget(step);
    stepView_ = step;
    // takeWidget gives the old page back to the caller, so it is deleted here; on the first call
    // it returns null, which delete accepts. The page dies at once, so a step change must not be
    // triggered directly from a signal of a widget inside it. The footer buttons are outside the
    // page.
    delete scroll_->takeWidget();
    scroll_->setWidget(holder);
    back_->setEnabled(step_ > 0);
    // The same test as in primary(), so the label and what the button does agree.
    primary_->setText(step_ == stepCount_ - 1 ? QStringLiteral("Get Started") : QStringLiteral("Continue"));
    indicator_->setCurrent(step_);
    qCDebug(Log::app, "Welcome step %d of %d", step_ + 1, stepCount_);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.fillRect(rect(), tintedGradient(QRectF(rect()), TolvaTheme::app(), 0.07));
}

}  // namespace tolva
