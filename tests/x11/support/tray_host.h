#pragma once

#include <QProcess>

namespace tolva::test {

// A real system tray (trayer) on the top edge of the screen, for as long as
// the object lives, so that a tray icon has a place to dock.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool started();

private:
    QProcess process_;
};

}  // namespace tolva::test
