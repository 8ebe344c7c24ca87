#pragma once

#include "ocr/ocr_backend.h"

namespace tolva {

// The backend over the recognisers and matcher linked into this binary: the
// module hands it out, and tests and tools that link the recogniser in give
// it to `OcrBackendModule::provide`.
IOcrBackend& linkedOcrBackend();

}  // namespace tolva
