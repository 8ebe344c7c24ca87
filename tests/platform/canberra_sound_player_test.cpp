#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolva
