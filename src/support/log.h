#pragma once

#include <QLoggingCategory>

// One logging category per area of the program, all under the application's
// identifier: "com.brellin.tarnwick.<area>". Use them with qCInfo(Log::app),
// qCWarning(Log::capture, "…%s", …) and so on. Never log note, clipboard,
// recognised or typed text.
namespace tolva::Log {

// "com.brellin.tarnwick": the identifier every category name starts with.
const char* subsystem();

Q_DECLARE_LOGGING_CATEGORY(app)
Q_DECLARE_LOGGING_CATEGORY(capture)
Q_DECLARE_LOGGING_CATEGORY(hotkeys)
Q_DECLARE_LOGGING_CATEGORY(pins)
Q_DECLARE_LOGGING_CATEGORY(window)
Q_DECLARE_LOGGING_CATEGORY(settings)

}  // namespace tolva::Log
