#include "platform/display_id.h"

#include <QByteArray>

namespace tolva {

std::uint32_t displayIdForName(const QString& name) {
    // FNV-1a over the UTF-8 bytes: fixed across runs and machines, unlike qHash.
    std::uint32_t h = 2166136261u;
    for (const char c : name.toUtf8()) {
        h ^= std::uint8_t(c);
        h *= 16777619u;
    }
    return h == 0 ? 1u : h;
}

}  // namespace tolva
