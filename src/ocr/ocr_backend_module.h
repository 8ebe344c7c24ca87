#pragma once

#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>

namespace tolva {

class IOcrBackend;
class ProgramModule;

// The text-recognition module, opened on first use, so that a program that
// never reads text maps none of its libraries, and closed again once its
// user is done with it (`close`), so that one read does not keep them for the
// rest of the run. It is looked for only beside the program and in the
// program's own lib/tarnwick folder, never on a path from the environment.
// Thread-safe.
class OcrBackendModule {
public:
    static constexpr const char* kFileName = "tarnwick-ocr.so";

    // The places the running program looks, in order.
    static QStringList candidatePaths();
    // The program's one, at the candidate paths (or the backend provided).
    static OcrBackendModule& program();
    // Uses `backend` for the program's one instead of a module (tests and
    // tools that link the recogniser in; it is never closed); before its
    // first use.
    static void provide(IOcrBackend* backend);

    explicit OcrBackendModule(QStringList paths);
    ~OcrBackendModule();

    // Keeps the module open while it lives: everything made by its backend
    // (recognisers) must go before it does.
    class Use {
    public:
        explicit Use(OcrBackendModule& module);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        // Null when no module loads (`OcrBackendModule::failure` says why).
        IOcrBackend* backend() const { return backend_; }

    private:
        OcrBackendModule& module_;
        IOcrBackend* backend_;
    };

    QString failure() const;
    // Closes the module unless a `Use` holds it; true when it is closed now.
    bool close();
    bool isOpen() const;
    int timesOpened() const;

private:
    IOcrBackend* acquire();
    void release();

    mutable std::mutex mutex_;
    std::unique_ptr<ProgramModule> module_;
    IOcrBackend* provided_ = nullptr;
    IOcrBackend* backend_ = nullptr;
    int uses_ = 0;
    QString failure_;
};

}  // namespace tolva
