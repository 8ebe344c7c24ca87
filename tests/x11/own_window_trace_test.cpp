// x11-layouts: single
// x11-wms: mutter xfwm4 openbox-picom kwin
//
// Our windows leave no trace in a capture, also where a compositing manager
// paints the desktop itself and draws the shadows of window frames: with the
// notepad and the "Nothing to pin" alert open over another program's
// pattern, the snip shortcut and a drag over both make a pin that shows the
// pattern beneath them pixel for pixel, without the darker rectangle and
// shadow edge a frame's shadow would leave.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "platform/x11/x11_window_list.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QRect kScreen(0, 0, 1920, 1080);

// Our managed window of that title, with its frame.
std::optional<ListedWindow> ourWindow(const QString& title) {
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect && w.name == title)
            return w;
    return std::nullopt;
}

std::optional<QRect> pinOfSize(QSize size) {
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect &&
            w.frame.toRect().size() == size)
            return w.frame.toRect();
    return std::nullopt;
}

// How many pixels differ, and the largest difference of one channel.
struct Difference {
    int pixels = 0;
    int worst = 0;
    QRect where;  // around the pixels that differ
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int worst = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            if (worst == 0) continue;
            ++d.pixels;
            d.where |= QRect(x, y, 1, 1);
            d.worst = std::max(d.worst, worst);
        }
    return d;
}

TEST(OwnWindowTraceX11Test, APinOverTheNotepadAndAnAlertShowsOnlyThePatternBeneath) {
    seedSettings([](AppSettings& s) {
        s.floating.placeInTopRight = false;
        // xfwm4 keeps Ctrl+Alt+D for itself; its alert is not the one this
        // test opens.
        s.setCombo(std::nullopt, HotkeyAction::screenDraw);
    });
    // Another program's window under everything of ours, showing a pattern
    // in which neighbouring pixels differ; the screen as it shows before the
    // program starts is what every capture must find there.
    ForeignXClient x;
    ASSERT_TRUE(x.ok());
    const QRect patternArea(0, 0, 1900, 1060);
    const QImage bare = x.screenPixels(kScreen);
    const xcb_window_t beneath = x.showManagedWindow(patternArea, Qt::black);
    x.repaintPattern(beneath, patternArea, testPattern);
    // Shown and done with the window manager's animation of its mapping:
    // unchanged for longer than one takes.
    const QRect middle(860, 440, 200, 200);
    QImage before;
    QElapsedTimer unchanged;
    ASSERT_TRUE(waitFor([&] {
        x.sync();
        QImage now = x.screenPixels(kScreen);
        if (now != before || now.copy(middle) == bare.copy(middle)) {
            before = std::move(now);
            unchanged.start();
            return false;
        }
        return unchanged.elapsed() > 600;
    }));
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+n")}));
    std::optional<ListedWindow> notesWindow;
    ASSERT_TRUE(waitFor([&] { return (notesWindow = ourWindow(QStringLiteral("Notes"))).has_value(); }))
        << program.output().toStdString();
    EXPECT_EQ(TarnwickProcess::runOnce({QStringLiteral("/nonexistent/trace.png")}), 0);
    std::optional<ListedWindow> alertWindow;
    ASSERT_TRUE(waitFor([&] {
        return (alertWindow = ourWindow(QStringLiteral("Nothing to pin"))).has_value();
    })) << program.output().toStdString();
    const QRect notes = notesWindow->frame.toRect(), alert = alertWindow->frame.toRect();
    const QRect notesPlace = x.placedOnRoot(notesWindow->id), alertPlace = x.placedOnRoot(alertWindow->id);
    // Both show, with whatever shadows the compositor gives them.
    ASSERT_TRUE(waitFor([&] {
        x.sync();
        return difference(x.screenPixels(notes), before.copy(notes)).pixels > 0 &&
               difference(x.screenPixels(alert), before.copy(alert)).pixels > 0;
    }));

    // Both windows and a band around them, where their shadows fall.
    const QRect region =
        notes.united(alert).adjusted(-60, -60, 60, 60).intersected(kScreen.adjusted(0, 0, -1, -1));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 10000))
        << program.output().toStdString();
    ASSERT_TRUE(dragPointer(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height())));
    std::optional<QRect> pin;
    ASSERT_TRUE(waitFor([&] { return (pin = pinOfSize(region.size())).has_value(); }))
        << program.output().toStdString();
    // Both are where they were, as large as they were.
    const auto text = [](QRect r) {
        return QStringLiteral("%1x%2+%3+%4")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x())
            .arg(r.y())
            .toStdString();
    };
    EXPECT_TRUE(waitFor([&] { return x.placedOnRoot(notesWindow->id) == notesPlace; }))
        << "the notepad went from " << text(notesPlace) << " to " << text(x.placedOnRoot(notesWindow->id));
    EXPECT_TRUE(waitFor([&] { return x.placedOnRoot(alertWindow->id) == alertPlace; }))
        << "the alert went from " << text(alertPlace) << " to " << text(x.placedOnRoot(alertWindow->id));

    // The alert answered and the notepad put away, so that nothing stands
    // over the pin, and the pointer away from the pin, whose controls show
    // under it.
    ASSERT_TRUE(activateWithXdotool(alertWindow->id));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(waitFor([] { return !ourWindow(QStringLiteral("Nothing to pin")); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+n")}));
    ASSERT_TRUE(waitFor([] { return !ourWindow(QStringLiteral("Notes")); }));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("1075")}));

    // The middle of the picture, clear of the pin's rounded corners and
    // controls: what the screen showed there, every pixel of it.
    const QRect inside(20, 70, region.width() - 40, region.height() - 90);
    const QImage expected = before.copy(inside.translated(region.topLeft()));
    Difference seen;
    const bool clean = waitFor([&] {
        x.sync();
        // Where the window manager keeps it now.
        if (!(pin = pinOfSize(region.size()))) return false;
        seen = difference(x.screenPixels(inside.translated(pin->topLeft())), expected);
        return seen.pixels == 0;
    });
    if (!clean) {
        const QString folder = qEnvironmentVariable("TOLVA_BUILD_DIR") + QStringLiteral("/artefacts");
        QDir().mkpath(folder);
        const QString name =
            folder + QStringLiteral("/own-window-trace-") + qEnvironmentVariable("TOLVA_X11_WM");
        x.screenPixels(kScreen).save(name + QStringLiteral(".png"));
        expected.save(name + QStringLiteral("-expected.png"));
        if (pin) x.screenPixels(inside.translated(pin->topLeft())).save(name + QStringLiteral("-pinned.png"));
    }
    const QRect where = seen.where.translated(pin.value_or(QRect()).topLeft() + inside.topLeft());
    EXPECT_TRUE(clean) << seen.pixels << " pixels differ from the screen beneath, by up to " << seen.worst
                       << " in a channel, within " << where.width() << "x" << where.height() << "+"
                       << where.x() << "+" << where.y();
    EXPECT_TRUE(program.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
