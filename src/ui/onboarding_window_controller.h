#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tolva {

class OnboardingView;
class PermissionRefreshObserver;
class PermissionsService;
class SettingsStore;

// One welcome window: fixed 820 × 720, not resizable or minimisable, at the
// normal level. Finishing the tour marks onboarding complete, writes the
// settings at once, runs onFinish and closes; closing it otherwise changes
// nothing.
class OnboardingWindowController final : public QObject {
    Q_OBJECT
public:
    OnboardingWindowController(SettingsStore& settings, PermissionsService& permissions,
                               std::function<void()> onFinish, QObject* parent = nullptr);
    ~OnboardingWindowController() override;

    QWidget* window() const { return window_.get(); }
    OnboardingView* view() const { return view_; }
    PermissionsService& permissions() { return permissions_; }
    bool hasFinished() const { return hasFinished_; }

    void complete();

private:
    SettingsStore& settings_;
    PermissionsService& permissions_;
    std::function<void()> onFinish_;
    std::unique_ptr<PermissionRefreshObserver> permissionRefresh_;
    bool hasFinished_ = false;
    std::unique_ptr<QWidget> window_;
    OnboardingView* view_;
};

}  // namespace tolva
