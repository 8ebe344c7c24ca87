// The entry point of the text-recognition module (tarnwick-ocr.so).
#include <QtGlobal>

#include "ocr/engine/linked_ocr_backend.h"

extern "C" Q_DECL_EXPORT tolva::IOcrBackend* tolva_ocr_backend() { return &tolva::linkedOcrBackend(); }
