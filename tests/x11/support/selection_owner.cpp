/*
 * Looks up a selection's owner over a short X connection of its own; the atom is interned only if
 * it exists, so a name the server does not know gives 0 and creates nothing.
 */
#include "x11/support/selection_owner.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace tolva::test {

std::uint32_t selectionOwner(const QByteArray& name) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.constData()), nullptr);
    std::uint32_t owner = 0;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        owner = reply ? reply->owner : 0;
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return owner;
}

}  // namespace tolva::test
