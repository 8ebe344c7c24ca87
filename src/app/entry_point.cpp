#include "app/entry_point.h"

#include <cstdio>
#include <cstring>

#include <QApplication>

#include "app/build_info.h"
#include "app/unix_signal_bridge.h"

namespace tolva {

namespace {
bool asksForVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) return true;
    return false;
}
}  // namespace

int runTarnwick(int argc, char** argv) {
    if (asksForVersion(argc, argv)) {
        std::printf("Tarnwick %s (%s)\n", build_info::kVersion, build_info::kBuild);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationDomain(QStringLiteral("brellin.com"));
    QApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    // A tray utility: closing its last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    UnixSignalBridge signalBridge([](int) { QCoreApplication::quit(); });
    return QApplication::exec();
}

}  // namespace tolva
