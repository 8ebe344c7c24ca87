/*
 * Decides from the environment, the server's extensions and a one-pixel read of the root window
 * whether the screen can be read and input watched. The constructor connects only for an X11
 * session; otherwise connection_ stays null, and hasExtension() and canReadRoot() then answer
 * false. Both capability checks and missingReason() are built on those two, which keep what they
 * learned for later calls.
 */
#include "platform/x11/x11_permission_probe.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <QStringList>

namespace tolva {

namespace {

// Screen reading lists the monitors through RandR; key watching and window
// moves need XInput 2 and the keyboard extension.
constexpr const char* kScreenExtensions[] = {"RANDR"};
constexpr const char* kInputExtensions[] = {"XInputExtension", "XKEYBOARD"};

}  // namespace

X11PermissionProbe::X11PermissionProbe(const QProcessEnvironment& environment)
    : session_(sessionOf(environment)) {
    if (session_ != Session::x11) return;
    const QByteArray display = environment.value(QStringLiteral("DISPLAY")).toLocal8Bit();
    if (display.isEmpty()) return;
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    // xcb_connect() returns an object even when it fails, so the error has to be asked for, and
    // the failed connection still has to be released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
}

X11PermissionProbe::~X11PermissionProbe() {
    if (connection_) xcb_disconnect(connection_);
}

X11PermissionProbe::Session X11PermissionProbe::sessionOf(const QProcessEnvironment& environment) {
    // A non-empty WAYLAND_DISPLAY decides alone, even where XDG_SESSION_TYPE says x11. With
    // neither pointing to Wayland, the session counts as X11.
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) return Session::wayland;
    if (environment.value(QStringLiteral("XDG_SESSION_TYPE"))
            .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0)
        return Session::wayland;
    return Session::x11;
}

bool X11PermissionProbe::hasExtension(const char* name) {
    if (!connection_) return false;
    // A server's extensions stay what they were for as long as it runs.
    const auto known = extensions_.find(name);
    // Absence is remembered as well as presence, so a missing extension costs one round trip, not
    // one per call.
    if (known != extensions_.end()) return known->second;
    xcb_query_extension_reply_t* r = xcb_query_extension_reply(
        connection_, xcb_query_extension(connection_, std::uint16_t(std::strlen(name)), name), nullptr);
    const bool present = r && r->present;
    std::free(r);
    if (r) extensions_.emplace(name, present);
    return present;
}

bool X11PermissionProbe::canReadRoot() {
    if (!connection_) return false;
    // The server decides what a client may read when it connects (trusted
    // or not): a connection that read the screen once always can, and a
    // snip need not ask again.
    if (rootReadable_) return true;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // One pixel at the root's corner is enough: a refusal comes back as an error, which leaves the
    // reply null. A refusal is not final here, since the next call asks again.
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1, ~0u), nullptr);
    rootReadable_ = r != nullptr;
    std::free(r);
    return rootReadable_;
}

bool X11PermissionProbe::screenRecordingGranted() {
    for (const char* e : kScreenExtensions)
        if (!hasExtension(e)) return false;
    return canReadRoot();
}

// The prompt argument makes no difference: the answer depends on the extensions alone.
bool X11PermissionProbe::accessibilityTrusted(bool) {
    for (const char* e : kInputExtensions)
        if (!hasExtension(e)) return false;
    return true;
}

QString X11PermissionProbe::missingReason() {
    // Tested before the connection, which is null on Wayland too and would otherwise be reported
    // as a failed connect.
    if (session_ == Session::wayland)
        return QStringLiteral(
            "This desktop session uses Wayland, which does not let apps read the screen or move other apps' "
            "windows. Log out, choose an X11 (Xorg) session at the login screen, and open Tarnwick again.");
    if (!connection_) return QStringLiteral("Tarnwick could not connect to the X display.");
    // Gathers all the missing names into one message, for example "XInputExtension, XKEYBOARD".
    QStringList missing;
    for (const char* e : kScreenExtensions)
        if (!hasExtension(e)) missing << QString::fromLatin1(e);
    for (const char* e : kInputExtensions)
        if (!hasExtension(e)) missing << QString::fromLatin1(e);
    if (!missing.isEmpty())
        return QStringLiteral("The X server does not offer the %1 extension Tarnwick needs.")
            .arg(missing.join(QStringLiteral(", ")));
    if (!canReadRoot()) return QStringLiteral("The X server refused to let Tarnwick read the screen.");
    return {};
}

}  // namespace tolva
