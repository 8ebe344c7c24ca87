#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "common/window_drag_session.h"

class QMouseEvent;

namespace tolva {

// Moves a borderless window by dragging its content. Attached to a view, it
// watches the primary-button presses on the view and its children: a press
// that `shouldBegin` accepts (asked with the press location in the view's
// coordinates) is held back; once the pointer moves a few points the window
// follows the pointer until the button is released, and the view never sees
// the press. When the button is released without a drag, the held press and
// the release reach the view as a plain click. Presses the predicate refuses
// reach the view at once.
//
// The view is held weakly; the owner keeps this object alive.
class WindowDragGesture : public QObject {
    Q_OBJECT
public:
    using Predicate = std::function<bool(QPointF)>;

    // What a drag moves, for a view whose window is not the one to move (a
    // view embedded in a window of another process): told where the press
    // was, then each pointer position, then the release, all global. By
    // default the view's own window follows the pointer.
    struct Moves {
        std::function<void(QPointF globalPress)> begin;
        std::function<void(QPointF globalPosition)> moveTo;
        std::function<void()> end;
    };

    WindowDragGesture(QWidget* view, Predicate shouldBegin, Moves moves = {});
    ~WindowDragGesture() override;

    QWidget* view() const { return view_; }
    bool isDragging() const { return state_ == State::dragging; }

    // How far (in points) the pointer must move before a held press becomes
    // a drag; less is a click.
    static constexpr double kStartDistance = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { idle, pending, dragging };

    bool handleMouse(QWidget* receiver, QMouseEvent* event);
    void beginDrag();
    void continueDrag(QPointF globalPosition);
    void replayHeldPress();

    QPointer<QWidget> view_;
    Predicate shouldBegin_;
    Moves moves_;
    State state_ = State::idle;
    std::optional<WindowDragSession> drag_;
    QPointer<QWidget> heldReceiver_;
    std::unique_ptr<QMouseEvent> heldPress_;
    bool replaying_ = false;
};

}  // namespace tolva
