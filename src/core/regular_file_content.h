#pragma once

#include <QByteArray>
#include <QString>

namespace tolva {

// What reading a stored file found.
struct RegularFileContent {
    enum class State {
        absent,      // nothing at the path
        readable,    // a regular file, read whole
        notRegular,  // a FIFO, socket, device or folder: never opened for reading
        unreadable,  // a regular file that could not be read (permissions, I/O, too large)
    };
    State state = State::absent;
    QByteArray bytes;  // empty unless readable
    QString error;     // the system's text when not readable
};

}  // namespace tolva
