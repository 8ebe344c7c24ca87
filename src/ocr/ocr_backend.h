#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/ocr_result.h"

class QImage;

namespace tolva {

// One recogniser with its language data, used by one thread at a time.
class IOcrRecognizer {
public:
    virtual ~IOcrRecognizer() = default;
    // The text and barcodes of `image` (both may be empty), or nothing when
    // the language data cannot be loaded (`loadFailure` says why).
    virtual std::optional<OcrResult> recognize(const QImage& image) = 0;
    virtual QString loadFailure() const = 0;
};

struct OcrRecognizerConfig {
    // Where the traineddata files are; empty for Tesseract's own place
    // (which TESSDATA_PREFIX overrides).
    QByteArray dataPath;
    QByteArray language = "eng";
    // How many threads a read may use at most, each with an engine of its
    // own; 0 for as many as the machine has cores, up to four.
    int threads = 0;
};

struct PhoneNumberMatch {
    QString number;
    qsizetype start;  // in UTF-16 code units
    qsizetype length;
};

// What the text-recognition module gives the program: the recognisers and
// the telephone-number matcher, whose libraries (Tesseract, Leptonica,
// zxing-cpp, libphonenumber) only the module links.
class IOcrBackend {
public:
    virtual ~IOcrBackend() = default;
    virtual std::unique_ptr<IOcrRecognizer> makeRecognizer(const OcrRecognizerConfig& config) = 0;
    // Telephone numbers in `text` as written, in order; numbers without a
    // country code are read as numbers of `region` ("GB").
    virtual std::vector<PhoneNumberMatch> phoneNumbers(const QString& text, const QString& region) = 0;
};

}  // namespace tolva

// The module's one exported function: its backend, alive as long as the
// module is loaded.
extern "C" {
using TolvaOcrBackendEntry = tolva::IOcrBackend* (*)();
}
#define TOLVA_OCR_BACKEND_ENTRY "tolva_ocr_backend"
