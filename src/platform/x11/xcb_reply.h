#pragma once

#include <cstdlib>
#include <memory>

namespace tolva {

// An xcb reply (or error) owned until it goes out of scope; xcb allocates
// them with malloc.
template <typename T>
using XcbOwned = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbOwned<T> xcbOwn(T* reply) {
    return XcbOwned<T>(reply, &std::free);
}

}  // namespace tolva
