#pragma once

#include <cstdint>
#include <map>

#include <QString>

namespace tolva::KeyCodeNames {

// The display names of the Mac virtual key codes that have one (79 entries).
const std::map<std::uint32_t, QString>& names();

// The entry of names(), or "Key " and the code in decimal for a code without one.
QString name(std::uint32_t keyCode);

}  // namespace tolva::KeyCodeNames
