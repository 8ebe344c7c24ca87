#pragma once

#include <QString>

#include "x11/support/tarnwick_process.h"

namespace tolva::test {

// The link that opens the video window on the page at `address`.
QString videoLink(const QString& address);

// Starts the program and opens its video window on the page at `address`
// with the link, as a second launch would; `window` is the window once it
// shows. Fails the test (fatally) when any step does not happen.
void startWithTheVideoWindow(TarnwickProcess& program, const QString& address, QString& window);

}  // namespace tolva::test
