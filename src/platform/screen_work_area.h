#pragma once

#include <QRect>

class QScreen;

namespace tolva {

// The part of a screen that windows may use, in Qt's desktop units: on X11
// the monitor less the strips the docks and panels on it reserve
// (WorkArea over their struts); Qt's own available geometry is the whole
// monitor as soon as there are several. The one place every feature takes a
// screen's work area from. Off X11, Qt's available geometry.
QRect screenWorkArea(const QScreen* screen);

}  // namespace tolva
