#pragma once

#include <QString>

namespace tolva {

// Why a file could not be written whole, with the system's error number.
struct AtomicFileError {
    int code = 0;  // errno; 0 when the system gave none
    QString description;

    bool isDiskFull() const;
    bool isReadOnly() const;
    QString message() const { return description; }
};

}  // namespace tolva
