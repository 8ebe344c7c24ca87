#pragma once

#include <QLoggingCategory>

namespace tolva {

// The recogniser's log inside the text-recognition module, under the same
// name as the feature's ("com.brellin.tarnwick.ocr"). Never log what was
// recognised.
Q_DECLARE_LOGGING_CATEGORY(ocrEngineLog)

}  // namespace tolva
