// x11-layouts: single
//
// A pin (content view in a floating panel) with its toolbar on a real X
// server, photographed from the screen at 1x and, in a second run of this
// program, at a scale factor of 2. The pictures are kept under the build
// folder (artefacts/pin-toolbar-*.png) for a person to look at.
#include <memory>

#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include "common/floating_snip_panel.h"
#include "common/pin_closure_button.h"
#include "pins/pin_canvas_view.h"
#include "pins/pin_content_view.h"
#include "pins/pin_toolbar_view.h"
#include "platform/fake/fake_scheduler.h"
#include "support/tolva_theme.h"
#include "x11/support/screenshot_artefacts.h"

namespace tolva {
namespace {

constexpr QRgb kSky = 0xff5b8fd6;

// A picture with some structure, so that the toolbar's translucency shows.
QImage sampleImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kSky);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    p.setPen(Qt::NoPen);
    p.drawEllipse(
        QRectF(size.width() * 0.65, size.height() * 0.45, size.width() * 0.25, size.width() * 0.25));
    p.setBrush(QColor(0x2e, 0x4a, 0x2c));
    p.drawRect(QRectF(0, size.height() * 0.8, size.width(), size.height() * 0.2));
    p.setPen(QColor(20, 20, 20));
    for (int x = 0; x < size.width(); x += 40) p.drawLine(QPointF(x, 0), QPointF(x + 20, 30));
    return image;
}

using test::artefactDir;

struct PinShot {
    std::unique_ptr<FloatingSnipPanel> panel;
    PinContentView* view = nullptr;
};

PinShot showPin(FakeScheduler& scheduler, const Rect& frame, bool annotating) {
    PinShot shot;
    shot.panel = std::make_unique<FloatingSnipPanel>(frame);
    const QSize size(int(frame.width()), int(frame.height()));
    shot.view = new PinContentView(sampleImage(size * 2), Size{frame.width(), frame.height()}, scheduler);
    shot.panel->setContentView(shot.view);
    PinToolbarView* toolbar = shot.view->toolbar();
    toolbar->setZoom(100, true);
    toolbar->setHistory(true, false);
    toolbar->setHasUnsaved(true);
    if (annotating) {
        toolbar->setAnnotating(true);
        toolbar->setCurrentTool(PinTool::pen);
        toolbar->setCurrentColor(AnnotationColor::Blue);
    }
    shot.view->layoutSubviews();
    shot.view->showStatus(QStringLiteral("Copied image"), 30);
    shot.panel->show();
    return shot;
}

// The screen's pixels under the widget, as the X server shows them.
QImage grabFromScreen(const QWidget* widget) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int countNear(const QImage& image, QRect area, QColor colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), colour, tolerance)) ++n;
    return n;
}

QRect deviceRect(QRect logical, qreal ratio) {
    return QRect(QPoint(int(logical.x() * ratio), int(logical.y() * ratio)), logical.size() * ratio);
}

// Shows a wide plain pin and a narrow annotating one, checks what the screen
// shows and keeps both pictures.
TEST(PinContentViewScreenshotTest, PinWithItsToolbarOnScreen) {
    const QString suffix = qEnvironmentVariable("TOLVA_PIN_SHOT_SUFFIX", QStringLiteral("1x"));
    FakeScheduler scheduler;
    PinShot wide = showPin(scheduler, Rect(20, 200, 520, 300), false);
    PinShot narrow = showPin(scheduler, Rect(600, 200, 240, 300), true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wide.panel.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(narrow.panel.get()));
    // Let the status pill's fade-in finish.
    QTest::qWait(400);

    for (PinShot* shot : {&wide, &narrow}) {
        const QImage image = grabFromScreen(shot->panel.get());
        const QString name = shot == &wide ? QStringLiteral("wide") : QStringLiteral("narrow");
        ASSERT_TRUE(image.save(artefactDir() + QStringLiteral("/pin-toolbar-%1-%2.png").arg(name, suffix)));

        const qreal ratio = qreal(image.width()) / shot->panel->width();
        const PinToolbarView* toolbar = shot->view->toolbar();
        // The image shows where nothing covers it.
        EXPECT_TRUE(near(image.pixelColor(deviceRect({20, 120, 1, 1}, ratio).topLeft()), QColor(kSky), 8));
        // The close button is drawn in the danger colour.
        const QWidget* close = toolbar->button(PinToolbarView::ItemID::close);
        ASSERT_TRUE(close->isVisible());
        const QRect closeArea =
            deviceRect(QRect(close->mapTo(shot->view, QPoint(0, 0)), close->size()), ratio);
        EXPECT_GT(countNear(image, closeArea, TolvaTheme::dangerNS(), 60), int(4 * ratio * ratio));
        // The toolbar's material is light over the blue sky.
        const QRect strip =
            deviceRect(QRect(toolbar->geometry().topLeft() + QPoint(3, 14), QSize(1, 1)), ratio);
        EXPECT_GT(image.pixelColor(strip.topLeft()).lightness(), 200);
    }
}

// The same pins with every size doubled: this program again, in a process of
// its own started at scale factor 2.
TEST(PinContentViewScreenshotTest, PinWithItsToolbarAtTwiceTheScale) {
    if (qEnvironmentVariableIsSet("TOLVA_PIN_SHOT_SUFFIX")) GTEST_SKIP() << "this is the scaled run";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOLVA_TEST_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("TOLVA_PIN_SHOT_SUFFIX"), QStringLiteral("2x"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=PinContentViewScreenshotTest.PinWithItsToolbarOnScreen")});
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    const QImage scaled(artefactDir() + QStringLiteral("/pin-toolbar-wide-2x.png"));
    EXPECT_EQ(scaled.size(), QSize(1040, 600));
}

}  // namespace
}  // namespace tolva
