// x11-layouts: single
//
// The notepad and the mini calendar on a real X server in a light and a
// dark palette; the photographs land in the build folder
// (artefacts/widgets-*.png) for a person to look at.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "calendar/mini_calendar_controller.h"
#include "notes/notes_content_view.h"
#include "notes/notes_store.h"
#include "notes/notes_window_controller.h"
#include "notes/text_save_file_prompt.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/x11_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"
#include "support/hud.h"
#include "support/qt_alert_presenter.h"
#include "support/settings_store.h"
#include "x11/support/screenshot_artefacts.h"

namespace tolva::test {
namespace {

QImage grab(QWidget* window) {
    QTest::qWait(0);
    const QRect area = window->frameGeometry();
    return window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// HSL lightness from 0 (black) to 255 (white); the test takes values below 100 as dark.
int lightness(QRgb c) { return QColor(c).lightness(); }

TEST(WidgetsScreenshotX11Test, NotepadAndCalendarInLightAndDark) {
    QtScheduler scheduler;
    IniDefaultsStore defaults;
    SettingsStore settings{defaults, scheduler};
    X11WindowSystem windows;
    FocusRestorer focus{windows};
    QtAlertPresenter alerts{windows};
    Dialogs dialogs{alerts, focus};
    HUD hud{scheduler, [] { return false; }};
    TextSaveFilePrompt prompt;
    QDir(QDir::tempPath()).mkpath(QStringLiteral("tolva-notes-shot"));
    // The store is moved into the notes controller below, so this pointer is empty afterwards.
    auto store = std::make_unique<NotesStore>(
        NotesFileStore(QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/tolva-notes-shot/notes.txt"))),
        scheduler);
    NotesWindowController notes({settings, scheduler, focus, windows, dialogs, hud, defaults, prompt,
                                 [] { return QPoint(100, 100); }},
                                std::move(store));
    MiniCalendarController calendar({settings, scheduler, focus, windows, [] { return QPoint(100, 100); }});
    // Both backgrounds are made opaque, since a see-through one would mix the desktop's colour
    // into the pixels checked below.
    AppSettings full = settings.settings();
    full.notes.backgroundOpacity = 1.0;
    full.calendar.backgroundOpacity = 1.0;
    settings.setSettings(full);

    const QPalette light = QApplication::style()->standardPalette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");

        notes.show();
        notes.content()->textView()->setPlainText(
            QStringLiteral("Shopping\n- milk\n- bread\n\nCall Alex at 4"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notes.panel()));
        const QImage notepad = grab(notes.panel());
        ASSERT_TRUE(notepad.save(artefactDir() + QStringLiteral("/widgets-notes-%1.png").arg(suffix)));
        const QRect paper = notes.content()->textView()->geometry();
        // The point lies 20 px in from the text view's lower right corner, away from the few lines
        // at the top. The picture starts at the frame's corner, not the client area's, so the
        // offset between them is added: with a frame at (100, 100) and the client area at (101,
        // 120), panel point (180, 180) is picture pixel (181, 200).
        const QPoint inPaper =
            notes.content()->mapTo(notes.panel(), paper.bottomRight() - QPoint(20, 20)) +
            (notes.panel()->geometry().topLeft() - notes.panel()->frameGeometry().topLeft());
        // Comparing with `dark` checks both ways: the light pass needs at least 100, the dark pass
        // less.
        EXPECT_EQ(lightness(notepad.pixel(inPaper)) < 100, dark) << "the paper follows the palette";
        notes.hide();

        calendar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar.panel()));
        // Being exposed is not enough here: a card photographed below full window opacity could
        // show a blended colour.
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendar.panel()->windowOpacity() == 1.0; }));
        const QImage card = grab(calendar.panel());
        ASSERT_TRUE(card.save(artefactDir() + QStringLiteral("/widgets-calendar-%1.png").arg(suffix)));
        EXPECT_EQ(lightness(card.pixel(card.width() / 2, card.height() - 30)) < 100, dark);
        calendar.hide(false);
    }
    // The text is cleared before the flush, so that the sample note is not what gets flushed last.
    notes.content()->textView()->clear();
    notes.flushNote();
}

}  // namespace
}  // namespace tolva::test
