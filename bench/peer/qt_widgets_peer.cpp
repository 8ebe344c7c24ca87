// The smallest tray program Qt Widgets makes: the baseline that start-up
// figures are read against. It links QtWidgets alone; "--version" answers
// before any application object exists, as the program's own does; without
// arguments it puts an icon in the tray, says "Started peer" and waits.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("qt_widgets_peer 1.0\n");
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setBrush(Qt::darkCyan);
        p.drawEllipse(3, 3, 16, 16);
    }
    QSystemTrayIcon tray{QIcon(pixmap)};
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.show();
    std::fprintf(stderr, "Started peer\n");
    return app.exec();
}
