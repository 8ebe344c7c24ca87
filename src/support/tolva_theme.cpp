/*
 * Holds the palette as function-local statics: each colour is built on its first call and returned
 * by value afterwards, so callers may change their copy, as withAlpha() does, without touching the
 * palette. Building on demand also lets other static objects ask for a colour during start-up. The
 * lookup by title goes through the same functions, so a changed accent reaches it too.
 */
#include "support/tolva_theme.h"

namespace tolva {
namespace {

QColor srgb(float r, float g, float b) { return QColor::fromRgbF(r, g, b, 1.0f); }

}  // namespace

QColor TolvaTheme::pins() {
    static const QColor c = srgb(0.95f, 0.36f, 0.44f);
    return c;
}
QColor TolvaTheme::capture() {
    static const QColor c = srgb(1.0f, 0.56f, 0.16f);
    return c;
}
QColor TolvaTheme::draw() {
    static const QColor c = srgb(0.93f, 0.35f, 0.64f);
    return c;
}
QColor TolvaTheme::video() {
    static const QColor c = srgb(0.55f, 0.40f, 0.96f);
    return c;
}
QColor TolvaTheme::sound() {
    static const QColor c = srgb(0.18f, 0.64f, 0.94f);
    return c;
}
QColor TolvaTheme::notes() {
    static const QColor c = srgb(0.96f, 0.70f, 0.16f);
    return c;
}
QColor TolvaTheme::calendar() {
    static const QColor c = srgb(0.22f, 0.74f, 0.48f);
    return c;
}
QColor TolvaTheme::translate() {
    static const QColor c = srgb(0.15f, 0.70f, 0.76f);
    return c;
}
QColor TolvaTheme::windows() {
    static const QColor c = srgb(0.38f, 0.53f, 0.95f);
    return c;
}
QColor TolvaTheme::app() {
    static const QColor c = srgb(0.62f, 0.42f, 0.96f);
    return c;
}
QColor TolvaTheme::danger() {
    static const QColor c = srgb(0.95f, 0.32f, 0.36f);
    return c;
}

QColor TolvaTheme::color(const QString& categoryTitle) {
    // The literals below must stay in lower case to match. A joint title takes one accent: "Notes
    // & Calendar" gives notes, not calendar.
    const QString t = categoryTitle.toLower();
    if (t == QLatin1String("pins & capture")) return pins();
    if (t == QLatin1String("video")) return video();
    if (t == QLatin1String("screen drawing")) return draw();
    if (t == QLatin1String("notes & calendar")) return notes();
    if (t == QLatin1String("window management")) return windows();
    return app();
}

}  // namespace tolva
