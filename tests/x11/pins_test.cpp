// x11-layouts: side
// x11-wms: openbox openbox-picom mutter xfwm4 kwin
//
// Pins on a real X server with a window manager: a presented image shows on
// the screen pixel for pixel, Ctrl+S typed into the pin saves exactly the
// image with its ink drawn in, and Ctrl+C puts a PNG on the CLIPBOARD that
// another client (xclip) reads back.
#include <cstdlib>
#include <memory>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <xcb/xcb.h>

#include "common/floating_snip_panel.h"
#include "core/annotation_flattener.h"
#include "harness/test_environment.h"
#include "pins/annotated_pin_recovery.h"
#include "pins/float_controller.h"
#include "pins/floating_pin.h"
#include "pins/pin_canvas_view.h"
#include "platform/screen_space.h"
#include "platform/x11/x11_connection.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/x11_pin_services.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted()) return false;
    // Our own windows keep answering (the clipboard too) while it runs.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) return false;
    if (output) *output = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using test::xdotool;

// Whether keys typed now reach `window`. Qt calls a window active from its
// FocusIn and lets a FocusOut settle a while before it says otherwise, so a
// window manager that hands the keyboard on late (xfwm4 under load, just
// after a pin went) leaves Qt naming a window the X server sends no keys to.
// The X server's focus and the window manager's active window tell.
bool hasKeyboard(const QWidget* window) {
    const auto id = std::uint32_t(window->winId());
    return window->isActiveWindow() && test::inputFocusWindow() == id && test::activeWindow() == id;
}

QImage patternImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, test::testPattern(x, y));
    return image;
}

// Largest difference of one colour channel over the two images.
int maxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    const QImage ca = a.convertToFormat(QImage::Format_RGB32);
    const QImage cb = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int y = 0; y < ca.height(); ++y)
        for (int x = 0; x < ca.width(); ++x) {
            const QRgb p = ca.pixel(x, y), q = cb.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

class PinsX11Test : public testing::Test, protected test::X11PinServices {
protected:
    PinsX11Test() : X11PinServices(QStringLiteral("pins-test.ini")) {}

    void SetUp() override {
        ASSERT_TRUE(client.ok());
        controller = std::make_unique<FloatController>(services());
    }

    // A pin of `image`, captured at `selection` on the primary display.
    FloatingPin* present(const QImage& image, const Rect& selection) {
        const DisplayGeometry display = displays.displays().at(0);
        controller->present(image, selection, display, nullptr);
        auto* pin = dynamic_cast<FloatingPin*>(controller->floatingPins().back());
        if (pin && !QTest::qWaitForWindowExposed(pin->panel())) return nullptr;
        return pin;
    }

    // A pen stroke across the pin, drawn with the real pointer.
    bool drawStroke(FloatingPin* pin) {
        pin->setAnnotationMode(true, true);
        const QPoint a = pin->canvas()->mapToGlobal(QPoint(60, 110));
        const QPoint b = pin->canvas()->mapToGlobal(QPoint(200, 150));
        const QStringList moves = {"mousemove", QString::number(a.x()), QString::number(a.y()), "mousedown", "1",
                                   "mousemove", QString::number((a.x() + b.x()) / 2), QString::number(a.y() + 10),
                                   "mousemove", QString::number(b.x()), QString::number(b.y()), "mouseup", "1"};
        if (!xdotool(moves)) return false;
        return QTest::qWaitFor([&] { return pin->currentDocument().strokes.size() == 1; }, 5000);
    }

    bool focusPin(FloatingPin* pin) {
        pin->bringForward();
        return QTest::qWaitFor([&] { return hasKeyboard(pin->panel()); }, 5000);
    }

    test::ForeignXClient client;
    std::unique_ptr<FloatController> controller;
};

TEST_F(PinsX11Test, PresentedImageShowsPixelForPixel) {
    const QImage image = patternImage({320, 240});
    FloatingPin* pin = present(image, {200, 300, 320, 240});
    ASSERT_TRUE(pin);
    ASSERT_EQ(controller->pins().size(), 1u);
    EXPECT_EQ(pin->panel()->size(), QSize(320, 240));

    // The middle of the pin, clear of its rounded corners and its controls.
    const QRect inside(20, 70, 280, 150);
    QImage shown;
    // The window manager reparents the window first: its place settles once
    // the window is mapped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            client.sync();
            shown = client.screenPixels(inside.translated(pin->panel()->geometry().topLeft()));
            return maxChannelDifference(shown, image.copy(inside)) <= 2;
        },
        5000))
        << "largest channel difference " << maxChannelDifference(shown, image.copy(inside));
}

// A window of another depth than the root's is redirected by the X server
// into a pixmap of its own; a pin takes a 32-bit window only where a
// compositing manager blends it.
TEST_F(PinsX11Test, APinTakesA32BitWindowOnlyUnderACompositor) {
    FloatingPin* pin = present(patternImage({320, 240}), {200, 300, 320, 240});
    ASSERT_TRUE(pin);
    xcb_connection_t* c = programX11Connection();
    ASSERT_TRUE(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, nativeWindowOf(pin->panel()->windowHandle())), nullptr),
        &std::free);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->depth, windowSystem.compositorRunning() ? 32 : screen->root_depth);
}

// A compositing manager starting and stopping while a pin is up: the pin
// takes a window of the other depth in its place each time and keeps showing
// its image, cut to its corners again once nothing composites.
TEST_F(PinsX11Test, APinFollowsACompositorThatComesAndGoes) {
    if (windowSystem.compositorRunning()) GTEST_SKIP() << "a compositing manager runs from the start";
    const QImage image = patternImage({320, 240});
    FloatingPin* pin = present(image, {200, 300, 320, 240});
    ASSERT_TRUE(pin);
    xcb_connection_t* c = programX11Connection();
    const auto depth = [&] {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, nativeWindowOf(pin->panel()->windowHandle())),
                                   nullptr),
            &std::free);
        return geometry ? int(geometry->depth) : -1;
    };
    const auto shownAt = [&](int expectedDepth) {
        const QRect inside(20, 70, 280, 150);
        return QTest::qWaitFor(
            [&] {
                if (depth() != expectedDepth || !pin->panel()->windowHandle()->isExposed()) return false;
                client.sync();
                const QRect onScreen = inside.translated(pin->panel()->geometry().topLeft());
                const QImage shown = client.screenPixels(onScreen);
                return maxChannelDifference(shown, image.copy(inside)) <= 2;
            },
            5000);
    };
    ASSERT_TRUE(shownAt(24));
    QProcess picom;
    // As the harness runs it: no configuration of the machine read.
    picom.start(QStringLiteral("picom"), {QStringLiteral("--backend"), QStringLiteral("xrender"),
                                          QStringLiteral("--config"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowSystem.compositorRunning(); }, 10000));
    EXPECT_TRUE(shownAt(32));
    picom.terminate();
    picom.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windowSystem.compositorRunning(); }, 10000));
    EXPECT_TRUE(shownAt(24));
    EXPECT_FALSE(pin->panel()->mask().isEmpty());
}

TEST_F(PinsX11Test, CtrlSSavesTheImageWithItsInk) {
    FloatingPin* pin = present(patternImage({320, 240}), {200, 300, 320, 240});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(drawStroke(pin));
    ASSERT_TRUE(focusPin(pin));
    ASSERT_TRUE(xdotool({"key", "ctrl+s"}));

    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = pin->panel()->findChild<QFileDialog*>();
            return dialog && dialog->isVisible();
        },
        5000));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    const QString path = QDir(test::sandboxRoot()).filePath("pinned.png");
    // The user types a full path over the proposed name and presses Return.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }, 5000));
    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", path}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pin->hasUnsavedAnnotations(); }, 5000));

    const QImage written(path);
    const std::optional<QImage> expected = AnnotationFlattener::flattenedImage(pin->image(), pin->currentDocument());
    ASSERT_TRUE(expected);
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(written.convertToFormat(QImage::Format_ARGB32), pin->image().convertToFormat(QImage::Format_ARGB32))
        << "the ink is in the file";
}

TEST_F(PinsX11Test, CtrlCPutsAPngOnTheClipboardForOtherPrograms) {
    FloatingPin* pin = present(patternImage({300, 200}), {200, 300, 300, 200});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(drawStroke(pin));
    ASSERT_TRUE(focusPin(pin));
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pin->hasUnsavedAnnotations(); }, 5000));

    QByteArray png;
    ASSERT_TRUE(run(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"}, &png));
    QImage copied;
    ASSERT_TRUE(copied.loadFromData(png, "PNG"));
    const std::optional<QImage> expected = AnnotationFlattener::flattenedImage(pin->image(), pin->currentDocument());
    ASSERT_TRUE(expected);
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
}

TEST_F(PinsX11Test, EscapeClosesAPinWithoutInkAndAsksForOneWithInk) {
    FloatingPin* plain = present(patternImage({200, 150}), {100, 100, 200, 150});
    ASSERT_TRUE(plain && focusPin(plain));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->pins().empty(); }, 5000));

    FloatingPin* inked = present(patternImage({200, 150}), {100, 100, 200, 150});
    ASSERT_TRUE(inked && drawStroke(inked));
    ASSERT_TRUE(focusPin(inked));
    // The first Escape leaves annotation mode, the second asks.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inked->isAnnotating(); }, 5000));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    // The user answers the box once it has the keyboard: a window manager
    // may map and focus it a while after Qt shows it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* box = inked->panel()->findChild<QMessageBox*>();
            return sheets.hasSheet(inked->panel()) && box && hasKeyboard(box);
        },
        5000));
    // Return answers "Cancel".
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheets.hasSheet(inked->panel()); }, 5000));
    EXPECT_EQ(controller->pins().size(), 1u);
    EXPECT_FALSE(inked->isClosed());
}

// The window manager's close (what Alt+F4 and `wmctrl -c` ask for) goes
// through the pin's own close: a pin without ink goes from the registry at
// once, one with ink asks first and stays when the user cancels.
TEST_F(PinsX11Test, TheWindowManagersCloseGoesThroughThePinsOwnClose) {
    const auto closeByWindowManager = [](FloatingPin* pin) {
        // By its id: found by title, wmctrl reads every listed window's name
        // and dies on one that just went (the pin closed a moment before).
        return QProcess::execute(QStringLiteral("wmctrl"),
                                 {"-i", "-c", QString::number(pin->panel()->winId())}) == 0;
    };
    QPointer<FloatingPin> plain = present(patternImage({200, 150}), {100, 100, 200, 150});
    FloatingPin* inked = present(patternImage({200, 150}), {400, 100, 200, 150});
    ASSERT_TRUE(plain && inked && drawStroke(inked));
    ASSERT_EQ(controller->pins().size(), 2u);

    ASSERT_TRUE(closeByWindowManager(plain));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->pins().size() == 1u; }, 5000))
        << "the pin the window manager closed still counts";
    EXPECT_TRUE(!plain || plain->isClosed());
    EXPECT_EQ(controller->focusedPin(), static_cast<IPinState*>(inked))
        << "the pin left is the one to close next";

    // The question, answered "Cancel" with Return: the pin stays, on the
    // screen and in the count.
    const auto asked = [&] {
        const auto* box = inked->panel()->findChild<QMessageBox*>();
        return sheets.hasSheet(inked->panel()) && box && hasKeyboard(box);
    };
    ASSERT_TRUE(closeByWindowManager(inked));
    ASSERT_TRUE(QTest::qWaitFor(asked, 5000)) << "no question before discarding the ink";
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheets.hasSheet(inked->panel()); }, 5000));
    EXPECT_EQ(controller->pins().size(), 1u);
    EXPECT_FALSE(inked->isClosed());
    EXPECT_TRUE(inked->panel()->isVisible());

    // Asked again and answered "Discard" with a click: the pin goes.
    ASSERT_TRUE(closeByWindowManager(inked));
    ASSERT_TRUE(QTest::qWaitFor(asked, 5000));
    QAbstractButton* discard = nullptr;
    for (QAbstractButton* b : inked->panel()->findChild<QMessageBox*>()->buttons())
        if (b->text() == QStringLiteral("Discard")) discard = b;
    ASSERT_NE(discard, nullptr);
    const QPoint at = discard->mapToGlobal(discard->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
                xdotool({"click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->pins().empty(); }, 5000));
    EXPECT_EQ(controller->focusedPin(), nullptr);
}

// A pin whose window another program destroys (`xdotool windowclose`, as a
// tool that kills windows or a crashing compositor does) goes as closed: it
// no longer counts, is not compared, leaves its place to the next pin and the
// focus to the pin left. Its unsaved ink, which nobody chose to discard, goes
// to the recovery folder where closing would have asked about it.
TEST_F(PinsX11Test, APinWhoseWindowAnotherProgramDestroyedGoesAsClosed) {
    const struct {
        const char* name;
        bool inked;
        bool confirmBeforeDiscarding;
        int recovered;
    } cases[] = {
        {"without ink", false, true, 0},
        {"with ink", true, true, 1},
        {"with ink, never asked about", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings next = settings.settings();
        next.floating.confirmBeforeDiscardingAnnotations = c.confirmBeforeDiscarding;
        settings.setSettings(next);
        const QString base = QDir(test::sandboxRoot()).filePath(QStringLiteral("destroyed-%1").arg(c.name));
        AnnotatedPinRecovery recovery(defaults, base, [] { return QDateTime::currentDateTime(); });
        PinServices withRecovery = services();
        withRecovery.recovery = &recovery;
        controller = std::make_unique<FloatController>(withRecovery);
        int announced = 0;
        controller->annotationsRecovered = [&](int count) { announced += count; };

        const Rect place{100, 100, 200, 150};
        QPointer<FloatingPin> gone = present(patternImage({200, 150}), place);
        FloatingPin* left = present(patternImage({200, 150}), {500, 100, 200, 150});
        ASSERT_TRUE(gone && left);
        if (c.inked) {
            ASSERT_TRUE(drawStroke(gone));
        }
        const Rect goneFrame = gone->frame();
        ASSERT_TRUE(xdotool({"windowclose", QString::number(gone->panel()->winId())}));

        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->pins().size() == 1u; }, 5000))
            << "the destroyed pin still counts";
        EXPECT_TRUE(!gone || gone->isClosed());
        EXPECT_EQ(controller->focusedPin(), static_cast<IPinState*>(left));
        EXPECT_EQ(controller->comparisonItems().size(), 1u) << "the destroyed pin is still compared";
        EXPECT_FALSE(controller->hasUnsavedAnnotations());
        int files = 0;
        for (QDirIterator it(base, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++files;
        EXPECT_EQ(files, c.recovered);
        EXPECT_EQ(announced, c.recovered);

        // The next pin of the same place takes the place the destroyed one
        // left, rather than stepping around it.
        FloatingPin* again = present(patternImage({200, 150}), place);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->frame(), goneFrame);
        EXPECT_EQ(controller->pins().size(), 2u);
        controller->closeAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->pins().empty(); }, 5000));
        controller.reset();
    }
}

// "Pin with Tarnwick": a second launch with an image file hands it to the
// running program, which pins it.
TEST(PinWithTarnwickX11Test, ASecondLaunchWithAFilePinsItInTheRunningProgram) {
    test::seedSettings();
    const QImage image = patternImage({320, 240});
    const QString file = QDir(test::sandboxRoot()).filePath("to-pin.png");
    ASSERT_TRUE(image.save(file));

    test::TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput("Started Tarnwick", 10000)) << app.output().toStdString();
    EXPECT_EQ(test::TarnwickProcess::runOnce({file}), 0);
    ASSERT_TRUE(app.waitForOutput("Presented pin at", 10000)) << app.output().toStdString();

    const QRegularExpression frameText(QStringLiteral(R"(Presented pin at \{\{(-?\d+), (-?\d+)\}, \{(\d+), (\d+)\}\})"));
    const QRegularExpressionMatch m = frameText.match(app.output());
    ASSERT_TRUE(m.hasMatch()) << app.output().toStdString();
    const Rect frame(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble());
    EXPECT_EQ(frame.size, (Size{320, 240}));
    const QRect window = ScreenSpace::current().toQtAligned(frame);

    test::ForeignXClient client;
    ASSERT_TRUE(client.ok());
    const QRect inside(20, 70, 280, 150);
    QImage shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            client.sync();
            shown = client.screenPixels(inside.translated(window.topLeft()));
            return maxChannelDifference(shown, image.copy(inside)) <= 2;
        },
        5000))
        << "largest channel difference " << maxChannelDifference(shown, image.copy(inside));
    EXPECT_TRUE(app.terminate(2000));
}

}  // namespace
}  // namespace tolva
