/*
 * Adapts the OCR engine and the phone number matcher to the backend interface, holding no state of
 * its own; each recogniser made belongs to the caller.
 */
#include "ocr/engine/linked_ocr_backend.h"

#include "ocr/engine/ocr_engine.h"
#include "ocr/engine/phone_number_matcher.h"

namespace tolva {

namespace {

class LinkedOcrBackend final : public IOcrBackend {
public:
    std::unique_ptr<IOcrRecognizer> makeRecognizer(const OcrRecognizerConfig& config) override {
        return std::make_unique<OcrEngine>(config);
    }
    std::vector<PhoneNumberMatch> phoneNumbers(const QString& text, const QString& region) override {
        return matchPhoneNumbers(text, region);
    }
};

}  // namespace

IOcrBackend& linkedOcrBackend() {
    // Built on the first call, so other static initialisers can use it.
    static LinkedOcrBackend backend;
    return backend;
}

}  // namespace tolva
