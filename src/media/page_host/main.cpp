// The video window's page process: started by the program with one end of a
// socket pair as descriptor 3, it draws the window's page with the browser
// engine until that socket closes.
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include <QApplication>

#include "media/media_web_module.h"
#include "media/page_host/media_page_host.h"

int main(int argc, char** argv) {
    int descriptor = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--socket-fd") == 0) descriptor = std::atoi(argv[i + 1]);
    }
    if (descriptor < 0) {
        std::fputs("tarnwick-video-page is started by Tarnwick's video window, not by hand.\n", stderr);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("tarnwick"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tolva::MediaPageHost host(descriptor, tolva::MediaWebModule::factory());
    host.onDisconnected = [] { QCoreApplication::quit(); };
    return app.exec();
}
