#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class QLibrary;

namespace tolva {

// A module of the program (a shared object beside it) opened for a use and
// closed again once that use is over, so that a feature used once does not
// keep its code and its libraries in the program's memory for the rest of
// the run. Not thread-safe: its owner serialises the calls.
//
// The C library keeps a library mapped after it is closed when its symbols
// may be bound for good (C++ libraries with GNU unique symbols, such as
// Tesseract and Protocol Buffers), and Qt keeps the plug-ins it loaded (the
// TLS back end a translation brings): closing then hands back the resident
// pages of every library that came in while the module was open, and they
// are read in again from the page cache on the next use.
class ProgramModule {
public:
    explicit ProgramModule(QStringList paths);
    ~ProgramModule();
    ProgramModule(const ProgramModule&) = delete;
    ProgramModule& operator=(const ProgramModule&) = delete;

    // The entry point `symbol` of the first module of the paths that opens,
    // opening it if it is not open. Null when none does; `problems` then says
    // why for each one there that would not open (empty when none was there).
    void* open(const char* symbol, QStringList* problems);
    // Closes the module; nothing of it may be in use. Nothing when not open.
    void close();
    bool isOpen() const;
    // How often it was opened (its callers' tests).
    int timesOpened() const { return opened_; }

    // The files mapped into this process now (libraries, modules, data).
    static std::vector<QString> mappedFiles();

private:
    QStringList paths_;
    std::unique_ptr<QLibrary> library_;
    // The files mapped before the module was last opened, and those that
    // came in while it was open (sorted).
    std::vector<QString> before_;
    std::vector<QString> brought_;
    int opened_ = 0;
};

}  // namespace tolva
