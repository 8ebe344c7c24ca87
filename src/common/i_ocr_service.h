#pragma once

#include <functional>

#include "common/ocr_result.h"

class QImage;
class QObject;

namespace tolva {

// The one text recogniser of the program, shared by the copy-text flow and
// the pins. Every call answers exactly once, later, on the GUI thread; the
// answer is dropped when `receiver` is destroyed first. The work itself is
// never cancelled: callers drop answers they no longer want.
class IOcrService {
public:
    using ResultDone = std::function<void(OcrOutcome<OcrResult>)>;
    using TextDone = std::function<void(OcrOutcome<QString>)>;

    virtual ~IOcrService() = default;

    // Text and barcodes apart; `noText` exactly when both are empty.
    virtual void recognizeTextAndBarcodes(const QImage& image, QObject* receiver, ResultDone done) = 0;
    // One string: the text, else the barcode payloads one per line, else
    // `noText`. An engine failure is passed on as it is.
    virtual void recognizeText(const QImage& image, QObject* receiver, TextDone done) = 0;
};

}  // namespace tolva
