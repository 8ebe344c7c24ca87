// x11-layouts: side stacked-below
//
// The capture service as the program builds it (X11 grabber, Qt's screens):
// every display comes back pixel-exact in display order, in model space, and
// a window of ours that is on screen is not in the images.
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "capture/screen_capture_service.h"
#include "platform/display_id.h"
#include "platform/qt_display_list.h"
#include "platform/x11/x11_screen_grabber.h"
#include "x11/support/foreign_x_client.h"

namespace tolva {
namespace {

QRect screenRect(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s->geometry();
    return {};
}

int mismatches(const QImage& got, QRect area) {
    if (got.size() != area.size()) return -1;
    int bad = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if ((got.pixel(x, y) & 0xffffff) != (test::testPattern(area.x() + x, area.y() + y) & 0xffffff))
                ++bad;
    return bad;
}

TEST(ScreenCaptureServiceX11Test, CapturesEveryDisplayWithoutOurWindows) {
    test::ForeignXClient foreign;
    ASSERT_TRUE(foreign.ok());
    auto grabber = std::make_shared<X11ScreenGrabber>();
    QtDisplayList displays;
    ScreenCaptureService service(grabber, displays, [] { return false; });

    const QRect a = screenRect(QStringLiteral("A")), b = screenRect(QStringLiteral("B"));
    foreign.showPattern(a, test::testPattern);
    foreign.showPattern(b, test::testPattern);

    // A window of ours on B, found by the service itself.
    QWidget ours;
    ours.setWindowFlag(Qt::FramelessWindowHint);
    ours.setAutoFillBackground(true);
    QPalette pal = ours.palette();
    pal.setColor(QPalette::Window, Qt::magenta);
    ours.setPalette(pal);
    ours.setGeometry(QRect(b.topLeft() + QPoint(40, 40), QSize(300, 200)));
    ours.show();
    ASSERT_TRUE(test::waitFor([&] {
        const QImage px = foreign.screenPixels(QRect(ours.geometry().center(), QSize(1, 1)));
        return !px.isNull() && (px.pixel(0, 0) & 0xffffff) == 0xff00ff;
    }));

    std::optional<CaptureResult<std::vector<DisplaySnapshot>>> result;
    QObject receiver;
    service.captureDisplays(&receiver, [&](auto r) { result.emplace(std::move(r)); });
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(*result) << result->error().errorDescription().toStdString();

    const auto& snaps = result->value();
    ASSERT_EQ(snaps.size(), 2u);
    const ScreenSpace space = ScreenSpace::current();
    // Display order: left to right, then top to bottom.
    const bool aFirst = a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    const DisplaySnapshot& first = snaps[0];
    const DisplaySnapshot& second = snaps[1];
    const DisplaySnapshot& snapA = aFirst ? first : second;
    const DisplaySnapshot& snapB = aFirst ? second : first;
    EXPECT_EQ(snapA.display.id, displayIdForName(QStringLiteral("A")));
    EXPECT_EQ(snapB.display.id, displayIdForName(QStringLiteral("B")));
    EXPECT_EQ(snapA.display.frame, Rect(0, 0, 1600, 900));
    EXPECT_EQ(snapB.display.frame, space.toModel(b));
    EXPECT_EQ(mismatches(snapA.image, a), 0);
    EXPECT_EQ(mismatches(snapB.image, b), 0);

    // Ours is still there.
    const QImage now = foreign.screenPixels(QRect(ours.geometry().center(), QSize(1, 1)));
    EXPECT_EQ(now.pixel(0, 0) & 0xffffff, 0xff00ffu);
}

}  // namespace
}  // namespace tolva
