// The real program under X11: one instance per user, later launches hand over
// their arguments and exit, and SIGTERM ends it cleanly.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "x11/support/tarnwick_process.h"

namespace tolva::test {
namespace {

TEST(AppLifecycleX11Test, VersionAnswersWithoutStarting) {
    QString out;
    EXPECT_EQ(TarnwickProcess::runOnce({"--version"}, 5000, &out), 0);
    EXPECT_TRUE(out.startsWith("Tarnwick ")) << out.toStdString();
    EXPECT_TRUE(out.trimmed().endsWith(")")) << out.toStdString();
}

TEST(AppLifecycleX11Test, SecondLaunchForwardsAndExits) {
    TarnwickProcess first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("Started Tarnwick") || QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tarnwick.socket"));

    EXPECT_EQ(TarnwickProcess::runOnce({"tarnwick://notes"}), 0);
    EXPECT_TRUE(first.waitForOutput("tarnwick://notes")) << first.output().toStdString();

    EXPECT_EQ(TarnwickProcess::runOnce({}), 0);
    EXPECT_TRUE(first.waitForOutput("showSettings")) << first.output().toStdString();

    ASSERT_TRUE(first.terminate(1000)) << "did not end within a second of SIGTERM";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
}  // namespace tolva::test
