/*
 * Sets up one X connection in the constructor and gathers there what later grabs read from plain
 * members: the first screen, extension support, Render's picture formats and the atoms. The order
 * matters, since the extension step looks up the screen's root visual and the compositor is
 * followed only once the connection is known to work. Afterwards, asking about the compositor
 * first drains the event queue into the selection tracker, which discarding pending errors does as
 * well. Property reads and the pixel format check use the same connection.
 */
#include "platform/x11/x11_grab_connection.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

X11GrabConnection::X11GrabConnection(const char* display) {
    // xcb hands back a connection object even when connecting fails, so the destructor disconnects
    // that one too. After the early return `screen` stays null, and root() must not be called.
    c = xcb_connect(display, nullptr);
    if (!c || xcb_connection_has_error(c)) return;
    connected = true;
    // The iterator is not advanced, so a display such as ":0.1" still gives screen 0.
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    queryExtensions();
    const std::pair<const char*, xcb_atom_t*> names[] = {
        {"WM_STATE", &atoms.wmState},
        {"_NET_WM_STATE", &atoms.netWmState},
        {"_NET_WM_STATE_HIDDEN", &atoms.netWmStateHidden},
        {"_NET_WM_DESKTOP", &atoms.netWmDesktop},
        {"_NET_CURRENT_DESKTOP", &atoms.netCurrentDesktop},
        {"_XROOTPMAP_ID", &atoms.rootPixmapId},
        {"_XSETROOT_ID", &atoms.setRootId},
        {"_NET_WM_WINDOW_OPACITY", &atoms.windowOpacity},
        {"_NET_FRAME_EXTENTS", &atoms.netFrameExtents},
        {"_GTK_FRAME_EXTENTS", &atoms.gtkFrameExtents},
        {"_MOTIF_WM_HINTS", &atoms.motifWmHints},
        {"_NET_SUPPORTING_WM_CHECK", &atoms.supportingWmCheck},
        {"_NET_WM_NAME", &atoms.netWmName},
        {"UTF8_STRING", &atoms.utf8String},
    };
    // All atoms are requested before the first reply is awaited, which costs about one round trip
    // instead of one per name. Cookie i belongs to names[i], so both must keep the same order.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& [name, atom] : names)
        cookies.push_back(xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name));
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        auto atom = xcbOwn(xcb_intern_atom_reply(c, cookies[i], nullptr));
        // An atom whose reply failed stays XCB_ATOM_NONE, for which cardinals() returns an empty
        // list.
        if (atom) *names[i].second = atom->atom;
    }
    // The first screen's, as everything read here.
    compositor_.follow(c, root(), 0);
}

X11GrabConnection::~X11GrabConnection() {
    // Images still out keep their mapping; the server lets go of the
    // segments with the connection.
    if (c) xcb_disconnect(c);
}

QString X11GrabConnection::describeError(const xcb_generic_error_t* e) {
    return QStringLiteral("X11 error %1 (request %2.%3)")
        .arg(int(e->error_code))
        .arg(int(e->major_code))
        .arg(int(e->minor_code));
}

void X11GrabConnection::queryExtensions() {
    auto randrCookie = xcb_randr_query_version(c, 1, 5);
    auto fixesCookie = xcb_xfixes_query_version(c, 5, 0);
    auto compCookie = xcb_composite_query_version(c, 0, 4);
    auto renderCookie = xcb_render_query_version(c, 0, 11);
    auto shmCookie = xcb_shm_query_version(c);

    auto randr = xcbOwn(xcb_randr_query_version_reply(c, randrCookie, nullptr));
    // 1.4 fails this test, while 1.5 and 1.6 pass.
    randrMonitors = randr && (randr->major_version > 1 || randr->minor_version >= 5);
    auto fixes = xcbOwn(xcb_xfixes_query_version_reply(c, fixesCookie, nullptr));
    xfixes = fixes && fixes->major_version >= 2;
    auto comp = xcbOwn(xcb_composite_query_version_reply(c, compCookie, nullptr));
    auto render = xcbOwn(xcb_render_query_version_reply(c, renderCookie, nullptr));
    auto shm = xcbOwn(xcb_shm_query_version_reply(c, shmCookie, nullptr));
    shmAvailable = bool(shm);
    shmSharedPixmaps = shm && shm->shared_pixmaps && shm->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;

    // Nothing is redirected yet: that waits for a window of ours.
    composite = comp && (comp->major_version > 0 || comp->minor_version >= 2) && render && xfixes &&
                loadPictureFormats();
}

// Whether a compositing manager runs: the owner of its selection, asked
// once and then followed through XFixes' notices of its changes, read
// from the connection whenever asked (no round trip per grab).
bool X11GrabConnection::compositorRunning() {
    if (compositor_.isFollowed()) readEvents();
    return compositor_.running();
}

// Takes every event the connection holds: the compositor selection's
// notices are kept, the rest (errors of requests whose failure only
// means "skip that window") dropped.
void X11GrabConnection::readEvents() {
    // Polling does not block and gives us ownership of each event. It is freed right after take(),
    // so no pointer to it may be kept.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        compositor_.take(e);
        std::free(e);
    }
}

bool X11GrabConnection::loadPictureFormats() {
    RenderFormats formats = queryRenderFormats(c);
    formatForVisual = std::move(formats.byVisual);
    argbFormat = formats.argb32;
    const auto it = formatForVisual.find(screen->root_visual);
    // Without a format for the root visual `composite` ends up false, although the visual map and
    // argbFormat are already filled.
    if (it == formatForVisual.end()) return false;
    rootFormat = it->second;
    return true;
}

bool X11GrabConnection::formatSupported(QString* error) const {
    const xcb_setup_t* setup = xcb_get_setup(c);
    bool bpp32 = false;
    // Depth and bits per pixel differ: a depth 24 screen may store pixels in 24 or 32 bits, and
    // only 32 is accepted. `error` is written only on refusal.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == screen->root_depth) bpp32 = it.data->bits_per_pixel == 32;
    if (screen->root_depth != 24 || !bpp32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        *error = QStringLiteral("The screen's pixel format (depth %1) is not supported.")
                     .arg(int(screen->root_depth));
        return false;
    }
    return true;
}

std::vector<std::uint32_t> X11GrabConnection::cardinals(xcb_window_t w, xcb_atom_t property,
                                                        xcb_atom_t type) {
    std::vector<std::uint32_t> out;
    if (property == XCB_ATOM_NONE) return out;
    // The length counts 32-bit units, so at most 64 values (256 bytes) are read and the rest is
    // cut off. Each call waits for the server.
    auto r = xcbOwn(xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 64), nullptr));
    if (!r || r->format != 32) return out;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is in bytes: 12 bytes give 3 values. A property of another type arrives
    // with no data and gives an empty list.
    out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    return out;
}

}  // namespace tolva
