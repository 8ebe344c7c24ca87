#pragma once

#include <vector>

#include <QRect>
#include <QSize>

namespace tolva {

// The space a dock or panel reserves along the edges of the X screen (its
// _NET_WM_STRUT_PARTIAL, in device pixels): on each edge a depth from the
// screen's border and the stretch of that edge it covers.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // From the twelve values of _NET_WM_STRUT_PARTIAL, or the four of the
    // older _NET_WM_STRUT (which cover whole edges).
    static Strut fromProperty(const std::vector<int>& values, QSize screen);
};

// Each monitor's work area the way window managers work it out: the monitor
// less every reserved strip that overlaps it. Unlike the one _NET_WORKAREA
// for the whole screen, a dock on one monitor leaves the others whole, and a
// taller monitor keeps the height it has below a shorter neighbour's dock.
// A strip that lies on no monitor at all (i3bar counts its strut from the
// edge of its own monitor, not of the screen) is taken from the edge of
// each monitor its stretch covers. `monitors`: all of them.
// `bars`: docks that reserve no strut (a window manager's own tool bar); one
// lying along an edge of the monitor, over at least half of it, takes its
// thickness off that edge.
class WorkArea {
public:
    WorkArea() = delete;

    static QRect of(const QRect& monitor, const std::vector<QRect>& monitors, QSize screen,
                    const std::vector<Strut>& struts, const std::vector<QRect>& bars = {});
};

}  // namespace tolva
