#pragma once

#include <functional>

#include <QUrl>

namespace tolva {

// Hands an address to the desktop's default program with `xdg-open` and
// learns whether that worked: `done(false)` when it could not be started or
// ended with an error (nothing is set up for the address), `done(true)` when
// it ended well. A program that stays running (a browser started without
// forking) counts as opened and is never stopped, not even when we quit.
class ExternalOpener {
public:
    ExternalOpener() = delete;

    static void open(const QUrl& url, std::function<void(bool opened)> done,
                     const QString& program = QStringLiteral("xdg-open"));
};

}  // namespace tolva
