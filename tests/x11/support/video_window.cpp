#include "x11/support/video_window.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <QUrl>

#include "x11/support/program_windows.h"
#include "x11/support/waiting.h"

namespace tolva::test {

QString videoLink(const QString& address) {
    return QStringLiteral("tarnwick://video?url=") + QString::fromLatin1(QUrl::toPercentEncoding(address));
}

void startWithTheVideoWindow(TarnwickProcess& program, const QString& address, QString& window) {
    // The engine's sandbox cannot start for root: only this harness turns it
    // off, never the program.
    if (::geteuid() == 0) program.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), "1");
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    ASSERT_EQ(TarnwickProcess::runOnce({videoLink(address)}), 0);
    ASSERT_TRUE(waitFor([&] { return !(window = visibleWindow(QStringLiteral("Video"))).isEmpty(); }, 20000))
        << program.output().toStdString();
}

}  // namespace tolva::test
