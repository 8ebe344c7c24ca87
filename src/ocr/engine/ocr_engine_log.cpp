/*
 * Defines the log category its header declares.
 */
#include "ocr/engine/ocr_engine_log.h"

namespace tolva {

// With no level given, debug messages pass unless filter rules disable them.
Q_LOGGING_CATEGORY(ocrEngineLog, "com.brellin.tarnwick.ocr")

}  // namespace tolva
