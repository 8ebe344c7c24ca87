// x11-layouts: side
//
// A scrolling screenshot of another program's list, end to end on a real X
// server: the region is the list's window, the user scrolls it with the wheel
// (xdotool) by less than a window each time and clicks the strip's buttons,
// and the stitched picture is the whole list, pixel for pixel, although the
// strip and one of our pins lie over the region while the frames are taken.
//
// And the real program over a real terminal: numbered lines in `less` in an
// xterm, the scrolling screenshot's shortcut and a drag, `d` (half a page)
// and Add Frame four times, Finish; the pin, copied to the clipboard, holds
// every line once and in order, row for row as the terminal draws them; and
// scrolls that leave only a few rows in common, or none. `less` over the
// terminal's whole window, its padding and status line in the region, and
// a frame scrolled back, refused in the strip while less keeps the keyboard.
// And a Qt list whose overlay scroll indicator comes and goes at its edge.
// Keeps photographs in build/test/artefacts/scrolling-screenshot-*.png.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVariant>

#include "capture/screen_capture_service.h"
#include "capture/scrolling_capture_controller.h"
#include "capture/scrolling_capture_panel.h"
#include "common/floating_snip_panel.h"
#include "core/app_settings.h"
#include "core/snip_geometry.h"
#include "harness/test_environment.h"
#include "platform/qt_display_list.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_screen_grabber.h"
#include "platform/x11/x11_window_list.h"
#include "platform/x11/x11_window_system.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/tolva_theme.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/scrolling_list_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

using test::args;
using test::xdotool;

constexpr int kContentHeight = 2600;
constexpr int kWheelStep = 60;
constexpr int kNotchesPerScroll = 12;  // 720 rows: less than the 860-row window

bool clickAt(QPoint p) { return xdotool(args({"mousemove", p.x(), p.y(), "click", 1})); }

// A stand-in for one of our pins: a pin window filled with magenta.
class MagentaContent : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::magenta); }
};

long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    long bad = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) bad += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff);
    return bad;
}

// The scrolling capture wired as the program wires it, over the real X
// server, keeping what it hands on for the test.
struct InProcessScrollingCapture {
    InProcessScrollingCapture() {
        controller.onFinish = [this](const QImage& image, const Rect&, const DisplayGeometry&, int frames) {
            stitched = image;
            stitchedFrames = frames;
        };
        controller.onError = [this](const QString& text) { errors.push_back(text); };
    }

    // Begins over `viewport` with the first frame as the snip flow hands it
    // over.
    void begin(const QRect& viewport) {
        const Rect selection = ScreenSpace::current().toModel(viewport);
        std::optional<CaptureResult<std::vector<DisplaySnapshot>>> first;
        QObject receiver;
        capture.captureDisplays(&receiver, [&](auto r) { first.emplace(std::move(r)); });
        ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }, 10000));
        ASSERT_TRUE(*first);
        const DisplaySnapshot* shown = nullptr;
        for (const DisplaySnapshot& s : first->value())
            if (s.display.frame.contains(selection.mid())) shown = &s;
        ASSERT_NE(shown, nullptr);
        const std::optional<QImage> firstFrame = SnipGeometry::crop(shown->image, selection, shown->display);
        ASSERT_TRUE(firstFrame);
        controller.begin(*firstFrame, selection, shown->display);
        ASSERT_NE(controller.panel(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    }

    std::shared_ptr<X11ScreenGrabber> grabber = std::make_shared<X11ScreenGrabber>();
    QtDisplayList displays;
    ScreenCaptureService capture{grabber, displays, [] { return false; }};
    X11WindowSystem windowSystem;
    FocusRestorer focus{windowSystem};
    QtScheduler scheduler;
    HUD hud{scheduler, [this] { return windowSystem.compositorRunning(); }};
    ScrollingCaptureController controller{capture, displays, focus, windowSystem, scheduler, hud};
    std::optional<QImage> stitched;
    int stitchedFrames = 0;
    std::vector<QString> errors;
};

TEST(ScrollingCaptureX11Test, StitchesAScrolledForeignListIntoTheWholeList) {
    // The list fills most of display A's height, so the strip, which finds
    // no room above or below, is held inside the region.
    auto list = test::ScrollingListClient::spawn(QRect(300, 20, 360, 860), kContentHeight, kWheelStep);
    ASSERT_TRUE(list);
    const QRect viewport = list->viewportOnScreen();
    ASSERT_EQ(viewport.size(), QSize(360, 860));
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == list->window(); }, 3000));

    InProcessScrollingCapture c;
    ScrollingCaptureController& controller = c.controller;

    // One of our pins over the lower right part of the list.
    const ScreenSpace space = ScreenSpace::current();
    FloatingSnipPanel pin(space.toModel(QRect(viewport.x() + 200, viewport.y() + 300, 200, 160)));
    pin.setContentView(new MagentaContent);
    pin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pin));

    ASSERT_NO_FATAL_FAILURE(c.begin(viewport));
    EXPECT_EQ(controller.targetApplication().value_or(RunningApplication{}).window, list->window());

    ScrollingCapturePanel* strip = controller.panel();
    ASSERT_TRUE(strip->geometry().intersects(viewport)) << "the strip should lie over the region";

    const auto addFrame = [&] {
        const std::size_t before = controller.frames().size();
        const QPushButton* add = strip->addButton();
        ASSERT_TRUE(clickAt(add->mapToGlobal(add->rect().center())));
        ASSERT_TRUE(test::waitUntil(
            [&] { return controller.frames().size() == before + 1 && !controller.isCapturing(); }, 10000));
    };
    const QPoint wheelAt = viewport.topLeft() + QPoint(40, 120);
    int expected = 0;
    while (expected < kContentHeight - viewport.height()) {
        ASSERT_TRUE(xdotool(args({"mousemove", wheelAt.x(), wheelAt.y(), "click", "--repeat",
                                  kNotchesPerScroll, "--delay", 5, 5})));
        expected = std::min(expected + kWheelStep * kNotchesPerScroll, kContentHeight - viewport.height());
        ASSERT_TRUE(list->waitForOffset(expected)) << "list at " << list->offset();
        addFrame();
        // Once, a second frame without scrolling in between: it is left out,
        // and a short note says so.
        if (controller.frames().size() == 2) {
            const QPushButton* add = strip->addButton();
            ASSERT_TRUE(clickAt(add->mapToGlobal(add->rect().center())));
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    return c.hud.message() == QStringLiteral("Nothing new since the last frame") &&
                           !controller.isCapturing();
                },
                10000));
            EXPECT_EQ(controller.frames().size(), 2u);
        }
    }
    EXPECT_TRUE(c.errors.empty());
    // At 0, 720, 1440 and 1740 (the end).
    EXPECT_EQ(controller.frames().size(), 4u);

    const QPushButton* finish = strip->finishButton();
    ASSERT_TRUE(clickAt(finish->mapToGlobal(finish->rect().center())));
    ASSERT_TRUE(test::waitUntil([&] { return c.stitched.has_value(); }, 10000));
    EXPECT_EQ(c.stitchedFrames, 4);

    const QImage whole = test::scrollingListContent(viewport.width(), kContentHeight);
    ASSERT_EQ(c.stitched->size(), whole.size());
    EXPECT_EQ(differingPixels(c.stitched->convertToFormat(QImage::Format_RGB32), whole), 0);
}

// --- The real program over a terminal ------------------------------------

// The terminals: DejaVu Sans Mono (the only monospaced font the test run's
// font configuration offers) at 12 points unless a test says otherwise, a
// 2-pixel inner border, 60 columns.
constexpr int kColumns = 60;
constexpr int kInnerBorder = 2;
constexpr int kSourceRows = 20;  // 19 lines of text and less's prompt
constexpr int kSelectedLines = 18;
constexpr int kSteps = 4;
// The reference terminals on display B: lines 1-47 and 44-90.
constexpr int kReferenceRows = 48;
constexpr int kSecondReferenceFrom = 44;
constexpr int kLastReferenced = kSecondReferenceFrom + kReferenceRows - 2;

QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

std::uint32_t visibleWindow(const QString& title) {
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0)
        .toUInt();
}

// Where a window's own area (without the window manager's frame) lies on
// the desktop.
QRect clientArea(test::ForeignXClient& x, std::uint32_t window) {
    xcb_connection_t* c = x.connection();
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    auto* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x.root(), 0, 0), nullptr);
    QRect r;
    if (geometry && origin) r = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return r;
}

// The mapped override-redirect windows of the desktop.
std::vector<QRect> overrideRedirectWindows(test::ForeignXClient& x) {
    std::vector<QRect> out;
    xcb_connection_t* c = x.connection();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
            out.emplace_back(g->x, g->y, g->width, g->height);
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return out;
}

std::optional<QRect> overrideRedirectWindowOfSize(test::ForeignXClient& x, QSize size) {
    for (const QRect& r : overrideRedirectWindows(x))
        if (r.size() == size) return r;
    return std::nullopt;
}

// The program's pins: its ordinary, visible windows.
std::optional<QRect> pinFrame() {
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect)
            return w.frame.toRect();
    return std::nullopt;
}

// The PNG on the CLIPBOARD, read by another program.
std::optional<QImage> clipboardPicture() {
    if (!run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "TARGETS"})
             .contains(QStringLiteral("image/png")))
        return std::nullopt;
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "image/png"});
    if (!xclip.waitForFinished(10000)) return std::nullopt;
    const QImage image = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage stacked(const std::vector<QImage>& strips) {
    int height = 0;
    for (const QImage& s : strips) height += s.height();
    QImage out(strips.front().width(), height, QImage::Format_RGB32);
    QPainter p(&out);
    int y = 0;
    for (const QImage& s : strips) {
        p.drawImage(0, y, s);
        y += s.height();
    }
    return out;
}

class ScrollingCaptureProgramTest : public testing::Test {
protected:
    explicit ScrollingCaptureProgramTest(int pointSize = 12) : pointSize_(pointSize) {}

    void SetUp() override {
        ASSERT_TRUE(x.ok());
        test::seedSettings();
        QFile lines(QDir(test::sandboxRoot()).filePath(QStringLiteral("numbered-lines.txt")));
        ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 300; ++n)
            lines.write(QStringLiteral("line %1 of the scrolling test, with some words\n").arg(n).toUtf8());
        lines.close();
        path = lines.fileName();

        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000))
            << program.output().toStdString();
        // The references first, the terminal being scrolled last (in front).
        startTerminal(
            firstReference, QStringLiteral("reference one"), kReferenceRows, QPoint(1610, 0),
            QStringLiteral("sed -n '1,%1p' '%2'; exec sleep 600").arg(kReferenceRows - 1).arg(path));
        startTerminal(secondReference, QStringLiteral("reference two"), kReferenceRows, QPoint(2230, 0),
                      QStringLiteral("sed -n '%1,%2p' '%3'; exec sleep 600")
                          .arg(kSecondReferenceFrom)
                          .arg(kSecondReferenceFrom + kReferenceRows - 2)
                          .arg(path));
        startTerminal(source, QStringLiteral("numbered lines"), kSourceRows, QPoint(40, 240),
                      QStringLiteral("exec less '%1'").arg(path));
    }

    void TearDown() override {
        for (QProcess* p : {&source, &firstReference, &secondReference}) {
            p->kill();
            p->waitForFinished(2000);
        }
        program.terminate(2000);
    }

    void startTerminal(QProcess& terminal, const QString& title, int rows, QPoint at,
                       const QString& command) {
        terminal.start(QStringLiteral("xterm"),
                       {"-title", title, "-fa", "DejaVu Sans Mono", "-fs", QString::number(pointSize_), "-b",
                        QString::number(kInnerBorder), "-geometry",
                        QStringLiteral("%1x%2+%3+%4").arg(kColumns).arg(rows).arg(at.x()).arg(at.y()), "-e",
                        "sh", "-c", command});
        ASSERT_TRUE(terminal.waitForStarted(5000));
        ASSERT_TRUE(test::waitUntil([&] { return visibleWindow(title) != 0; }, 10000)) << title.toStdString();
    }

    // The text area of a terminal: its window less the inner border.
    QRect textArea(const QString& title) {
        return clientArea(x, visibleWindow(title))
            .adjusted(kInnerBorder, kInnerBorder, -kInnerBorder, -kInnerBorder);
    }

    // The source terminal's text area, its line pitch and width; every line
    // 1 to kLastReferenced as the terminal draws it, from the references.
    void readReferences() {
        sourceText = textArea(QStringLiteral("numbered lines"));
        ASSERT_EQ(sourceText.height() % kSourceRows, 0) << sourceText.height();
        pitch = sourceText.height() / kSourceRows;
        width = sourceText.width();
        ASSERT_EQ(width % kColumns, 0);
        const QRect references[] = {textArea(QStringLiteral("reference one")),
                                    textArea(QStringLiteral("reference two"))};
        const auto strip = [&](int line) {
            const bool second = line >= kSecondReferenceFrom;
            const QRect area = references[second ? 1 : 0];
            const int row = second ? line - kSecondReferenceFrom : line - 1;
            return x.screenPixels(QRect(area.x(), area.y() + row * pitch, width, pitch));
        };
        const auto inked = [](const QImage& image) {
            for (int y = 0; y < image.height(); ++y)
                for (int xx = 1; xx < image.width(); ++xx)
                    if (image.pixel(xx, y) != image.pixel(0, y)) return true;
            return false;
        };
        // The references have drawn their last lines.
        ASSERT_TRUE(test::waitUntil(
            [&] { return inked(strip(kReferenceRows - 1)) && inked(strip(kLastReferenced)); }, 10000));
        lines.assign(kLastReferenced + 1, QImage());
        for (int n = 1; n <= kLastReferenced; ++n) lines[std::size_t(n)] = strip(n);
    }

    QImage linesFrom(int first, int count) const {
        return stacked(std::vector<QImage>(lines.begin() + first, lines.begin() + first + count));
    }

    // The first line the terminal shows at the top of `area`, once its
    // top `count` lines show whole lines from `from` on.
    std::optional<int> topLine(const QRect& area, int count, int from) {
        const QImage shown = x.screenPixels(QRect(area.topLeft(), QSize(width, count * pitch)));
        for (int first = from; first + count - 1 <= kLastReferenced; ++first)
            if (differingPixels(shown, linesFrom(first, count)) == 0) return first;
        return std::nullopt;
    }

    // Scrolling Screenshot by its shortcut over the terminal in front, and a
    // drag over `selection`; answers the strip's place once it is shown and
    // the terminal has the keyboard again.
    std::optional<QRect> startScrollingScreenshot(std::uint32_t terminal, const QRect& selection) {
        if (!test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+g")})) return std::nullopt;
        if (!test::waitUntil([&] { return overrideRedirectWindowOfSize(x, QSize(1600, 900)).has_value(); },
                             10000))
            return std::nullopt;
        if (!test::dragPointer(selection.topLeft(), selection.bottomRight() + QPoint(1, 1)))
            return std::nullopt;
        std::optional<QRect> strip;
        if (!test::waitUntil(
                [&] {
                    return (strip = overrideRedirectWindowOfSize(
                                x, QSize(ScrollingCapturePanel::kWidth, ScrollingCapturePanel::kHeight)))
                        .has_value();
                },
                10000))
            return std::nullopt;
        if (!test::waitUntil([&] { return test::activeWindow() == terminal; })) return std::nullopt;
        return strip;
    }

    // The pin, copied to the clipboard as a user would.
    std::optional<QImage> copyPin(const char* photograph) {
        std::optional<QRect> pin;
        if (!test::waitUntil([&] { return (pin = pinFrame()).has_value(); }, 10000)) return std::nullopt;
        test::photographDesktop(QString::fromLatin1(photograph));
        // A tall pin may reach past the bottom of the display: its visible part.
        if (!clickAt(pin->intersected(QRect(0, 0, 1600, 900)).center())) return std::nullopt;
        if (!test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")})) return std::nullopt;
        std::optional<QImage> pinned;
        if (!test::waitUntil([&] { return (pinned = clipboardPicture()).has_value(); }, 10000))
            return std::nullopt;
        return pinned;
    }

    const int pointSize_;
    test::ForeignXClient x;
    test::TarnwickProcess program;
    QProcess source, firstReference, secondReference;
    QString path;
    QRect sourceText;
    int pitch = 0;
    int width = 0;
    std::vector<QImage> lines;
};

TEST_F(ScrollingCaptureProgramTest, AScrolledTerminalIsPinnedWithEveryLineOnceAndInOrder) {
    ASSERT_NO_FATAL_FAILURE(readReferences());
    const QRect selection(sourceText.topLeft(), QSize(width, kSelectedLines * pitch));
    const auto topLine = [&](int from) { return this->topLine(selection, kSelectedLines, from); };
    ASSERT_TRUE(test::waitUntil([&] { return topLine(1) == 1; }, 10000));

    const std::uint32_t terminal = visibleWindow(QStringLiteral("numbered lines"));
    ASSERT_TRUE(test::activateWithXdotool(terminal));
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));

    // Scrolling Screenshot, and a drag over 18 lines.
    const std::optional<QRect> strip_ = startScrollingScreenshot(terminal, selection);
    ASSERT_TRUE(strip_) << program.output().toStdString();

    // The strip's buttons lie where the strip's own layout puts them.
    ScrollingCapturePanel layout(false);
    layout.ensurePolished();
    layout.layout()->activate();
    const auto centreOf = [&](const QPushButton* b) { return strip_->topLeft() + b->geometry().center(); };

    std::vector<int> tops{1};
    for (int step = 1; step <= kSteps; ++step) {
        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("d")}));
        std::optional<int> top;
        ASSERT_TRUE(test::waitUntil([&] { return (top = topLine(tops.back() + 1)).has_value(); }, 10000))
            << "step " << step;
        tops.push_back(*top);
        ASSERT_TRUE(clickAt(centreOf(layout.addButton())));
        ASSERT_TRUE(
            program.waitForOutput(QStringLiteral("Scrolling frame added: %1 frames").arg(step + 1), 10000))
            << program.output().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));
    }
    ASSERT_LE(tops.back() + kSelectedLines - 1, kLastReferenced);
    ASSERT_TRUE(clickAt(centreOf(layout.finishButton())));
    // The toast reads the count of the result, the strip the count of frames
    // added: both are the five frames placed.
    ASSERT_TRUE(program.waitForOutput(
        QStringLiteral("Scrolling screenshot stitched from %1 frames").arg(kSteps + 1), 10000))
        << program.output().toStdString();

    const std::optional<QImage> pinned = copyPin("scrolling-screenshot-of-a-terminal.png");
    ASSERT_TRUE(pinned) << program.output().toStdString();

    const int last = tops.back() + kSelectedLines - 1;
    const QImage expected = linesFrom(1, last);
    ASSERT_EQ(pinned->size(), expected.size()) << "lines 1-" << last << " at " << pitch << " rows a line";
    // Line by line, so that a failure names the first line that is wrong.
    for (int n = 1; n <= last; ++n) {
        const QImage row = pinned->copy(0, (n - 1) * pitch, width, pitch);
        ASSERT_EQ(differingPixels(row, lines[std::size_t(n)]), 0) << "line " << n;
    }
}

// A region of 18.5 lines, scrolled by 16, 17 and 18 lines (2.5, 1.5 and half
// a line left in common) and by a page (`f`: 19 lines, past the region,
// refused with a message in the strip), then back by a line (`k`: 18 lines
// past the last frame kept): the pin holds every line captured once and in
// order, ending in the upper half of the line the region's edge cuts, row
// for row as the terminal draws them. Keeps a photograph of the refusal in
// build/test/artefacts/scrolling-screenshot-scrolled-too-far.png.
TEST_F(ScrollingCaptureProgramTest, ScrollsOfNearlyARegionJoinAndOnePastItIsRefused) {
    ASSERT_NO_FATAL_FAILURE(readReferences());
    const int half = pitch / 2;
    const QRect selection(sourceText.topLeft(), QSize(width, kSelectedLines * pitch + half));
    // The whole lines at the top of the selection tell where the text lies.
    const auto topLine = [&](int from) { return this->topLine(selection, kSelectedLines, from); };
    ASSERT_TRUE(test::waitUntil([&] { return topLine(1) == 1; }, 10000));

    const std::uint32_t terminal = visibleWindow(QStringLiteral("numbered lines"));
    ASSERT_TRUE(test::activateWithXdotool(terminal));
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));
    const std::optional<QRect> strip = startScrollingScreenshot(terminal, selection);
    ASSERT_TRUE(strip) << program.output().toStdString();
    ScrollingCapturePanel layout(false);
    layout.ensurePolished();
    layout.layout()->activate();
    const auto click = [&](const QPushButton* b) {
        return clickAt(strip->topLeft() + b->geometry().center());
    };

    struct Step {
        const char* keys;  // typed into less
        int top;           // the first line shown then
        bool refused;
    };
    const Step steps[] = {
        {"1 6 j", 17, false}, {"1 7 j", 34, false}, {"1 8 j", 52, false}, {"f", 71, true}, {"k", 70, false},
    };
    int frames = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(test::xdotool(QStringList{QStringLiteral("key")} +
                                  QString::fromLatin1(step.keys).split(QLatin1Char(' '))));
        ASSERT_TRUE(test::waitUntil([&] { return topLine(step.top) == step.top; }, 10000))
            << "the terminal shows line " << topLine(1).value_or(0) << " at the top";
        ASSERT_TRUE(click(layout.addButton()));
        if (step.refused) {
            ASSERT_TRUE(program.waitForOutput(
                QStringLiteral("Scrolling frame refused: no rows in common with the last one."), 10000))
                << program.output().toStdString();
            test::photographDesktop(QStringLiteral("scrolling-screenshot-scrolled-too-far.png"));
        } else {
            ++frames;
            ASSERT_TRUE(
                program.waitForOutput(QStringLiteral("Scrolling frame added: %1 frames").arg(frames), 10000))
                << program.output().toStdString();
        }
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));
    }
    ASSERT_TRUE(click(layout.finishButton()));
    ASSERT_TRUE(program.waitForOutput(
        QStringLiteral("Scrolling screenshot stitched from %1 frames").arg(frames), 10000))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains(QStringLiteral("Scrolling frame left out")));

    const std::optional<QImage> pinned = copyPin("scrolling-screenshot-of-nearly-a-region.png");
    ASSERT_TRUE(pinned) << program.output().toStdString();
    // Lines 1 to 87 whole, and the upper half of line 88.
    const int last = steps[4].top + kSelectedLines - 1;
    ASSERT_EQ(pinned->size(), QSize(width, last * pitch + half))
        << "lines 1-" << last << " and half a line at " << pitch << " rows a line";
    for (int n = 1; n <= last; ++n) {
        const QImage row = pinned->copy(0, (n - 1) * pitch, width, pitch);
        ASSERT_EQ(differingPixels(row, lines[std::size_t(n)]), 0) << "line " << n;
    }
    EXPECT_EQ(differingPixels(pinned->copy(0, last * pitch, width, half),
                              lines[std::size_t(last + 1)].copy(0, 0, width, half)),
              0)
        << "the upper half of line " << last + 1;
}

// --- A pager over the whole terminal window --------------------------------

// `less` in an xterm set in DejaVu Sans Mono 11, the region reaching the
// window's own edges: the terminal's padding, which stays where it is while
// the text scrolls, and less's status line at the bottom.
class ScrollingCapturePagerTest : public ScrollingCaptureProgramTest {
protected:
    ScrollingCapturePagerTest() : ScrollingCaptureProgramTest(11) {}

    void SetUp() override {
        ScrollingCaptureProgramTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(readReferences());
        terminal = visibleWindow(QStringLiteral("numbered lines"));
        window = clientArea(x, terminal);
        ASSERT_EQ(window.size(), QSize(width + 2 * kInnerBorder, kSourceRows * pitch + 2 * kInnerBorder));
        ASSERT_TRUE(test::activateWithXdotool(terminal));
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));
    }

    // The first line less shows, once it shows its 19 lines from `from` on.
    std::optional<int> shownFrom(int from) { return topLine(sourceText, kSourceRows - 1, from); }

    // The keys typed into less, and the first line it shows then; the
    // terminal's whole window as it is then (one of the program's pages).
    QImage scrollTo(const QStringList& keys, int top) {
        for (const QString& key : keys)
            if (!test::xdotool({QStringLiteral("key"), key})) {
                ADD_FAILURE() << "xdotool key " << key.toStdString();
                return {};
            }
        if (!test::waitUntil([&] { return shownFrom(top) == top; }, 10000)) {
            ADD_FAILURE() << "less shows line " << shownFrom(1).value_or(0) << " at the top, not " << top;
            return {};
        }
        return x.screenPixels(window);
    }

    // The pin of a region of the window's width and `height` rows from its
    // top, `rowsOfText` lines of text in it, band by band against the
    // program's pages (their first lines and the window as it was): the rows
    // above the text as the first page has them, each line as a page that
    // shows it draws it, the rows below the text as the last page has them.
    void expectPages(const QImage& pinned, const std::vector<std::pair<int, QImage>>& pages, int height,
                     int rowsOfText) {
        const int lastLine = pages.back().first + rowsOfText - 1;
        const int below = height - kInnerBorder - rowsOfText * pitch;
        ASSERT_EQ(pinned.size(), QSize(window.width(), kInnerBorder + lastLine * pitch + below))
            << "lines 1-" << lastLine << " at " << pitch << " rows a line";
        EXPECT_EQ(differingPixels(pinned.copy(0, 0, window.width(), kInnerBorder),
                                  pages.front().second.copy(0, 0, window.width(), kInnerBorder)),
                  0)
            << "the padding at the top";
        for (int n = 1; n <= lastLine; ++n) {
            const auto page = std::find_if(pages.begin(), pages.end(), [&](const auto& p) {
                return p.first <= n && n < p.first + rowsOfText;
            });
            ASSERT_NE(page, pages.end());
            const int row = kInnerBorder + (n - page->first) * pitch;
            ASSERT_EQ(differingPixels(pinned.copy(0, kInnerBorder + (n - 1) * pitch, window.width(), pitch),
                                      page->second.copy(0, row, window.width(), pitch)),
                      0)
                << "line " << n;
        }
        const int end = kInnerBorder + lastLine * pitch;
        EXPECT_EQ(differingPixels(pinned.copy(0, end, window.width(), below),
                                  pages.back().second.copy(0, height - below, window.width(), below)),
                  0)
            << "the rows below the text";
    }

    // Scrolling Screenshot over `selection` (the strip's place once shown).
    std::optional<QRect> start(const QRect& selection) {
        return startScrollingScreenshot(terminal, selection);
    }

    // Clicks a button of the strip; true once the program logs `text` after
    // the click.
    bool clickAndWaitFor(const QRect& strip, const QPushButton* button, const QString& text) {
        const qsizetype from = program.output().size();
        return clickAt(strip.topLeft() + button->geometry().center()) &&
               test::waitUntil([&] { return program.output().indexOf(text, from) >= 0; }, 10000);
    }

    std::uint32_t terminal = 0;
    QRect window;
};

// From the window's top edge down to the last line of text (the padding
// above in the region), scrolled half a page at a time with `d`; and the
// whole window (less's status line and the padding below too), scrolled by
// twelve lines at a time with Down. Either pin is the program's pages, band
// by band: the padding once at the top, every line once and in order to its
// last row, the status line and the padding once at the bottom. Keeps
// photographs in build/test/artefacts/scrolling-screenshot-of-a-pager-*.png.
TEST_F(ScrollingCapturePagerTest, FixedRowsOfThePagerAppearOnceWhereTheyAre) {
    ScrollingCapturePanel layout(false);
    layout.ensurePolished();
    layout.layout()->activate();
    struct Case {
        const char* name;
        int rowsOfText;  // in the region
        bool statusLine;
        QStringList keys;
        int linesPerStep;
    };
    const QStringList twelveDown(12, QStringLiteral("Down"));
    // The whole window first, while less's status line shows the file's
    // name, which gives way to its prompt once it scrolls.
    const Case cases[] = {
        {"whole-window", kSourceRows - 1, true, twelveDown, 12},
        {"padding-above", kSourceRows - 2, false, {QStringLiteral("d")}, 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // less at its first line (again).
        QImage page = run == 0 ? x.screenPixels(window) : scrollTo({QStringLiteral("g")}, 1);
        ASSERT_FALSE(page.isNull());
        const int height = c.statusLine ? window.height() : kInnerBorder + c.rowsOfText * pitch;
        const std::optional<QRect> strip = start(QRect(window.topLeft(), QSize(window.width(), height)));
        ASSERT_TRUE(strip) << program.output().toStdString();
        std::vector<std::pair<int, QImage>> pages{{1, page}};
        for (int step = 1; step <= 4; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            std::optional<int> top;
            if (c.linesPerStep > 0) {
                top = pages.back().first + c.linesPerStep;
            } else {
                ASSERT_TRUE(test::xdotool(QStringList{QStringLiteral("key")} + c.keys));
                ASSERT_TRUE(test::waitUntil(
                    [&] { return (top = shownFrom(pages.back().first + 1)).has_value(); }, 10000));
            }
            page = c.linesPerStep > 0 ? scrollTo(c.keys, *top) : x.screenPixels(window);
            ASSERT_FALSE(page.isNull());
            pages.emplace_back(*top, page);
            ASSERT_TRUE(clickAndWaitFor(*strip, layout.addButton(),
                                        QStringLiteral("Scrolling frame added: %1 frames").arg(step + 1)))
                << program.output().toStdString();
            ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));
        }
        ASSERT_LE(pages.back().first + c.rowsOfText - 1, kLastReferenced);
        ASSERT_TRUE(clickAndWaitFor(*strip, layout.finishButton(),
                                    QStringLiteral("Scrolling screenshot stitched from 5 frames")))
            << program.output().toStdString();
        const std::optional<QImage> pinned =
            copyPin(run == 0 ? "scrolling-screenshot-of-a-pager-whole-window.png"
                             : "scrolling-screenshot-of-a-pager-padding-above.png");
        ASSERT_TRUE(pinned) << program.output().toStdString();
        ASSERT_NO_FATAL_FAILURE(expectPages(*pinned, pages, height, c.rowsOfText));
        // The pin closed, and less given the keyboard again.
        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(test::waitUntil([&] { return !pinFrame().has_value(); }, 10000));
        ASSERT_TRUE(test::activateWithXdotool(terminal));
        ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));
        ++run;
    }
}

// Down ten times and Add Frame, Up five times and Add Frame: the second
// frame shows what lies above the first and is refused in the strip, in its
// accent, while the keyboard stays with less: the next Down ten times go to
// less, and the frame after them joins. The pin is every line once and in
// order. Keeps a photograph of the refusal in
// build/test/artefacts/scrolling-screenshot-scrolled-back.png.
TEST_F(ScrollingCapturePagerTest, AFrameScrolledBackIsRefusedInTheStripAndTheKeyboardStaysWithTheProgram) {
    ScrollingCapturePanel layout(false);
    layout.ensurePolished();
    layout.layout()->activate();
    // less's prompt in its status line, in place of the file's name.
    const QRect statusLine(window.x(), window.bottom() - kInnerBorder - pitch + 1, window.width(), pitch);
    const QImage named = x.screenPixels(statusLine);
    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("g")}));
    ASSERT_TRUE(
        test::waitUntil([&] { return differingPixels(x.screenPixels(statusLine), named) > 0; }, 10000));
    std::vector<std::pair<int, QImage>> pages{{1, x.screenPixels(window)}};
    const std::optional<QRect> strip = start(window);
    ASSERT_TRUE(strip) << program.output().toStdString();
    // Where the strip shows its title, or a message about the last frame.
    const QRect textOfStrip(strip->topLeft(), QSize(layout.addButton()->geometry().left(), strip->height()));
    const QColor accent = TolvaTheme::dangerNS();
    const auto accentPixels = [&] {
        const QImage shown = x.screenPixels(textOfStrip);
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int xx = 0; xx < shown.width(); ++xx) {
                const QColor c = shown.pixelColor(xx, y);
                count += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                             std::abs(c.blue() - accent.blue()) <
                         60;
            }
        return count;
    };
    EXPECT_EQ(accentPixels(), 0);

    const QStringList tenDown(10, QStringLiteral("Down"));
    QImage page = scrollTo(tenDown, 11);
    ASSERT_FALSE(page.isNull());
    pages.emplace_back(11, page);
    ASSERT_TRUE(
        clickAndWaitFor(*strip, layout.addButton(), QStringLiteral("Scrolling frame added: 2 frames")))
        << program.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));

    ASSERT_FALSE(scrollTo(QStringList(5, QStringLiteral("Up")), 6).isNull());
    ASSERT_TRUE(clickAndWaitFor(*strip, layout.addButton(),
                                QStringLiteral("Scrolling frame refused: it lies above the last one.")))
        << program.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return accentPixels() > 20; }, 10000)) << "no message in the strip";
    test::photographDesktop(QStringLiteral("scrolling-screenshot-scrolled-back.png"));
    ASSERT_TRUE(test::waitUntil([&] { return test::activeWindow() == terminal; }));

    // The next keys go to less.
    page = scrollTo(tenDown, 16);
    ASSERT_FALSE(page.isNull());
    pages.emplace_back(16, page);
    ASSERT_TRUE(
        clickAndWaitFor(*strip, layout.addButton(), QStringLiteral("Scrolling frame added: 3 frames")))
        << program.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return accentPixels() == 0; }, 10000)) << "the message stays";
    ASSERT_TRUE(clickAndWaitFor(*strip, layout.finishButton(),
                                QStringLiteral("Scrolling screenshot stitched from 3 frames")))
        << program.output().toStdString();
    const std::optional<QImage> pinned = copyPin("scrolling-screenshot-after-scrolling-back.png");
    ASSERT_TRUE(pinned) << program.output().toStdString();
    expectPages(*pinned, pages, window.height(), kSourceRows - 1);
}

// --- A list with an overlay scroll indicator -----------------------------

// A Qt list whose thin indicator shows at its right edge for a moment after
// each scroll, scrolled with the wheel by four notches (92 of its 400 rows)
// at a time: every frame joins, each showing the indicator somewhere else,
// and the stitched picture is the whole list, pixel for pixel, beside the
// indicator's edge.
TEST(ScrollingCaptureX11Test, AListWithAnOverlayIndicatorJoinsOnEveryFrame) {
    constexpr int kStep = 23, kNotches = 4, kScrolls = 8, kHeight = 400;
    constexpr int kContent = kHeight + kScrolls * kNotches * kStep;
    auto list =
        test::ScrollingListClient::spawnWithOverlayIndicator(QRect(400, 200, 360, kHeight), kContent, kStep);
    ASSERT_TRUE(list);
    const QRect viewport = list->viewportOnScreen();
    ASSERT_EQ(viewport.size(), QSize(360, kHeight));

    InProcessScrollingCapture c;
    ScrollingCaptureController& controller = c.controller;
    ASSERT_NO_FATAL_FAILURE(c.begin(viewport));
    ScrollingCapturePanel* strip = controller.panel();

    // The indicator, dark grey on the list's light rows.
    const auto showsIndicator = [](const QImage& frame) {
        for (int y = 0; y < frame.height(); ++y)
            if (qGray(frame.pixel(frame.width() - 4, y)) < 100) return true;
        return false;
    };
    test::ForeignXClient screen;
    ASSERT_TRUE(screen.ok());
    const QPoint wheelAt = viewport.topLeft() + QPoint(60, 200);
    int framesWithIndicator = 0;
    for (int scroll = 1; scroll <= kScrolls; ++scroll) {
        SCOPED_TRACE(testing::Message() << "scroll " << scroll);
        ASSERT_TRUE(xdotool(
            args({"mousemove", wheelAt.x(), wheelAt.y(), "click", "--repeat", kNotches, "--delay", 5, 5})));
        ASSERT_TRUE(list->waitForOffset(scroll * kNotches * kStep)) << "list at " << list->offset();
        ASSERT_TRUE(test::waitUntil([&] { return showsIndicator(screen.screenPixels(viewport)); }, 5000));
        const QPushButton* add = strip->addButton();
        ASSERT_TRUE(clickAt(add->mapToGlobal(add->rect().center())));
        ASSERT_TRUE(test::waitUntil([&] { return !controller.isCapturing(); }, 10000));
        ASSERT_EQ(strip->message(), QString());
        ASSERT_EQ(controller.frames().size(), std::size_t(scroll + 1));
        framesWithIndicator += showsIndicator(controller.frames().back()) ? 1 : 0;
    }
    EXPECT_TRUE(c.errors.empty());
    // Taken as soon as the indicator showed, the frames show it (all of them
    // but on a machine too busy to take a frame within its moment).
    EXPECT_GT(framesWithIndicator, 0);

    const QPushButton* finish = strip->finishButton();
    ASSERT_TRUE(clickAt(finish->mapToGlobal(finish->rect().center())));
    ASSERT_TRUE(test::waitUntil([&] { return c.stitched.has_value(); }, 10000));
    const QImage whole = test::scrollingListContent(viewport.width(), kContent);
    ASSERT_EQ(c.stitched->size(), whole.size());
    const QRect besideTheIndicator(0, 0, viewport.width() - 16, kContent);
    EXPECT_EQ(differingPixels(c.stitched->convertToFormat(QImage::Format_RGB32).copy(besideTheIndicator),
                              whole.copy(besideTheIndicator)),
              0);
}

}  // namespace
}  // namespace tolva
