/*
 * Checks how the X11 probe judges a session from environment variables handed to it, so the
 * answers do not depend on the desktop the tests run in. sessionOf() sorts a session as X11 or
 * Wayland, and a probe built on the same kind of environment then refuses the two capabilities
 * where they cannot be had and gives a reason.
 */
#include <gtest/gtest.h>
#include <QProcessEnvironment>

#include "platform/x11/x11_permission_probe.h"

namespace tolva {
namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> values) {
    QProcessEnvironment env;
    for (const auto& [k, v] : values) env.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return env;
}

TEST(X11PermissionProbeTest, TellsAWaylandSessionFromAnX11One) {
    using Session = X11PermissionProbe::Session;
    const struct {
        QProcessEnvironment env;
        Session expected;
    } cases[] = {
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}), Session::x11},
        {environment({{"DISPLAY", ":0"}}), Session::x11},
        {environment({{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}), Session::wayland},
        // Through XWayland: a display, but the session is Wayland's.
        {environment({{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}), Session::wayland},
    };
    // A sign of Wayland in either variable outweighs DISPLAY, which is set under XWayland too;
    // with neither sign, DISPLAY alone means X11.
    for (const auto& c : cases) EXPECT_EQ(X11PermissionProbe::sessionOf(c.env), c.expected);
}

TEST(X11PermissionProbeTest, AWaylandSessionHoldsNeitherCapabilityAndSaysWhy) {
    X11PermissionProbe probe(environment({{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}));
    EXPECT_FALSE(probe.screenRecordingGranted());
    EXPECT_FALSE(probe.accessibilityTrusted(true));
    EXPECT_TRUE(probe.missingReason().contains(QStringLiteral("Wayland")));
}

TEST(X11PermissionProbeTest, WithoutADisplayNothingIsGranted) {
    // An empty environment carries no sign of Wayland either, so the refusal has to come from the
    // missing display.
    X11PermissionProbe probe(environment({}));
    EXPECT_FALSE(probe.screenRecordingGranted());
    EXPECT_FALSE(probe.accessibilityTrusted(false));
    EXPECT_FALSE(probe.missingReason().isEmpty());
}

}  // namespace
}  // namespace tolva
