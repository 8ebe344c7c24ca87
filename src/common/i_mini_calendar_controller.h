/*
 * Abstract interface for showing and hiding a panel and asking whether it is visible; onChange is
 * empty until assigned.
 */
#pragma once

#include <functional>

namespace tolva {

class IMiniCalendarController {
public:
    virtual ~IMiniCalendarController() = default;
    virtual void show() = 0;
    virtual void hide(bool restoreFocus) = 0;
    virtual bool isPanelVisible() const = 0;

    std::function<void()> onChange;
};

}  // namespace tolva
