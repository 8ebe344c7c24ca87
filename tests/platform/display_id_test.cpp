#include <gtest/gtest.h>

#include "platform/display_id.h"

namespace tolva {
namespace {

// Display ids are stored in settings (presets, the last region), so the hash
// must never change between versions.
TEST(DisplayIdTest, IsAFixedNonZeroHashOfTheName) {
    EXPECT_EQ(displayIdForName(QStringLiteral("A")), 0xc40bf6ccu);
    EXPECT_EQ(displayIdForName(QStringLiteral("DP-1")), displayIdForName(QStringLiteral("DP-1")));
    EXPECT_NE(displayIdForName(QStringLiteral("DP-1")), displayIdForName(QStringLiteral("DP-2")));
    EXPECT_NE(displayIdForName(QString()), 0u);
    // Names are hashed as UTF-8.
    EXPECT_NE(displayIdForName(QStringLiteral("Écran")), displayIdForName(QStringLiteral("Ecran")));
}

}  // namespace
}  // namespace tolva
