// x11-layouts: single
//
// The command palette on a real X server in a light and a dark palette, with
// some actions on (check marks) and some unavailable (faded); the
// photographs land in build/test/artefacts/palette-*.png for a person to
// look at.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "palette/command_palette_grid.h"
#include "palette/command_palette_panel.h"
#include "palette/command_palette_tile.h"
#include "palette/command_palette_view.h"
#include "palette/launcher_controller.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_window_system.h"
#include "support/focus_restorer.h"
#include "support/settings_store.h"

namespace tolva::test {
namespace {

QString artefactDir() {
    QString build = qEnvironmentVariable("TOLVA_BUILD_DIR");
    if (build.isEmpty()) build = QDir::tempPath();
    const QString dir = build + QStringLiteral("/artefacts");
    QDir().mkpath(dir);
    return dir;
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
    p.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x9e));
    return p;
}

int lightness(QRgb c) { return QColor(c).lightness(); }

TEST(CommandPaletteScreenshotX11Test, LightAndDark) {
    QtScheduler scheduler;
    IniDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    X11WindowSystem windows;
    FocusRestorer focus{windows};
    LauncherController palette({settings, scheduler, focus, windows, [] { return QPoint(400, 300); }});
    palette.snapshotProvider = [] {
        LauncherActivity a;
        a.pinCount = 2;
        a.isNotesOpen = true;
        a.isDrawing = true;
        return a;
    };

    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        palette.show();
        QWidget* panel = palette.panel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->windowOpacity() == 1.0; }));
        // The pointer rests on one tile and the keyboard's choice on another.
        CommandPaletteGrid* grid = palette.panel()->view()->grid();
        QTest::mouseMove(grid->tile(QStringLiteral("hotkey.livePin")));
        QTest::keyClick(palette.panel()->view()->filterField(), Qt::Key_Right);
        QTest::qWait(50);
        const QRect area = panel->frameGeometry();
        const QImage shot =
            panel->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        ASSERT_TRUE(shot.save(artefactDir() + QStringLiteral("/palette-%1.png").arg(suffix)));
        // The card between the header and the tiles follows the palette.
        EXPECT_EQ(lightness(shot.pixel(shot.width() / 2, shot.height() - 4)) < 100, dark);
        EXPECT_TRUE(grid->tile(QStringLiteral("hotkey.screenDraw"))->look().checkMark);
        palette.hide();
    }
}

}  // namespace
}  // namespace tolva::test
