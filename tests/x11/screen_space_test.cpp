// x11-layouts: side side-right stacked stacked-below
//
// The model's screen space on a real X server with two RandR monitors: the
// primary monitor's bottom-left corner is the origin wherever it sits.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "harness/test_environment.h"
#include "platform/screen_space.h"

namespace tolva {
namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

TEST(ScreenSpaceX11Test, PrimaryMonitorIsTheOrigin) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    QScreen* a = screenNamed(QStringLiteral("A"));
    QScreen* b = screenNamed(QStringLiteral("B"));
    ASSERT_TRUE(a && b);

    const ScreenSpace space = ScreenSpace::current();
    EXPECT_EQ(space.primaryGeometry(), a->geometry());
    EXPECT_EQ(space.toModel(a->geometry()), Rect(0, 0, 1600, 900));

    // Where B lies in the model follows from the layout the harness set up.
    const QString layout = test::x11Layout();
    Rect expectedB;
    if (layout == QLatin1String("side")) expectedB = Rect(1600, -124, 1280, 1024);
    else if (layout == QLatin1String("side-right")) expectedB = Rect(-1280, -124, 1280, 1024);
    else if (layout == QLatin1String("stacked")) expectedB = Rect(0, -1024, 1280, 1024);
    else if (layout == QLatin1String("stacked-below")) expectedB = Rect(0, 900, 1280, 1024);
    else GTEST_SKIP() << "layout " << layout.toStdString();
    EXPECT_EQ(space.toModel(b->geometry()), expectedB);
    EXPECT_EQ(space.toQt(expectedB), QRectF(b->geometry()));
}

}  // namespace
}  // namespace tolva
