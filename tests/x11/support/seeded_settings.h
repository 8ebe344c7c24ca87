#pragma once

#include <functional>

#include "core/app_settings.h"

namespace tolva::test {

// Stores the settings the program finds at its next start, as its own
// settings store writes them: the defaults with the welcome tour done (so the
// only windows are the ones a test opens), then whatever `adjust` changes.
void seedSettings(const std::function<void(AppSettings&)>& adjust = {});

}  // namespace tolva::test
