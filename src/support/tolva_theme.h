#pragma once

#include <QColor>
#include <QString>

namespace tolva {

// `c` at the given opacity (0 to 1).
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// The application's fixed palette: eleven opaque sRGB accent colours. Each
// also has a "…NS" twin name with identical components, used by the drawing
// code ported from the panel views; on this platform both are the same QColor.
struct TolvaTheme {
    static QColor pins();
    static QColor capture();
    static QColor draw();
    static QColor video();
    static QColor sound();
    static QColor notes();
    static QColor calendar();
    static QColor translate();
    static QColor windows();
    static QColor app();
    static QColor danger();

    static QColor pinsNS() { return pins(); }
    static QColor captureNS() { return capture(); }
    static QColor drawNS() { return draw(); }
    static QColor videoNS() { return video(); }
    static QColor soundNS() { return sound(); }
    static QColor notesNS() { return notes(); }
    static QColor calendarNS() { return calendar(); }
    static QColor translateNS() { return translate(); }
    static QColor windowsNS() { return windows(); }
    static QColor appNS() { return app(); }
    static QColor dangerNS() { return danger(); }

    // The colour of a shortcut category, by its title compared case-insensitively
    // as a whole ("Pins & Capture" → pins, …); any other title gives app.
    static QColor color(const QString& categoryTitle);
};

}  // namespace tolva
