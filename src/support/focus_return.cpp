/*
 * Hands the remembered program to the restorer and empties `app_` in the same step, so a second
 * restore does nothing.
 */
#include "support/focus_return.h"

#include <utility>

#include "support/focus_restorer.h"

namespace tolva {

void FocusReturn::remember() { app_ = focus_.remember(); }

void FocusReturn::restore() { focus_.restore(std::exchange(app_, std::nullopt)); }

void FocusReturn::restoreUnlessAnotherIsInFront() {
    focus_.restoreUnlessAnotherIsInFront(std::exchange(app_, std::nullopt));
}

}  // namespace tolva
