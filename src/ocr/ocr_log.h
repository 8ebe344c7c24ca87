#pragma once

#include <QLoggingCategory>

namespace tolva {

// The text recogniser's own log ("com.brellin.tarnwick.ocr"). Never log what
// was recognised.
Q_DECLARE_LOGGING_CATEGORY(ocrLog)

}  // namespace tolva
