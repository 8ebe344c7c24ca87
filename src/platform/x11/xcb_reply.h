#pragma once

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace tolva {

// An xcb reply (or error) owned until it goes out of scope; xcb allocates
// them with malloc.
template <typename T>
using XcbOwned = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbOwned<T> xcbOwn(T* reply) {
    return XcbOwned<T>(reply, &std::free);
}

// Waits for the answer to a checked request that may fail (its window gone
// meanwhile) and drops the failure, which Qt would otherwise warn of.
inline void dropRequestError(xcb_connection_t* c, xcb_void_cookie_t cookie) { xcbOwn(xcb_request_check(c, cookie)); }

}  // namespace tolva
