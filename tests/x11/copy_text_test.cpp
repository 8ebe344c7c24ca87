// x11-layouts: side
//
// "Copy Text from Screen" end to end with the real program: another program
// shows text, the copy-text shortcut (xdotool) freezes the screens, a drag
// picks the text, the clipboard (read back with xclip) holds what Tesseract
// read, and the preview shows in the corner of the display with the actions
// for the link and the e-mail address in the text; Escape, a sideways drag or
// its timeout closes it. A region without text says so and leaves the
// clipboard alone. Screens people copy from (rows that start alike, log
// lines, a page of columns, a selection that cuts a line, monospaced rows
// with numbers, mixed sizes down to 10 px, a file listing in a real xterm,
// terminals and dialogs of real programs with tables, listings and an icon)
// come out word for word in reading order, each screen row one line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include "core/app_settings.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/x11/x11_window_list.h"
#include "support/settings_store.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/program_screens.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/text_screens.h"
#include "x11/support/tray_host.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QRect kMonitorA(0, 0, 1600, 900);
const QRect kTextArea(200, 150, 700, 160);
// The preview: 380 wide, 20 in from the right and bottom of monitor A.
constexpr int kPreviewWidth = 380;

// `lines` one under another, 50 px apart.
QImage textPicture(const QStringList& lines = {QStringLiteral("Pay the invoice at https://example.com/pay"),
                                               QStringLiteral("Questions go to ann@example.com")}) {
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QImage image(kTextArea.size(), QImage::Format_RGB32);
    image.fill(QColor(0xfb, 0xfb, 0xfb));
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(QColor(0x1d, 0x1d, 0x1f));
    for (int i = 0; i < lines.size(); ++i) p.drawText(20, 40 + 50 * i, lines[i]);
    return image;
}

// The runs of rows with ink in the preview's body (16 px in from its sides,
// from 44 px below its top to 84 px above its bottom less the 44): one per
// line of text drawn. Ink is anything far from the card's own colour.
int inkedRowRuns(const QImage& preview) {
    const int paper = qGray(preview.pixel(8, 50));
    int runs = 0;
    bool inRun = false;
    for (int y = 44; y < preview.height() - 40; ++y) {
        bool ink = false;
        for (int x = 16; x < preview.width() - 16 && !ink; ++x)
            ink = std::abs(qGray(preview.pixel(x, y)) - paper) > 80;
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    return runs;
}

// What the CLIPBOARD holds now, read by another program.
std::optional<QString> clipboardText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!xclip.waitForStarted(5000)) return std::nullopt;
    if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
        xclip.kill();
        xclip.waitForFinished(1000);
        return std::nullopt;
    }
    if (xclip.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

void putOnClipboard(const QString& text) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(5000));
}

// The program's ordinary windows (pins, the preview, alerts) now showing.
std::vector<QRect> ownFrames() {
    std::vector<QRect> out;
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect)
            out.push_back(w.frame.toRect());
    return out;
}

// A mapped override-redirect window of exactly the monitor's size.
bool overlayShownOn(ForeignXClient& x, QRect monitor) {
    bool found = false;
    xcb_connection_t* c = x.connection();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        found = a && g && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                QRect(g->x, g->y, g->width, g->height) == monitor;
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return found;
}

// The selection overlay over both monitors.
bool overlayShown(ForeignXClient& x) {
    return overlayShownOn(x, kMonitorA) && overlayShownOn(x, QRect(1600, 0, 1280, 1024));
}

std::optional<QRect> previewFrame() {
    for (const QRect& r : ownFrames())
        if (r.width() == kPreviewWidth) return r;
    return std::nullopt;
}

// A mail program the desktop knows, so that "Email …" has a handler.
void installMailHandler() {
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(apps);
    QFile desktop(apps + QStringLiteral("/test-mail.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write(
        "[Desktop Entry]\nType=Application\nName=Test Mail\nExec=true %u\n"
        "MimeType=x-scheme-handler/mailto;\n");
    desktop.close();
    QFile defaults(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
}

class CopyTextTest : public ::testing::Test {
protected:
    void start(std::int64_t autoDismissSeconds, const QStringList& lines = {}) {
        ASSERT_TRUE(x.ok());
        installMailHandler();
        seedSettings([&](AppSettings& s) { s.capture.ocrPreviewAutoDismissSeconds = autoDismissSeconds; });
        x.setRootBackground(QColor(0xfb, 0xfb, 0xfb));
        const QImage picture = lines.isEmpty() ? textPicture() : textPicture(lines);
        text = x.showPattern(kTextArea, [&picture](int px, int py) {
            return picture.pixel(px - kTextArea.x(), py - kTextArea.y());
        });
        x.sync();
        ASSERT_TRUE(tray.started());
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Started Tarnwick"), 10000))
            << program.output().toStdString();
    }

    // The copy-text shortcut, then a drag over `region`.
    void copyText(QRect region) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+o")}));
        ASSERT_TRUE(waitUntil([this] { return overlayShown(x); }, 10000)) << program.output().toStdString();
        ASSERT_TRUE(xdotool(args({"mousemove", region.left(), region.top()})));
        ASSERT_TRUE(xdotool(args({"mousedown", 1})));
        ASSERT_TRUE(xdotool(args({"mousemove", region.center().x(), region.center().y()})));
        ASSERT_TRUE(xdotool(args({"mousemove", region.right() + 1, region.bottom() + 1})));
        ASSERT_TRUE(xdotool(args({"mouseup", 1})));
    }

    // Replaces the text on screen with `picture` at `area`.
    void showText(QRect area, const QImage& picture) {
        if (text) x.destroyWindow(text);
        text = x.showPattern(
            area, [&picture, area](int px, int py) { return picture.pixel(px - area.x(), py - area.y()); });
        x.sync();
    }

    // Copies the text of `region` and returns what reached the clipboard.
    std::optional<QString> copiedFrom(QRect region) {
        putOnClipboard(QStringLiteral("before"));
        copyText(region);
        std::optional<QString> copied;
        waitUntil(
            [&] {
                copied = clipboardText();
                return copied && *copied != QStringLiteral("before");
            },
            60000);
        return copied;
    }

    ForeignXClient x;
    xcb_window_t text = 0;
    TrayHost tray;
    TarnwickProcess program;
};

TEST_F(CopyTextTest, DraggedTextReachesTheClipboardAndThePreviewOffersItsLinks) {
    start(0);
    putOnClipboard(QStringLiteral("before"));
    copyText(kTextArea);
    std::optional<QString> copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = clipboardText();
            return copied && copied->contains(QStringLiteral("ann@example.com"));
        },
        30000))
        << (copied ? copied->toStdString() : "(nothing)") << program.output().toStdString();
    EXPECT_TRUE(copied->contains(QStringLiteral("https://example.com/pay"))) << copied->toStdString();
    EXPECT_TRUE(copied->startsWith(QStringLiteral("Pay the invoice"))) << copied->toStdString();

    std::optional<QRect> preview;
    ASSERT_TRUE(waitUntil([&] { return (preview = previewFrame()).has_value(); }, 10000))
        << program.output().toStdString();
    EXPECT_EQ(preview->right() + 1, kMonitorA.right() + 1 - 20);
    EXPECT_EQ(preview->bottom() + 1, kMonitorA.bottom() + 1 - 20);

    // "Actions": open the link, copy it, write the e-mail, then search and
    // Markdown.
    const QRect underActions(preview->left() + kPreviewWidth - 198, preview->top() + 40, 160, 80);
    const QImage before = x.screenPixels(underActions);
    ASSERT_TRUE(
        xdotool(args({"mousemove", preview->left() + kPreviewWidth - 198 + 32, preview->top() + 18})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    EXPECT_TRUE(program.waitForOutput(
        QStringLiteral("Actions menu: safari link envelope  magnifyingglass text.alignleft"), 10000))
        << program.output().toStdString();
    // The menu with its symbols, once it covers the preview's body.
    if (waitUntil([&] { return x.screenPixels(underActions) != before; }, 10000))
        photographDesktop(QStringLiteral("copy-text-actions-menu.png"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));

    // A click gives the preview the keyboard; Escape closes it.
    ASSERT_TRUE(xdotool(args({"mousemove", preview->left() + 60, preview->top() + 50})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !previewFrame().has_value(); }, 10000))
        << program.output().toStdString();
}

// The program lets the recogniser and its module go once no text has been
// read for a while; the next copy opens the module again and reads as well
// as the first.
TEST_F(CopyTextTest, AfterTheRecognizerWasLetGoTheNextCopyOpensItAgainAndReadsAsWell) {
    start(0);
    const std::optional<QString> first = copiedFrom(kTextArea);
    ASSERT_TRUE(first && first->contains(QStringLiteral("ann@example.com")))
        << (first ? first->toStdString() : "(nothing)") << program.output().toStdString();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Closed the text recognition module"), 90000))
        << program.output().toStdString();

    const std::optional<QString> again = copiedFrom(kTextArea);
    ASSERT_TRUE(again.has_value()) << program.output().toStdString();
    EXPECT_EQ(again->toStdString(), first->toStdString());
    EXPECT_EQ(program.output().count(QStringLiteral("Opened the text recognition module")), 2)
        << program.output().toStdString();
}

TEST_F(CopyTextTest, ThePreviewShowsEachCopiedLineOnALineOfItsOwn) {
    // Short lines that would fit on one line of the preview together.
    start(0, {QStringLiteral("Meet on"), QStringLiteral("Thursday"), QStringLiteral("at noon")});
    copyText(kTextArea);
    std::optional<QString> copied;
    ASSERT_TRUE(waitUntil(
        [&] {
            copied = clipboardText();
            return copied && copied->contains(QStringLiteral("noon"));
        },
        30000))
        << (copied ? copied->toStdString() : "(nothing)") << program.output().toStdString();
    EXPECT_EQ(*copied, QStringLiteral("Meet on\nThursday\nat noon"));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Preview shows 3 lines"), 10000))
        << program.output().toStdString();
    std::optional<QRect> preview;
    ASSERT_TRUE(waitUntil([&] { return (preview = previewFrame()).has_value(); }, 10000));
    // Photographed once it has faded in: three lines of ink in the body.
    int runs = 0;
    EXPECT_TRUE(waitUntil([&] { return (runs = inkedRowRuns(x.screenPixels(*preview))) == 3; }, 10000))
        << runs << " lines of ink";
    photographDesktop(QStringLiteral("copy-text-preview-lines.png"));
}

TEST_F(CopyTextTest, ThePreviewClosesAfterItsTimeAndARegionWithoutTextChangesNothing) {
    start(2);
    copyText(kTextArea);
    ASSERT_TRUE(waitUntil([&] { return previewFrame().has_value(); }, 30000))
        << program.output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !previewFrame().has_value(); }, 10000));

    putOnClipboard(QStringLiteral("kept"));
    copyText(QRect(1000, 500, 300, 200));
    // The alert "Could not copy text" with the reason, as a window of ours.
    ASSERT_TRUE(waitUntil([&] { return !ownFrames().empty(); }, 30000)) << program.output().toStdString();
    EXPECT_EQ(clipboardText().value_or(QString()), QStringLiteral("kept"));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitUntil([&] { return ownFrames().empty(); }, 10000));
}

TEST_F(CopyTextTest, ADragSidewaysWithTheMouseDismissesThePreview) {
    start(0);
    copyText(kTextArea);
    std::optional<QRect> preview;
    ASSERT_TRUE(waitUntil([&] { return (preview = previewFrame()).has_value(); }, 30000))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool(args({"mousemove", preview->left() + 60, preview->top() + 50})));
    ASSERT_TRUE(xdotool(args({"mousedown", 1})));
    ASSERT_TRUE(xdotool(args({"mousemove", preview->left() + 80, preview->top() + 52})));
    ASSERT_TRUE(xdotool(args({"mousemove", preview->left() + 140, preview->top() + 54})));
    ASSERT_TRUE(xdotool(args({"mouseup", 1})));
    EXPECT_TRUE(waitUntil([&] { return !previewFrame().has_value(); }, 10000))
        << program.output().toStdString();
}

TEST_F(CopyTextTest, CommonScreensReachTheClipboardWordForWordInReadingOrder) {
    start(0);
    QStringList rows;
    for (int i = 1; i <= 16; ++i) rows << QStringLiteral("Row number %1 has words here").arg(i);
    const QStringList logs = {
        QStringLiteral("INFO  server started on port 8080"),
        QStringLiteral("WARN  cache miss for key user"),
        QStringLiteral("INFO  request served in 12 ms"),
        QStringLiteral("ERROR  connection reset by peer"),
        QStringLiteral("DEBUG  retrying the upload now"),
        QStringLiteral("INFO  shutting down cleanly"),
    };
    // The recogniser gives one space between words.
    QStringList oneSpaced;
    for (const QString& line : logs) oneSpaced << line.simplified();
    // Four columns of eight lines, as a newspaper page or a board shows them.
    const TextScreen page = fourColumnPage();
    // A terminal: the selection's top edge cuts through "notes.txt …".
    const QStringList terminal = {QStringLiteral("$ ls"), QStringLiteral("notes.txt  report.pdf"),
                                  QStringLiteral("$ abcecho hello"),
                                  QStringLiteral("bash: abcecho: command not found")};
    struct Case {
        const char* what;
        QRect area;
        QImage picture;
        QRect selection;
        QString expected;  // the clipboard, or how it ends where a cut line may add a fragment
        bool whole;
    };
    const QRect rowsArea(40, 20, 520, 560);
    const QRect logsArea(40, 60, 700, 300);
    const QRect pageArea(20, 60, 1560, 300);
    const QRect terminalArea(0, 100, 760, 200);
    const Case cases[] = {
        {"lines that start with the same word", rowsArea,
         renderedLines(rowsArea.size(), "DejaVuSans.ttf", 20, rows, 20, 20, 33), rowsArea, rows.join(u'\n'),
         true},
        {"log lines with two spaces after the level", logsArea,
         renderedLines(logsArea.size(), "DejaVuSansMono.ttf", 21, logs), logsArea, oneSpaced.join(u'\n'),
         true},
        {"a page of four columns", pageArea, page.picture, pageArea, page.truth.join(u'\n'), true},
        {"a selection whose top edge cuts a line", terminalArea,
         renderedLines(terminalArea.size(), "DejaVuSansMono.ttf", 13, terminal, 2, 2, 16, Qt::white,
                       Qt::black),
         QRect(0, terminalArea.top() + 2 + 16 + 9, 760, 45), terminal.mid(2, 2).join(u'\n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showText(c.area, c.picture);
        const std::optional<QString> copied = copiedFrom(c.selection);
        ASSERT_TRUE(copied.has_value()) << program.output().toStdString();
        if (c.whole)
            EXPECT_EQ(copied->toStdString(), c.expected.toStdString());
        else
            EXPECT_TRUE(copied->endsWith(c.expected)) << copied->toStdString();
        // The preview of this copy, before the next copy replaces it.
        ASSERT_TRUE(waitUntil([&] { return previewFrame().has_value(); }, 10000))
            << program.output().toStdString();
    }
}

// The text's lines with one space between words (the recogniser gives one).
QStringList simplifiedLines(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(u'\n')) out << line.simplified();
    return out;
}

// The runs of rows of `image` with ink (far from its first pixel's grey):
// the lines a terminal shows, top and bottom, in the image's pixels.
std::vector<std::pair<int, int>> inkedRows(const QImage& image) {
    const int paper = qGray(image.pixel(image.width() / 2, 4));
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int y = 0; y <= image.height(); ++y) {
        bool ink = false;
        for (int x = 8; y < image.height() && x < image.width() - 8 && !ink; ++x)
            ink = std::abs(qGray(image.pixel(x, y)) - paper) > 100;
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            runs.push_back({start, y});
            start = -1;
        }
    }
    return runs;
}

// The screens people copy from most, each copied with a drag: every word of
// the text shown reaches the clipboard in reading order, each line of the
// screen one line of the clipboard. Pixels drawn in the fonts the suite
// installs; a terminal's listing in a real xterm.
TEST_F(CopyTextTest, ScreensPeopleCopyFromKeepEveryWordOnItsRowInReadingOrder) {
    start(0);
    const QRect mixedArea(60, 80, 760, 330);
    const TextScreen mixed = mixedSizesScreen(mixedArea.size());
    const TextScreen page = fourColumnPage();
    struct Case {
        const char* what;
        QRect area;
        QImage picture;
        QRect selection;  // with some of the screen's empty ground around the text
        QStringList truth;
    };
    const QRect monoArea(40, 60, 760, 300);
    const QRect proseArea(40, 40, 1100, 620);
    const QRect pageArea(20, 60, 1560, 300);
    const Case cases[] = {
        {"monospaced lines with numbers", monoArea,
         renderedLines(monoArea.size(), "DejaVuSansMono.ttf", 19, numberedRows(8), 20, 20, 28),
         monoArea.adjusted(10, 8, -300, -20), numberedRows(8)},
        {"8 prose lines that start with the same word", proseArea,
         renderedLines(proseArea.size(), "DejaVuSans.ttf", 27, numberedRows(8), 250, 50, 40),
         QRect(270, 80, 830, 220 + 140), numberedRows(8)},
        {"16 prose lines that start with the same word", proseArea,
         renderedLines(proseArea.size(), "DejaVuSans.ttf", 20, numberedRows(16), 250, 50, 33),
         QRect(270, 80, 830, 560), numberedRows(16)},
        {"mixed sizes down to 10 px", mixedArea, mixed.picture, mixedArea, mixed.truth},
        {"a page of four columns", pageArea, page.picture, pageArea, page.truth},
    };
    auto check = [this](const QRect& selection, const QStringList& truth) {
        const std::optional<QString> copied = copiedFrom(selection);
        ASSERT_TRUE(copied.has_value()) << program.output().toStdString();
        const QStringList got = simplifiedLines(*copied);
        const QStringList want = simplifiedLines(truth.join(u'\n'));
        const double alike = textSimilarity(want.join(u'\n'), got.join(u'\n'));
        std::printf("%.3f alike the text shown\n", alike);
        // A letter may be misread; a lost word or line, or one out of
        // order, makes the figure fall well below this.
        EXPECT_GE(alike, 0.95) << copied->toStdString();
        ASSERT_EQ(got.size(), want.size()) << "no line split or merged\n" << copied->toStdString();
        for (qsizetype i = 0; i < want.size(); ++i)
            EXPECT_GE(textSimilarity(want[i], got[i]), 0.8) << "line " << i << ": " << got[i].toStdString();
        // The preview of this copy, before the next copy replaces it.
        ASSERT_TRUE(waitUntil([&] { return previewFrame().has_value(); }, 10000))
            << program.output().toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showText(c.area, c.picture);
        check(c.selection, c.truth);
    }

    // A file listing with columns of numbers in a real xterm.
    SCOPED_TRACE("a terminal's file listing in an xterm");
    if (text) x.destroyWindow(text);
    text = 0;
    const QStringList listing = {
        QStringLiteral("total 60"),
        QStringLiteral("drwxr-xr-x  2 root root  4096 Mar 14 09:12 aclocal"),
        QStringLiteral("drwxr-xr-x  3 root root  4096 Mar 14 09:12 alsa"),
        QStringLiteral("drwxr-xr-x  5 root root  4096 Jun 02 17:40 alsa-ucm-conf"),
        QStringLiteral("drwxr-xr-x  2 root root 12288 Nov 30 08:05 applications"),
        QStringLiteral("drwxr-xr-x  4 root root  4096 Mar 14 09:12 apport"),
        QStringLiteral("-rw-r--r--  1 root root  1840 Jan 21 11:03 bash-completion.sh"),
        QStringLiteral("drwxr-xr-x  2 root root  4096 Mar 14 09:12 bug"),
        QStringLiteral("-rwxr-xr-x  1 root root 23552 Feb 08 16:27 build-tools"),
        QStringLiteral("drwxr-xr-x 13 root root  4096 Mar 14 09:12 cmake"),
        QStringLiteral("lrwxrwxrwx  1 root root    21 Apr 19 13:55 config -> ../etc/config.d"),
        QStringLiteral("-rw-r--r--  1 ann  staff  930 Jul 04 10:19 notes.txt"),
        QStringLiteral("drwxr-xr-x  8 root root  4096 Oct 11 22:48 doc-base"),
        QStringLiteral("-rw-------  1 ann  staff 65536 Dec 24 07:30 report.pdf"),
        QStringLiteral("drwxr-xr-x  2 root root  4096 Mar 14 09:12 zoneinfo"),
    };
    const QString listingFile = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/listing.txt");
    {
        QFile f(listingFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((listing.join(u'\n') + u'\n').toUtf8());
    }
    QProcess xterm;
    // Its cursor hidden, as in a pager; DejaVu Sans Mono 11, black on white.
    xterm.start(QStringLiteral("xterm"),
                {"-title", "Listing", "-geometry", "80x20+100+100", "-fa", "DejaVu Sans Mono", "-fs", "11",
                 "-bg", "white", "-fg", "black", "-e", "sh", "-c",
                 "printf '\\033[?25l'; cat \"$0\"; exec sleep 600", listingFile});
    ASSERT_TRUE(xterm.waitForStarted(5000));
    std::uint32_t terminal = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ListedWindow& w : X11WindowList().frontToBack())
                if (w.name == QStringLiteral("Listing") && !w.hidden) terminal = w.id;
            return terminal != 0;
        },
        10000));
    // The terminal's own window, inside the window manager's frame.
    std::optional<QRect> frame;
    {
        xcb_connection_t* c = x.connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, terminal), nullptr);
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, terminal, x.root(), 0, 0),
                                                   nullptr);
        if (g && at) frame = QRect(at->dst_x, at->dst_y, g->width, g->height);
        std::free(g);
        std::free(at);
    }
    ASSERT_TRUE(frame.has_value());
    // Once the terminal shows every line of the listing.
    std::vector<std::pair<int, int>> rows;
    ASSERT_TRUE(waitUntil(
        [&] { return (rows = inkedRows(x.screenPixels(*frame))).size() >= std::size_t(listing.size()); },
        10000))
        << rows.size() << " lines of ink";
    // From the frame's left edge, a few pixels above the first line, to a
    // few below the last: as a user drags over the listing.
    const QRect listed(frame->left(), frame->top() + rows.front().first - 4, std::min(frame->width(), 720),
                       rows[std::size_t(listing.size() - 1)].second - rows.front().first + 8);
    photographDesktop(QStringLiteral("copy-text-xterm-listing.png"));
    check(listed, listing);
    xterm.kill();
    xterm.waitForFinished(2000);
}

// What `tesseract` on the command line reads from `pixels` in page
// segmentation mode `psm`.
QString commandLineText(const QImage& pixels, const char* psm) {
    const QString path = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/command-line.png");
    pixels.save(path);
    QProcess tesseract;
    tesseract.setStandardErrorFile(QProcess::nullDevice());
    tesseract.start(QStringLiteral("tesseract"),
                    {path, QStringLiteral("stdout"), QStringLiteral("--psm"), QString::fromLatin1(psm)});
    if (!tesseract.waitForFinished(60000)) {
        tesseract.kill();
        tesseract.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

// The words of `lines` that `found` holds too, as a share of them.
double wordsFound(const QStringList& lines, const QStringList& found) {
    QStringList words = lines.join(u' ').split(u' ', Qt::SkipEmptyParts);
    QStringList pool = found.join(u' ').split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return 1;
    int hits = 0;
    for (const QString& word : words)
        if (const qsizetype at = pool.indexOf(word); at >= 0) {
            pool.removeAt(at);
            ++hits;
        }
    return double(hits) / double(words.size());
}

// Real programs' windows, each copied with a drag over its text: terminals
// showing `ls -l` of a folder with symlinks, a process table, package
// listings under their header and rule, a disk table with one long name, a
// user table aligned by `column -t`, a password file of 25 lines and a disk
// table of sizes (fields apart by one to a dozen spaces) in DejaVu Sans Mono
// and in xterm's `fixed` font, a zenity list with columns and a zenity
// question and warning beside their icons. Each row of the screen is one
// line of the clipboard, with all of its cells in order; every line the
// program shows is there, its characters read right; the icon adds no text.
// Beside our figures (the words' order, each line's characters), the command
// line's on the same pixels.
TEST_F(CopyTextTest, RowsOfTerminalsAndDialogsOfRealProgramsStayWholeAndNoLineIsLost) {
    ASSERT_NO_FATAL_FAILURE(start(0));
    if (text) x.destroyWindow(text);
    text = 0;
    x.sync();
    ProgramScreens programs;
    for (const QString& name : ProgramScreens::names()) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<ProgramScreen> screen = programs.show(name);
        ASSERT_TRUE(screen.has_value()) << "the program did not show";
        const std::optional<QString> copied = copiedFrom(screen->text);
        ASSERT_TRUE(copied.has_value()) << program.output().toStdString();
        // Rules of "=" and "-" are no words; the recogniser gives one space
        // between words.
        const QStringList want = ProgramScreens::wordLines(screen->truth.join(u'\n'));
        const QStringList got = ProgramScreens::wordLines(*copied);
        const auto alike = [&want](const QString& text) {
            return textSimilarity(want.join(u'\n'), ProgramScreens::wordLines(text).join(u'\n'));
        };
        const double ours = alike(*copied);
        const auto characters = [&want](const QString& text) {
            return charactersAlike(want, ProgramScreens::wordLines(text));
        };
        const double oursChars = characters(*copied);
        const QString four = commandLineText(screen->pixels, "4"), six = commandLineText(screen->pixels, "6");
        const double bestOrder = std::max(alike(four), alike(six));
        const double bestChars = std::max(characters(four), characters(six));
        std::printf(
            "%-34s ours %.3f order %.3f chars (%lld of %lld lines, %.2f of the words); tesseract --psm 4 "
            "%.3f %.3f (%lld lines), --psm 6 %.3f %.3f (%lld lines)\n",
            qPrintable(name), ours, oursChars, qlonglong(got.size()), qlonglong(want.size()),
            wordsFound(want, got), alike(four), characters(four),
            qlonglong(ProgramScreens::wordLines(four).size()), alike(six), characters(six),
            qlonglong(ProgramScreens::wordLines(six).size()));
        std::fflush(stdout);
        // A row torn at its gaps gives more lines, and lines of a column
        // each; a lost line, fewer.
        EXPECT_EQ(got.size(), want.size()) << copied->toStdString();
        // A letter may be misread here and there; a torn row, a lost or
        // added word or line, one out of order, falls far below these. Each
        // line's characters are read as well as the command line reads them
        // on the same pixels, less a few letters; where the glyphs
        // themselves are hard to read (bitmap type with many colons), that
        // is the measure.
        EXPECT_GE(ours, 0.85) << copied->toStdString();
        EXPECT_GE(oursChars, std::min(0.9, bestChars - 0.03)) << copied->toStdString();
        EXPECT_GE(ours, bestOrder - 0.03) << copied->toStdString();
        if (got.size() == want.size()) {
            for (qsizetype i = 0; i < want.size(); ++i)
                EXPECT_GE(textSimilarity(want[i], got[i]), 0.6)
                    << "line " << i << ": " << got[i].toStdString();
        }
        // The text starts with its first word: an icon beside it adds none.
        // (A first line of one word is held to the line's measure above.)
        ASSERT_FALSE(got.isEmpty()) << copied->toStdString();
        if (want.front().contains(u' ')) {
            EXPECT_GE(textSimilarity(want.front().section(u' ', 0, 0), got.front().section(u' ', 0, 0)), 0.8)
                << got.front().toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return previewFrame().has_value(); }, 10000))
            << program.output().toStdString();
        if (name == QStringLiteral("zenity question"))
            photographDesktop(QStringLiteral("copy-text-question-dialog.png"));
    }
}

TEST_F(CopyTextTest, TheTranslationSectionIsOpenWhileTheConsentQuestionIsAsked) {
    start(0);
    copyText(kTextArea);
    std::optional<QRect> preview;
    ASSERT_TRUE(waitUntil([&] { return (preview = previewFrame()).has_value(); }, 30000))
        << program.output().toStdString();
    const QRect closed = *preview;
    // "Translate", 126 px in from the preview's right edge, 90 wide.
    ASSERT_TRUE(xdotool(args({"mousemove", closed.right() + 1 - 126 + 45, closed.top() + 18})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    // The question, a window of ours beside the preview.
    ASSERT_TRUE(waitUntil([&] { return ownFrames().size() >= 2; }, 10000)) << program.output().toStdString();
    std::optional<QRect> open;
    EXPECT_TRUE(waitUntil(
        [&] {
            open = previewFrame();
            return open && open->height() == closed.height() + 162;
        },
        10000))
        << "the section is laid out while the question is open";
    if (open) {
        EXPECT_EQ(open->bottom(), closed.bottom()) << "it grows at its top";
    }
    photographDesktop(QStringLiteral("copy-text-preview-consent.png"));
    // Refused: the section closes again.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil(
        [&] {
            open = previewFrame();
            return ownFrames().size() == 1 && open && open->height() == closed.height();
        },
        10000))
        << program.output().toStdString();
}

}  // namespace
}  // namespace tolva::test
