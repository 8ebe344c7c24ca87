/*
 * Defines the capture log; QtInfoMsg leaves debug messages off by default.
 */
#include "common/capture_log.h"

namespace tolva {

Q_LOGGING_CATEGORY(captureLog, "com.brellin.tarnwick.capture", QtInfoMsg)

}  // namespace tolva
