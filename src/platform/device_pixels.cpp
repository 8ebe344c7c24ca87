/*
 * Converts rectangles from device pixels to Qt's desktop units with a list of screen pairs copied
 * from Qt at one moment, so a new list is needed after the screens change.
 */
#include "platform/device_pixels.h"

#include <qpa/qplatformscreen.h>
#include <QGuiApplication>
#include <QScreen>

namespace tolva {

DevicePixels DevicePixels::current() {
    std::vector<Screen> screens;
    if (!qGuiApp) return DevicePixels();
    for (QScreen* s : QGuiApplication::screens()) {
        // The platform handle gives the geometry before Qt's scaling; a screen without one is left
        // out.
        if (const QPlatformScreen* native = s->handle())
            screens.push_back({native->geometry(), s->geometry()});
    }
    return DevicePixels(std::move(screens));
}

QRectF DevicePixels::toDesktop(const QRect& native) const {
    if (screens_.empty()) return QRectF(native);
    const Screen* chosen = nullptr;
    for (const Screen& s : screens_) {
        if (s.native.contains(native.center())) {
            chosen = &s;
            break;
        }
    }
    // Starting below zero lets the first screen win even when nothing overlaps, so a screen is
    // always chosen here.
    if (!chosen) {
        qint64 best = -1;
        for (const Screen& s : screens_) {
            const QRect common = s.native.intersected(native);
            const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
            if (area > best) {
                best = area;
                chosen = &s;
            }
        }
    }
    const Screen& s = *chosen;
    if (s.native.width() <= 0 || s.native.height() <= 0) return QRectF(native);
    const double fx = double(s.desktop.width()) / s.native.width();
    const double fy = double(s.desktop.height()) / s.native.height();
    // Offsets scale from the screen's own corner: if a screen 3840 wide at x 3840 becomes 1920
    // wide there, native x 3940 maps to 3840 + 100 * 0.5 = 3890.
    return QRectF(s.desktop.x() + (native.x() - s.native.x()) * fx,
                  s.desktop.y() + (native.y() - s.native.y()) * fy, native.width() * fx,
                  native.height() * fy);
}

}  // namespace tolva
