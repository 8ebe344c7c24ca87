/*
 * Runs trayer as a child process from construction to destruction; the constructor only launches
 * it, so started() must be asked whether it came up.
 */
#include "x11/support/tray_host.h"

namespace tolva::test {

TrayHost::TrayHost() {
    // Forwards trayer's error messages to the test's own error output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                              QStringLiteral("right"), QStringLiteral("--widthtype"),
                                              QStringLiteral("request"), QStringLiteral("--height"),
                                              QStringLiteral("24"), QStringLiteral("--SetDockType"),
                                              QStringLiteral("true")});
}

TrayHost::~TrayHost() {
    // Waiting after the kill lets the process be reaped before QProcess is destroyed.
    process_.kill();
    process_.waitForFinished(3000);
}

bool TrayHost::started() { return process_.waitForStarted(5000); }

}  // namespace tolva::test
