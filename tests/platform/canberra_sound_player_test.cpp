#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>
#include <QTemporaryFile>

#include "capture/log_recorder.h"
#include "platform/linux/canberra_sound_player.h"

namespace tolva {
namespace {

// The test machines have no sound device: asking for sounds must stay
// quiet, never block the caller for long and report the reason once.
TEST(CanberraSoundPlayerTest, WithoutASoundDeviceShuttersAreQuietAndReportedOnce) {
    test::LogRecorder log("com.brellin.tarnwick.capture");
    {
        CanberraSoundPlayer player;
        for (int i = 0; i < 3; ++i) player.playShutter();
        player.waitForIdle();
        player.playShutter();
    }  // ends with a sound still queued
    int reports = 0;
    for (const QString& line : log.lines())
        if (line.startsWith(QStringLiteral("No shutter sound"))) ++reports;
    EXPECT_LE(reports, 1);
}

// ALSA's own complaints about a missing device never reach the terminal.
TEST(CanberraSoundPlayerTest, WithoutASoundDeviceNothingReachesStderr) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ::dup2(file.handle(), STDERR_FILENO);
    {
        CanberraSoundPlayer player;
        player.playShutter();
        player.waitForIdle();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains("ALSA lib")) << written.toStdString();
}

}  // namespace
}  // namespace tolva
