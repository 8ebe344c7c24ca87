#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/running_application.h"
#include "platform/scheduler.h"
#include "support/focus_return.h"

namespace tolva {

class FocusRestorer;
class IDefaultsStore;
class IWindowSystem;

// The life of a floating panel whose close button only hides it: its frame
// is kept under a defaults key (saved a moment after a move or resize, and
// at once when it hides), and the program in front when it opened gets the
// focus back when it hides, unless the user has gone to another meanwhile.
class KeptPanel final : public QObject {
public:
    struct Services {
        IScheduler& scheduler;
        IDefaultsStore& defaults;
        IWindowSystem& windowSystem;
        FocusRestorer& focus;
    };

    // `closeRequested` runs when the user closes the panel; the owner hides
    // it through `hide()` there, with whatever else hiding means to it.
    KeptPanel(Services services, QString frameKey, std::function<void()> closeRequested);

    // Starts following `panel` (owned by the caller).
    void watch(QWidget* panel);

    // The stored frame, when it is at least `minimum` and still on a
    // display (a display may have gone since).
    std::optional<QRect> savedFrame(QSize minimum) const;

    // The work area of the display under `pointer` (the primary one when
    // none is), where a panel without a stored frame opens.
    static QRect visibleAreaUnder(QPoint pointer);

    // Before the panel shows: the program in front is the one to return to.
    void rememberFrontmost();

    // Stores the frame, hides the panel and hands the focus back.
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void panelLostFocus();

    Services s_;
    QString frameKey_;
    std::function<void()> closeRequested_;
    QPointer<QWidget> panel_;
    FocusReturn focusReturn_{s_.focus};
    ScheduledTask frameSave_;
    bool hiding_ = false;
};

}  // namespace tolva
