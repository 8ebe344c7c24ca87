#pragma once

#include <QLoggingCategory>

namespace tolva {

// The log of screen capture and the selection overlay.
Q_DECLARE_LOGGING_CATEGORY(captureLog)

}  // namespace tolva
