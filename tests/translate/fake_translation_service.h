#pragma once

#include <utility>
#include <vector>

#include <QPointer>

#include "common/i_translation_service.h"

namespace tolva {

// Records each call; the test answers them in any order. As the real service,
// a call whose receiver is gone is never answered.
class FakeTranslationService final : public ITranslationService {
public:
    struct Call {
        QString text;
        QString source;
        QString target;
        QPointer<QObject> receiver;
        Done done;
    };

    void translate(const QString& text, const QString& source, const QString& target, QObject* receiver,
                   Done done) override {
        calls.push_back({text, source, target, receiver, std::move(done)});
    }

    bool isCancelled(std::size_t index) const { return !calls.at(index).receiver; }
    void answer(std::size_t index, Outcome outcome) {
        Call& call = calls.at(index);
        if (!call.receiver || !call.done) return;
        std::exchange(call.done, nullptr)(std::move(outcome));
    }
    void succeed(std::size_t index, const QString& text, std::optional<QString> detected = std::nullopt) {
        answer(index, TranslationResult{text, std::move(detected)});
    }

    std::vector<Call> calls;
};

}  // namespace tolva
