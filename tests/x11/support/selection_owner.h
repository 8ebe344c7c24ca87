#pragma once

#include <cstdint>

#include <QByteArray>

namespace tolva::test {

// The window owning the X selection of that name on $DISPLAY, or 0.
std::uint32_t selectionOwner(const QByteArray& name);

}  // namespace tolva::test
