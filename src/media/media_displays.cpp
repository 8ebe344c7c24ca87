#include "media/media_displays.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/screen_space.h"

namespace tolva {

std::vector<FloatingMediaGeometry::Display> currentMediaDisplays() {
    const ScreenSpace space = ScreenSpace::current();
    std::vector<FloatingMediaGeometry::Display> displays;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        displays.push_back({space.toModel(primary->geometry()), space.toModel(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            displays.push_back(
                {space.toModel(screen->geometry()), space.toModel(screen->availableGeometry())});
    return displays;
}

}  // namespace tolva
