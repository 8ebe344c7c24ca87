#include "app/entry_point.h"

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>

#include "app/build_info.h"
#include "app/single_instance.h"
#include "app/unix_signal_bridge.h"

namespace tolva {

namespace {
Q_LOGGING_CATEGORY(lcApp, "com.brellin.tarnwick.app")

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
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/tarnwick.svg")));
    // A tray utility: closing its last window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    const QStringList arguments = QApplication::arguments().mid(1);
    switch (instance.claimOrForward(InstanceMessage::fromArguments(arguments, QDir::currentPath()))) {
        case SingleInstance::Role::forwarded:
            return 0;
        case SingleInstance::Role::failed:
            std::fprintf(stderr, "Tarnwick is already running but did not answer.\n");
            return 1;
        case SingleInstance::Role::primary:
            break;
    }
    instance.onMessage = [](const InstanceMessage& message) {
        for (const QString& url : message.urls) qCInfo(lcApp) << "handleDeepLink" << url;
        for (const QString& file : message.files) qCInfo(lcApp) << "pinFile" << file;
        if (message.isReopen()) qCInfo(lcApp) << "showSettings";
    };

    UnixSignalBridge signalBridge([](int) { QCoreApplication::quit(); });
    qCInfo(lcApp, "Started %s %s", "Tarnwick", build_info::kVersion);
    return QApplication::exec();
}

}  // namespace tolva
