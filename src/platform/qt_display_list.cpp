/*
 * Describes the screens Qt knows and emits changed() when something about them may differ. Nothing
 * is cached: displays() and frames() work out their values at each call. Each takes one
 * ScreenSpace first, so that all rectangles in a result share the same origin.
 */
#include "platform/qt_display_list.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/display_id.h"
#include "platform/screen_space.h"
#include "platform/screen_work_area.h"

namespace tolva {

QtDisplayList::QtDisplayList(QObject* parent) : IDisplayList(parent) {
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    // The loop above reaches only the screens present now, so a later one is hooked up here before
    // listeners hear of it.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        emit changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &IDisplayList::changed);
    // The model's origin hangs on the primary screen, so a new primary shifts the frames even if
    // no screen moved.
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &IDisplayList::changed);
}

void QtDisplayList::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &IDisplayList::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &IDisplayList::changed);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &IDisplayList::changed);
}

std::vector<DisplayGeometry> QtDisplayList::displays() const {
    const ScreenSpace space = ScreenSpace::current();
    std::vector<DisplayGeometry> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        DisplayGeometry d;
        d.id = displayIdForName(s->name());
        d.frame = space.toModel(s->geometry());
        d.visibleFrame = space.toModel(screenWorkArea(s));
        d.scale = s->devicePixelRatio();
        out.push_back(d);
    }
    return out;
}

std::vector<Rect> QtDisplayList::frames() const {
    const ScreenSpace space = ScreenSpace::current();
    std::vector<Rect> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(space.toModel(s->geometry()));
    return out;
}

}  // namespace tolva
