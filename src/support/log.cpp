#include "support/log.h"

namespace tolva::Log {

// The category names are literals because QLoggingCategory keeps the pointer;
// each one is the application identifier, a dot and the area.
const char* subsystem() { return "com.brellin.tarnwick"; }

Q_LOGGING_CATEGORY(app, "com.brellin.tarnwick.app", QtInfoMsg)
Q_LOGGING_CATEGORY(capture, "com.brellin.tarnwick.capture", QtInfoMsg)
Q_LOGGING_CATEGORY(hotkeys, "com.brellin.tarnwick.hotkeys", QtInfoMsg)
Q_LOGGING_CATEGORY(pins, "com.brellin.tarnwick.pins", QtInfoMsg)
Q_LOGGING_CATEGORY(window, "com.brellin.tarnwick.window", QtInfoMsg)
Q_LOGGING_CATEGORY(settings, "com.brellin.tarnwick.settings", QtInfoMsg)

}  // namespace tolva::Log
