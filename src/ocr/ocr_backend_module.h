#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

class IOcrBackend;

// Opens the text-recognition module on first use, so that a program that
// never reads text maps none of its libraries. It is looked for only beside
// the program and in the program's own lib/tarnwick folder, never on a path
// from the environment. Safe to call from any thread.
class OcrBackendModule {
public:
    static constexpr const char* kFileName = "tarnwick-ocr.so";

    // The places the running program looks, in order.
    static QStringList candidatePaths();

    // The backend, loading the module the first time; null when no module
    // loads (`failure` then says why).
    static IOcrBackend* backend();
    static QString failure();

    // Uses `backend` instead of a module (tests and tools that link the
    // recogniser in); before the first `backend()`.
    static void provide(IOcrBackend* backend);
};

}  // namespace tolva
