#pragma once

#include <cstdint>

#include <QString>

namespace tolva {

// The id of a display: a stable, non-zero 32-bit hash of its monitor name
// (the RandR monitor or output name, which Qt reports as the screen's name), so
// that ids stored in settings still match after a restart.
std::uint32_t displayIdForName(const QString& name);

}  // namespace tolva
