#include "x11/support/screenshot_artefacts.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace tolva::test {

QString artefactDir() {
    QString build = qEnvironmentVariable("TOLVA_BUILD_DIR");
    if (build.isEmpty()) build = QDir::tempPath();
    const QString dir = build + QStringLiteral("/artefacts");
    QDir().mkpath(dir);
    return dir;
}

QString artefactPath(const QString& name) { return QDir(artefactDir()).filePath(name); }

void photographDesktop(const QString& name) {
    QCoreApplication::processEvents();
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), artefactPath(name)});
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x9e));
    return p;
}

}  // namespace tolva::test
