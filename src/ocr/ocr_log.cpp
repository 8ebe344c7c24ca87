/*
 * Defines the category object behind `ocrLog`, which the recognition service writes to.
 */
#include "ocr/ocr_log.h"

namespace tolva {

Q_LOGGING_CATEGORY(ocrLog, "com.brellin.tarnwick.ocr")

}  // namespace tolva
