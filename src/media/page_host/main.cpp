// The video window's page process: started by the program with one end of a
// socket pair as descriptor 3, it draws the window's page with the browser
// engine until that socket closes.
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include <QApplication>

#include "media/media_web_module.h"
#include "media/page_host/media_page_host.h"

#if defined(__SANITIZE_ADDRESS__)
// This process hosts Qt WebEngine's browser process. The engine frees one of
// its objects through a pointer of another type when a page goes (inside
// libQt6WebEngineCore, from ~QWebEnginePage), and keeps objects past the
// last page, some allocated by modules it has unloaded by the exit, which no
// suppression can name. Both checks are off for this one program; the
// program itself, and every test program, keep them.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
    int descriptor = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--socket-fd") == 0) descriptor = std::atoi(argv[i + 1]);
    }
    if (descriptor < 0) {
        std::fputs("tarnwick-video-page is started by Tarnwick's video window, not by hand.\n", stderr);
        return 2;
    }
    // Part of the program, not a client of the session of its own: a session
    // manager would otherwise start it again at the next login.
    qunsetenv("SESSION_MANAGER");
    QApplication::setApplicationName(QStringLiteral("tarnwick"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tolva::MediaPageHost host(descriptor, tolva::MediaWebModule::factory());
    // exit() rather than quit(): quit() first asks every window to close,
    // and the engine's view of a frozen page refuses.
    host.onDisconnected = [] { QCoreApplication::exit(0); };
    return app.exec();
}
