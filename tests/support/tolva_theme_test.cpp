/*
 * Pins down the theme's palette: each named colour is compared with fixed components and with its
 * twin from the NS getter, and color() is checked for turning a category title into one of those
 * colours. The title table takes its expected values from the same getters, so a changed component
 * fails in the first test alone.
 */
#include <gtest/gtest.h>

#include "support/tolva_theme.h"

namespace tolva {
namespace {

// The tolerance lets through the rounding of QColor's 16-bit channels but not a colour made from
// 8-bit ones: 0.95 would become 242/255, about 0.949, which is off by 0.001. Alpha has to be
// exactly opaque.
void expectComponents(const QColor& c, double r, double g, double b) {
    EXPECT_EQ(c.spec(), QColor::Rgb);
    EXPECT_NEAR(c.redF(), r, 1e-4);
    EXPECT_NEAR(c.greenF(), g, 1e-4);
    EXPECT_NEAR(c.blueF(), b, 1e-4);
    EXPECT_EQ(c.alphaF(), 1.0);
}

TEST(TolvaThemeTest, ElevenColoursAndTheirTwins) {
    const struct {
        const char* name;
        QColor plain, twin;
        double r, g, b;
    } cases[] = {
        {"pins", TolvaTheme::pins(), TolvaTheme::pinsNS(), 0.95, 0.36, 0.44},
        {"capture", TolvaTheme::capture(), TolvaTheme::captureNS(), 1.0, 0.56, 0.16},
        {"draw", TolvaTheme::draw(), TolvaTheme::drawNS(), 0.93, 0.35, 0.64},
        {"video", TolvaTheme::video(), TolvaTheme::videoNS(), 0.55, 0.40, 0.96},
        {"sound", TolvaTheme::sound(), TolvaTheme::soundNS(), 0.18, 0.64, 0.94},
        {"notes", TolvaTheme::notes(), TolvaTheme::notesNS(), 0.96, 0.70, 0.16},
        {"calendar", TolvaTheme::calendar(), TolvaTheme::calendarNS(), 0.22, 0.74, 0.48},
        {"translate", TolvaTheme::translate(), TolvaTheme::translateNS(), 0.15, 0.70, 0.76},
        {"windows", TolvaTheme::windows(), TolvaTheme::windowsNS(), 0.38, 0.53, 0.95},
        {"app", TolvaTheme::app(), TolvaTheme::appNS(), 0.62, 0.42, 0.96},
        {"danger", TolvaTheme::danger(), TolvaTheme::dangerNS(), 0.95, 0.32, 0.36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectComponents(c.plain, c.r, c.g, c.b);
        EXPECT_EQ(c.plain, c.twin);
    }
}

// Case is ignored, but the whole title has to match: a doubled or leading space, or "and" in place
// of the ampersand, falls back to the app colour. Names of colours such as "capture" are not
// titles and fall back too.
TEST(TolvaThemeTest, CategoryColourByTitle) {
    const struct {
        const char* title;
        QColor expected;
    } cases[] = {
        {"Pins & Capture", TolvaTheme::pins()},
        {"pINS & cAPTURE", TolvaTheme::pins()},
        {"PINS & CAPTURE", TolvaTheme::pins()},
        {"Video", TolvaTheme::video()},
        {"Screen Drawing", TolvaTheme::draw()},
        {"Notes & Calendar", TolvaTheme::notes()},
        {"Window Management", TolvaTheme::windows()},
        {"App", TolvaTheme::app()},
        {"Pins and Capture", TolvaTheme::app()},
        {"Pins  & Capture", TolvaTheme::app()},
        {" Video", TolvaTheme::app()},
        {"", TolvaTheme::app()},
        {"capture", TolvaTheme::app()},
        {"danger", TolvaTheme::app()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(TolvaTheme::color(QString::fromUtf8(c.title)), c.expected);
    }
}

}  // namespace
}  // namespace tolva
