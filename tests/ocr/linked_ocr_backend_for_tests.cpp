// The tests link the recogniser and the telephone-number matcher in; the
// program opens them as a module.
#include "ocr/engine/linked_ocr_backend.h"
#include "ocr/ocr_backend_module.h"

namespace {

const bool kProvided = (tolva::OcrBackendModule::provide(&tolva::linkedOcrBackend()), true);

}  // namespace
