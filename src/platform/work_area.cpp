#include "platform/work_area.h"

#include <algorithm>

namespace tolva {

Strut Strut::fromProperty(const std::vector<int>& v, QSize screen) {
    Strut s;
    if (v.size() < 4) return s;
    s.left = v[0], s.right = v[1], s.top = v[2], s.bottom = v[3];
    if (v.size() >= 12) {
        s.leftStartY = v[4], s.leftEndY = v[5], s.rightStartY = v[6], s.rightEndY = v[7];
        s.topStartX = v[8], s.topEndX = v[9], s.bottomStartX = v[10], s.bottomEndX = v[11];
    } else {
        s.leftEndY = s.rightEndY = screen.height() - 1;
        s.topEndX = s.bottomEndX = screen.width() - 1;
    }
    return s;
}

QRect WorkArea::of(const QRect& monitor, const std::vector<QRect>& monitors, QSize screen,
                   const std::vector<Strut>& struts, const std::vector<QRect>& bars) {
    int left = monitor.left(), right = monitor.right(), top = monitor.top(), bottom = monitor.bottom();
    // A strip that only grazes a monitor (i3bar gives the end of its
    // stretch one past the last pixel) does not lie on it.
    const auto liesOn = [](const QRect& reserved, const QRect& m) {
        const QRect common = reserved.intersected(m);
        return common.width() > 1 && common.height() > 1;
    };
    const auto onNoMonitor = [&](const QRect& reserved) {
        for (const QRect& m : monitors)
            if (liesOn(reserved, m)) return false;
        return !liesOn(reserved, monitor);
    };
    // `fromEdge`: the same strip counted from this monitor's edge instead.
    const auto overlaps = [&](QRect& reserved, const QRect& fromEdge) {
        if (!reserved.isValid()) return false;
        if (onNoMonitor(reserved)) reserved = fromEdge;
        return reserved.intersects(monitor);
    };
    for (const Strut& s : struts) {
        // Each reserved strip in screen coordinates (end values inclusive).
        if (s.left > 0) {
            QRect r(QPoint(0, s.leftStartY), QPoint(s.left - 1, s.leftEndY));
            if (overlaps(r, QRect(QPoint(monitor.left(), s.leftStartY), QPoint(monitor.left() + s.left - 1, s.leftEndY))))
                left = std::max(left, r.right() + 1);
        }
        if (s.right > 0) {
            QRect r(QPoint(screen.width() - s.right, s.rightStartY), QPoint(screen.width() - 1, s.rightEndY));
            if (overlaps(r, QRect(QPoint(monitor.right() + 1 - s.right, s.rightStartY),
                                  QPoint(monitor.right(), s.rightEndY))))
                right = std::min(right, r.left() - 1);
        }
        if (s.top > 0) {
            QRect r(QPoint(s.topStartX, 0), QPoint(s.topEndX, s.top - 1));
            if (overlaps(r, QRect(QPoint(s.topStartX, monitor.top()), QPoint(s.topEndX, monitor.top() + s.top - 1))))
                top = std::max(top, r.bottom() + 1);
        }
        if (s.bottom > 0) {
            QRect r(QPoint(s.bottomStartX, screen.height() - s.bottom), QPoint(s.bottomEndX, screen.height() - 1));
            if (overlaps(r, QRect(QPoint(s.bottomStartX, monitor.bottom() + 1 - s.bottom),
                                  QPoint(s.bottomEndX, monitor.bottom()))))
                bottom = std::min(bottom, r.top() - 1);
        }
    }
    for (const QRect& bar : bars) {
        const QRect on = bar.intersected(monitor);
        if (on.isEmpty()) continue;
        // Thin along a whole edge: a bar, not a window that happens to touch it.
        const bool horizontal = on.width() * 2 >= monitor.width() && on.height() * 4 < monitor.height();
        const bool vertical = on.height() * 2 >= monitor.height() && on.width() * 4 < monitor.width();
        if (horizontal && on.bottom() == monitor.bottom()) bottom = std::min(bottom, on.top() - 1);
        else if (horizontal && on.top() == monitor.top()) top = std::max(top, on.bottom() + 1);
        else if (vertical && on.left() == monitor.left()) left = std::max(left, on.right() + 1);
        else if (vertical && on.right() == monitor.right()) right = std::min(right, on.left() - 1);
    }
    // A dock that would leave nothing is ignored rather than leaving an
    // empty monitor.
    if (right < left || bottom < top) return monitor;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace tolva
