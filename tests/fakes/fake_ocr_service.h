/*
 * Stands in for text recognition without looking at the image. Both kinds of request are kept as
 * the same Call, so a test answers either one with a full OcrResult through `answer`.
 */
#pragma once

#include <vector>

#include <QImage>
#include <QPointer>

#include "common/i_ocr_service.h"

namespace tolva {

// Records each request; the test answers it when it likes.
class FakeOcrService final : public IOcrService {
public:
    struct Call {
        QImage image;
        // Becomes null when the receiver is destroyed, which is how `answer` knows to stay silent.
        QPointer<QObject> receiver;
        ResultDone done;
    };
    std::vector<Call> calls;

    void recognizeTextAndBarcodes(const QImage& image, QObject* receiver, ResultDone done) override {
        calls.push_back({image, receiver, std::move(done)});
    }
    void recognizeText(const QImage& image, QObject* receiver, TextDone done) override {
        // Narrows a full result to text. An error passes through, and text wins over barcodes;
        // with no text and barcodes A and B, the answer is the two on separate lines.
        calls.push_back({image, receiver, [done = std::move(done)](OcrOutcome<OcrResult> outcome) {
                             if (!outcome) return done(outcome.error());
                             if (!outcome.value().text.isEmpty()) return done(outcome.value().text);
                             if (!outcome.value().barcodes.isEmpty())
                                 return done(outcome.value().barcodes.join(QLatin1Char('\n')));
                             done(OcrError::noText());
                         }});
    }

    // Delivers the answer unless its receiver is gone.
    void answer(std::size_t i, OcrOutcome<OcrResult> outcome) {
        // A copy, because the callback may make a new request and so reallocate `calls`. An index
        // out of range throws std::out_of_range.
        Call call = calls.at(i);
        if (call.receiver) call.done(std::move(outcome));
    }
};

}  // namespace tolva
