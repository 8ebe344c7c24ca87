#pragma once

#include <functional>

#include <QWidget>

class QPushButton;
class QScrollArea;

namespace tolva {

class PermissionsService;
class SettingsStore;
class StepIndicator;

// The welcome window's content: the current step in a scroll area over the
// footer with "Back", the step dots and "Continue" / "Get Started".
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 720;

    OnboardingView(SettingsStore& settings, PermissionsService& permissions, std::function<void()> onFinish,
                   int stepCount = 3, QWidget* parent = nullptr);

    int step() const { return step_; }
    void setStep(int step);
    // What the primary button does: the next step, or finishing on the last.
    void primary();
    void back();

    QPushButton* backButton() const { return back_; }
    QPushButton* primaryButton() const { return primary_; }
    StepIndicator* indicator() const { return indicator_; }
    QWidget* stepView() const { return stepView_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    SettingsStore& settings_;
    PermissionsService& permissions_;
    std::function<void()> onFinish_;
    int stepCount_;
    int step_ = 0;
    QScrollArea* scroll_;
    QWidget* stepView_ = nullptr;
    QPushButton* back_;
    QPushButton* primary_;
    StepIndicator* indicator_;
};

}  // namespace tolva
