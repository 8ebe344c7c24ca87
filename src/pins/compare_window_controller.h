#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include <QWidget>

#include "common/i_compare_window_controller.h"
#include "pins/compare_view.h"
#include "platform/running_application.h"

namespace tolva {

class FocusRestorer;
class IWindowSystem;

// Owns the "Compare Pins" window: two pins side by side with one shared zoom
// and pan. Showing it again replaces the open window with a fresh one;
// closing it gives the focus back to the program that was in front when it
// opened. GUI thread only.
class CompareWindowController final : public QObject, public ICompareWindowController {
    Q_OBJECT
public:
    CompareWindowController(FocusRestorer& focus, IWindowSystem& windowSystem, QObject* parent = nullptr);
    ~CompareWindowController() override;

    void show(const std::vector<ComparisonItem>& items) override;
    void close() override;

    // The current window (kept after it is closed until the next show).
    QWidget* window() const { return window_; }
    CompareView* view() const { return view_; }
    const std::optional<RunningApplication>& previousApplication() const { return previous_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();

    FocusRestorer& focus_;
    IWindowSystem& windowSystem_;
    QPointer<QWidget> window_;
    QPointer<CompareView> view_;
    std::optional<RunningApplication> previous_;
};

}  // namespace tolva
