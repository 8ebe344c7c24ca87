// The real program's notepad with the dictionary the scripts install: a
// misspelled word is underlined as it is typed, the words around it are not,
// and a suggestion picked from the context menu mends it.
#include <cstdlib>

#include <gtest/gtest.h>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include "x11/support/program_windows.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The runs of underline red in one row of the note's text, as [first, last]
// columns; the row is the one with the most such pixels.
struct Underlines {
    int row = -1;
    QList<std::pair<int, int>> runs;
};

// The underline's red, blended with the paper where the line is thin; the
// text itself is grey.
bool isUnderlineRed(QRgb c) {
    return qRed(c) > 120 && qRed(c) - qGreen(c) >= 30 && std::abs(qGreen(c) - qBlue(c)) <= 16;
}

Underlines underlinesIn(const QRect& window) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, window.x(), window.y(), window.width(), window.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    const auto red = [&](int x, int y) {
        return y >= 0 && y < shot.height() && isUnderlineRed(shot.pixel(x, y));
    };
    Underlines found;
    int most = 0;
    // The note's text: above the bar, whose Clear button has a red symbol.
    for (int y = 0; y < shot.height() * 2 / 3; ++y) {
        int count = 0;
        for (int x = 0; x < shot.width(); ++x) count += red(x, y);
        if (count > most) {
            most = count;
            found.row = y;
        }
    }
    if (found.row < 0) return found;
    // The wavy line climbs and falls over a few rows: a column is marked
    // where any of them is red, and marks a pixel or two apart join.
    for (int x = 0; x < shot.width(); ++x) {
        bool marked = false;
        for (int dy = -3; dy <= 3 && !marked; ++dy) marked = red(x, found.row + dy);
        if (!marked) continue;
        if (!found.runs.isEmpty() && x - found.runs.last().second <= 3)
            found.runs.last().second = x;
        else
            found.runs.append({x, x});
    }
    return found;
}

TEST(NotesSpellingX11Test, AMisspelledWordIsUnderlinedAndASuggestionMendsIt) {
    QFile::remove(notesFile());
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    const QString notepad = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
    ASSERT_FALSE(notepad.isEmpty()) << program.output().toStdString();
    const QRect frame = windowGeometry(notepad);
    ASSERT_FALSE(frame.isEmpty());

    ASSERT_TRUE(xdotool({"type", "--delay", "15", "The quick brown fox"}));
    ASSERT_TRUE(waitFor([] { return noteBytes() == "The quick brown fox"; })) << noteBytes().toStdString();
    ASSERT_TRUE(xdotool({"type", "--delay", "15", " jumpd over"}));
    Underlines marks;
    const bool oneWord = waitFor([&] { return (marks = underlinesIn(frame)).runs.size() == 1; });
    photographDesktop(QStringLiteral("notes-spelling.png"));
    QString runs;
    for (const auto& [from, to] : marks.runs) runs += QStringLiteral(" %1-%2").arg(from).arg(to);
    ASSERT_TRUE(oneWord) << "one word underlined, found in row " << marks.row << ":" << runs.toStdString();
    // The underline sits under the fifth of six words: right of the middle.
    const auto [first, last] = marks.runs.first();
    EXPECT_GT(first, 40);
    EXPECT_LT(last - first, frame.width() / 3);

    // Right-click on the word, take the first suggestion.
    const QPoint onWord = frame.topLeft() + QPoint((first + last) / 2, marks.row - 8);
    const auto shownWindows = [&] {
        return xdotoolOutput(args({"search", "--onlyvisible", "--pid", program.processId()})).split('\n').size();
    };
    const qsizetype before = shownWindows();
    ASSERT_TRUE(xdotool(args({"mousemove", onWord.x(), onWord.y()})));
    ASSERT_TRUE(xdotool({"click", "3"}));
    ASSERT_TRUE(waitFor([&] { return shownWindows() > before; })) << "the context menu shows";
    ASSERT_TRUE(xdotool({"key", "Down", "Return"}));
    ASSERT_TRUE(waitFor([] {
        const QByteArray note = noteBytes();
        return note.startsWith("The quick brown fox ") && note.endsWith(" over") && !note.contains("jumpd");
    })) << noteBytes().toStdString();
    EXPECT_TRUE(waitFor([&] { return underlinesIn(frame).runs.isEmpty(); }));
}

}  // namespace
}  // namespace tolva::test
