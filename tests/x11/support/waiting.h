#pragma once

#include <functional>

namespace tolva::test {

// Processes Qt events until `done` holds or `timeoutMs` passes; false on the
// timeout. Tests wait on state with it, never on fixed sleeps.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

}  // namespace tolva::test
