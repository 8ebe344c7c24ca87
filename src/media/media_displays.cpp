/*
 * Lists each screen's full area and work area, converted through one ScreenSpace taken at the
 * start so that all entries share the same coordinates.
 */
#include "media/media_displays.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/screen_space.h"
#include "platform/screen_work_area.h"

namespace tolva {

std::vector<FloatingMediaGeometry::Display> currentMediaDisplays() {
    const ScreenSpace space = ScreenSpace::current();
    std::vector<FloatingMediaGeometry::Display> displays;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        displays.push_back({space.toModel(primary->geometry()), space.toModel(screenWorkArea(primary))});
    // Skips the primary, already listed; with no primary, every screen is added here.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            displays.push_back(
                {space.toModel(screen->geometry()), space.toModel(screenWorkArea(screen))});
    return displays;
}

}  // namespace tolva
