#include "x11/support/own_x_server.h"

#include <QProcessEnvironment>
#include <QStringList>

#include "x11/support/waiting.h"

namespace tolva::test {

namespace {
bool windowManagerRuns() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id");
}
}  // namespace

OwnXServer::~OwnXServer() {
    kill();
    if (windowManager_.state() != QProcess::NotRunning) {
        windowManager_.kill();
        windowManager_.waitForFinished(5000);
    }
    if (!display_.isEmpty()) qputenv("DISPLAY", harnessDisplay_);
}

bool OwnXServer::start(QSize size) {
    // The server writes its display number on the descriptor -displayfd names.
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
         QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
         QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("+extension"),
         QStringLiteral("Composite"), QStringLiteral("+extension"), QStringLiteral("RANDR")});
    if (!server_.waitForStarted(5000)) return false;
    QByteArray number;
    if (!waitFor([&] {
            number += server_.readAllStandardOutput();
            return number.contains('\n');
        }))
        return false;
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    harnessDisplay_ = qgetenv("DISPLAY");
    qputenv("DISPLAY", display_.toLocal8Bit());

    windowManager_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    windowManager_.start(
        QStringLiteral("openbox"),
        {QStringLiteral("--config-file"), QStringLiteral(TOLVA_TESTS_SOURCE_DIR "/x11/openbox-rc.xml")});
    return windowManager_.waitForStarted(5000) && waitFor(windowManagerRuns);
}

void OwnXServer::kill() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.kill();
    server_.waitForFinished(5000);
}

}  // namespace tolva::test
