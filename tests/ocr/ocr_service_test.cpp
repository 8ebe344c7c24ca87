#include <malloc.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>
#include <tesseract/baseapi.h>

#include "ocr/ocr_backend_module.h"
#include "ocr/ocr_service.h"
#include "ocr/ocr_test_images.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/program_module.h"

namespace tolva {
namespace {

using test::TextFixture;

// Runs the event loop until the service answers (the timer only guards
// against a hang; the wait ends on the answer).
template <typename T, typename Call>
OcrOutcome<T> waitFor(Call call) {
    std::optional<OcrOutcome<T>> answer;
    QObject receiver;
    QEventLoop loop;
    call(&receiver, [&](OcrOutcome<T> outcome) {
        answer = std::move(outcome);
        loop.quit();
    });
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!answer) return OcrError::engineUnavailable(QStringLiteral("no answer"));
    return *answer;
}

OcrOutcome<OcrResult> recognize(OcrService& service, const QImage& image) {
    return waitFor<OcrResult>(
        [&](QObject* r, auto done) { service.recognizeTextAndBarcodes(image, r, done); });
}

// One warm engine for the whole run, gone before Tesseract's own statics.
std::unique_ptr<OcrService>& sharedSlot() {
    static std::unique_ptr<OcrService> service;
    return service;
}

OcrService& sharedService() {
    if (!sharedSlot()) sharedSlot() = std::make_unique<OcrService>();
    return *sharedSlot();
}

class ReleaseSharedService : public testing::Environment {
public:
    void TearDown() override { sharedSlot().reset(); }
};
const auto* const kRelease = testing::AddGlobalTestEnvironment(new ReleaseSharedService);

const QStringList kUiLines = {
    QStringLiteral("Settings were saved to your account at 10:42"),
    QStringLiteral("Open the File menu and choose Export as PDF"),
    QStringLiteral("Quarterly report: revenue up 12% (Q3 2024)"),
};

std::string describe(const TextFixture& f) {
    return QStringLiteral("%1 %2px @%3x %4")
        .arg(f.family)
        .arg(f.pixelSize)
        .arg(f.scale)
        .arg(f.dark ? "dark" : "light")
        .toStdString();
}

TEST(OcrServiceAccuracy, UiTextAtOneAndTwoTimesInLightAndDarkThemes) {
    const QString sans = test::sansFamily();
    const QString serif = test::serifFamily();
    const QString mono = test::monoFamily();
    // Every family at 11 px, every size, both scales and both themes.
    const std::vector<TextFixture> fixtures = {
        {sans, 11, 1, false, kUiLines}, {sans, 11, 1, true, kUiLines},   {sans, 13, 2, false, kUiLines},
        {sans, 16, 1, true, kUiLines},  {serif, 11, 1, false, kUiLines}, {serif, 13, 1, true, kUiLines},
        {serif, 16, 2, true, kUiLines}, {mono, 11, 1, true, kUiLines},   {mono, 13, 2, false, kUiLines},
        {mono, 16, 1, false, kUiLines},
    };
    const QString expected = kUiLines.join(u'\n');
    for (const TextFixture& f : fixtures) {
        const OcrOutcome<OcrResult> outcome = recognize(sharedService(), test::renderText(f));
        ASSERT_TRUE(outcome.ok()) << describe(f) << ": " << outcome.error().message().toStdString();
        const double similarity = test::characterSimilarity(expected, outcome.value().text);
        EXPECT_GE(similarity, 0.98) << describe(f) << "\n" << outcome.value().text.toStdString();
        EXPECT_TRUE(outcome.value().barcodes.isEmpty());
    }
}

TEST(OcrServiceAccuracy, SeveralBarcodesInOneImageAreAllFoundDistinctAndSorted) {
    QImage canvas(900, 420, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.drawImage(20, 20, test::renderQrCode(QStringLiteral("https://example.com/zeta")));
        p.drawImage(330, 20, test::renderQrCode(QStringLiteral("mailto:ann@example.com")));
        // The same payload twice gives it once.
        p.drawImage(620, 20, test::renderQrCode(QStringLiteral("https://example.com/zeta"), 5));
        p.drawImage(40, 300, test::renderCode128(QStringLiteral("TARNWICK-128")));
    }
    const OcrOutcome<OcrResult> outcome = recognize(sharedService(), canvas);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message().toStdString();
    EXPECT_EQ(outcome.value().barcodes,
              (QStringList{QStringLiteral("TARNWICK-128"), QStringLiteral("https://example.com/zeta"),
                           QStringLiteral("mailto:ann@example.com")}));
}

TEST(OcrServiceAccuracy, AnImageWithoutTextGivesNoLinesAndOnlyTheNoTextAnswer) {
    QImage blank(640, 360, QImage::Format_RGB32);
    blank.fill(QColor(0xf0, 0xf0, 0xf0));
    QImage shapes = blank;
    {
        QPainter p(&shapes);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x30, 0x70, 0xd0));
        p.drawRoundedRect(40, 40, 200, 120, 16, 16);
        p.setBrush(QColor(0xd0, 0x50, 0x30));
        p.drawEllipse(320, 80, 160, 160);
        QLinearGradient g(0, 260, 640, 360);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, Qt::darkGray);
        p.fillRect(0, 280, 640, 80, g);
    }
    for (const QImage& image : {blank, shapes}) {
        const OcrOutcome<OcrResult> outcome = recognize(sharedService(), image);
        ASSERT_FALSE(outcome.ok()) << outcome.value().text.toStdString();
        EXPECT_EQ(outcome.error(), OcrError::noText());
        EXPECT_EQ(outcome.error().message(),
                  QStringLiteral("No text or barcode was found in this selection."));
    }
}

TEST(OcrServiceAccuracy, ColumnsReadOneAfterTheOtherAsTheEngineOrdersThem) {
    // Four columns of lines at the same heights, as a full screen of a
    // mail client or a newspaper shows them: each column reads to its end
    // before the next starts.
    const QStringList words = {QStringLiteral("amber"), QStringLiteral("birch"), QStringLiteral("cedar"),
                               QStringLiteral("delta")};
    QImage page(1760, 260, QImage::Format_RGB32);
    page.fill(QColor(0xfb, 0xfb, 0xfb));
    QStringList expected;
    {
        QPainter p(&page);
        QFont font(test::sansFamily());
        font.setPixelSize(16);
        p.setFont(font);
        p.setPen(QColor(0x1d, 0x1d, 0x1f));
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 8; ++row) {
                const QString line =
                    QStringLiteral("%1 line %2 of the %1 column").arg(words[column]).arg(row + 1);
                p.drawText(30 + column * 440, 36 + row * 28, line);
                expected << line;
            }
    }
    const OcrOutcome<OcrResult> outcome = recognize(sharedService(), page);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message().toStdString();
    const double similarity = test::characterSimilarity(expected.join(u'\n'), outcome.value().text);
    EXPECT_GE(similarity, 0.97) << outcome.value().text.toStdString();
}

TEST(OcrServiceAccuracy, ADarkSidebarBesideALightPageReadsAsAColumnOfItsOwn) {
    // A mail program's dark folder list beside its light message, and the
    // same over a gradient: the panel's fill and edge are no text, its light
    // words are read as well as the page's dark ones.
    const QStringList folders = {QStringLiteral("Inbox"), QStringLiteral("Sent mail"),
                                 QStringLiteral("Drafts"), QStringLiteral("Archive")};
    const QStringList message = {QStringLiteral("Dear Ann, the invoice is attached"),
                                 QStringLiteral("Please pay it before the end of May"),
                                 QStringLiteral("Thank you for your order last week"),
                                 QStringLiteral("Kind regards from the whole team")};
    for (const bool gradient : {false, true}) {
        SCOPED_TRACE(gradient ? "over a gradient" : "on an even ground");
        QImage window(900, 200, QImage::Format_RGB32);
        window.fill(QColor(0xfb, 0xfb, 0xfb));
        {
            QPainter p(&window);
            if (gradient) {
                QLinearGradient g(300, 0, 900, 0);
                g.setColorAt(0, QColor(0xff, 0xff, 0xff));
                g.setColorAt(1, QColor(0xc8, 0xcc, 0xd4));
                p.fillRect(300, 0, 600, 200, g);
            }
            p.fillRect(0, 0, 300, 200, QColor(0x20, 0x21, 0x24));
            QFont font(test::sansFamily());
            font.setPixelSize(16);
            p.setFont(font);
            for (int i = 0; i < 4; ++i) {
                p.setPen(QColor(0xe8, 0xea, 0xed));
                p.drawText(24, 40 + 36 * i, folders[i]);
                p.setPen(QColor(0x1d, 0x1d, 0x1f));
                p.drawText(340, 40 + 36 * i, message[i]);
            }
        }
        const OcrOutcome<OcrResult> outcome = recognize(sharedService(), window);
        ASSERT_TRUE(outcome.ok()) << outcome.error().message().toStdString();
        const QString expected = (folders + message).join(u'\n');
        EXPECT_GE(test::characterSimilarity(expected, outcome.value().text), 0.97)
            << outcome.value().text.toStdString();
        EXPECT_EQ(outcome.value().text.count(u'\n'), 7) << outcome.value().text.toStdString();
    }
}

// The words of each line of `text`.
std::vector<QStringList> wordsByLine(const QString& text) {
    std::vector<QStringList> out;
    for (const QString& line : text.split(u'\n')) out.push_back(line.split(u' ', Qt::SkipEmptyParts));
    return out;
}

TEST(OcrServiceAccuracy, ScreenTextOfEverySizeKeepsEveryWordAndEveryLineInItsPlace) {
    // Lines that start with the same word, and log lines whose level stands
    // two spaces apart: the engine takes such first words for a column of
    // their own, and at a scan's resolution drops them.
    QStringList rows;
    for (int i = 1; i <= 12; ++i) rows << QStringLiteral("Row number %1 has words here").arg(i);
    const QStringList logs = {
        QStringLiteral("INFO  server started on port 8080"),
        QStringLiteral("WARN  cache miss for key user"),
        QStringLiteral("INFO  request served in 12 ms"),
        QStringLiteral("ERROR  connection reset by peer"),
        QStringLiteral("DEBUG  retrying the upload now"),
        QStringLiteral("INFO  shutting down cleanly"),
    };
    const QString sans = test::sansFamily();
    const QString mono = test::monoFamily();
    const std::vector<TextFixture> fixtures = {
        {sans, 11, 1, false, rows}, {sans, 13, 1, true, rows},  {sans, 16, 1, false, rows},
        {sans, 20, 1, false, rows}, {sans, 27, 1, false, rows}, {sans, 36, 1, false, rows},
        {sans, 13, 2, false, rows}, {mono, 13, 1, false, logs}, {mono, 16, 1, true, logs},
        {mono, 21, 1, false, logs}, {mono, 16, 2, false, logs},
    };
    for (const TextFixture& f : fixtures) {
        const OcrOutcome<OcrResult> outcome = recognize(sharedService(), test::renderText(f));
        ASSERT_TRUE(outcome.ok()) << describe(f) << ": " << outcome.error().message().toStdString();
        // Spaces between words come out as one.
        QStringList simplified;
        for (const QString& line : f.lines) simplified << line.simplified();
        const QString expected = simplified.join(u'\n');
        const QString& read = outcome.value().text;
        // Every line in its place with all its words (a misread letter may
        // pass; a lost or moved word, or a line cut in two, does not).
        const std::vector<QStringList> want = wordsByLine(expected);
        const std::vector<QStringList> got = wordsByLine(read);
        ASSERT_EQ(got.size(), want.size()) << describe(f) << "\n" << read.toStdString();
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].size(), want[i].size())
                << describe(f) << " line " << i << ": " << read.toStdString();
        }
        EXPECT_GE(test::characterSimilarity(expected, read), 0.98) << describe(f) << "\n"
                                                                   << read.toStdString();
    }
}

TEST(OcrServiceAccuracy, ALineTheRecogniserIsUnsureOfIsReadAgainBeforeItIsGivenUp) {
    // Five lines of a program's version text as xterm's `fixed` font shows
    // them, selected tightly at the left (pixels of a real terminal). Read
    // with its block, the last line, a path of thin strokes, comes under the
    // line filter; read on its own and larger, it is text.
    const QImage terminal(
        QStringLiteral(TOLVA_TESTS_SOURCE_DIR "/ocr/data/terminal-fixed-font-version-text.png"));
    ASSERT_FALSE(terminal.isNull());
    const OcrOutcome<OcrResult> outcome = recognize(sharedService(), terminal);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message().toStdString();
    const QStringList lines = outcome.value().text.split(u'\n');
    ASSERT_EQ(lines.size(), 5) << outcome.value().text.toStdString();
    EXPECT_GE(test::characterSimilarity(QStringLiteral("ftp.gnu.org:/pub/gnu/bash"), lines.back()), 0.75)
        << outcome.value().text.toStdString();
}

// Pixels of real terminals (xterm) with the text they show: every line is
// given, none left out for the recogniser's low confidence, each on its own
// line; and the glyphs of a table in small monospaced type read as drawn (a
// lone "0" in a column of sizes is a zero, not "c:)").
TEST(OcrServiceAccuracy, EveryLineOfATerminalIsGivenAndItsGlyphsReadAsDrawn) {
    struct Case {
        const char* file;
        double lineAlike;  // each line's least likeness to the line shown
        double alike;      // the whole text's
    };
    // The password file in `fixed`, a bitmap font of colons and digits that
    // the command line reads no better than this either.
    const Case cases[] = {{"terminal-fixed-font-password-file", 0.5, 0.83},
                          {"terminal-dejavu-mono-process-table", 0.85, 0.97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString base = QStringLiteral(TOLVA_TESTS_SOURCE_DIR "/ocr/data/") + QLatin1String(c.file);
        const QImage terminal(base + QStringLiteral(".png"));
        QFile shown(base + QStringLiteral(".txt"));
        ASSERT_FALSE(terminal.isNull());
        ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
        QStringList want;
        for (const QString& line : QString::fromUtf8(shown.readAll()).trimmed().split(u'\n'))
            want << line.simplified();
        const OcrOutcome<OcrResult> outcome = recognize(sharedService(), terminal);
        ASSERT_TRUE(outcome.ok()) << outcome.error().message().toStdString();
        QStringList got;
        for (const QString& line : outcome.value().text.split(u'\n')) got << line.simplified();
        ASSERT_EQ(got.size(), want.size()) << outcome.value().text.toStdString();
        EXPECT_GE(test::characterSimilarity(want.join(u'\n'), got.join(u'\n')), c.alike)
            << outcome.value().text.toStdString();
        for (qsizetype i = 0; i < want.size(); ++i)
            EXPECT_GE(test::characterSimilarity(want[i], got[i]), c.lineAlike) << got[i].toStdString();
    }
    // The process table's kernel threads, each with no memory: "0" under
    // VSZ, the fifth field.
    const QImage table(
        QStringLiteral(TOLVA_TESTS_SOURCE_DIR "/ocr/data/terminal-dejavu-mono-process-table.png"));
    const OcrOutcome<OcrResult> outcome = recognize(sharedService(), table);
    ASSERT_TRUE(outcome.ok());
    const QStringList rows = outcome.value().text.split(u'\n');
    ASSERT_GE(rows.size(), 5);
    for (qsizetype row = 2; row <= 4; ++row)
        EXPECT_EQ(rows[row].simplified().section(u' ', 4, 4).toStdString(), "0") << rows[row].toStdString();
}

TEST(OcrServiceAccuracy, ALineCutByTheSelectionsEdgeHidesNoWholeLineBeside) {
    // A terminal's small, tightly set text, smoothed and as a bitmap font
    // draws it; the selection's top (or bottom) edge runs through a line at
    // several heights. Taken for a scan's fine print, such a region read as
    // nothing or as the cut line's fragment alone.
    const QStringList lines = {
        QStringLiteral("$ ls"), QStringLiteral("notes.txt  report.pdf"), QStringLiteral("$ abcecho hello"),
        QStringLiteral("bash: abcecho: command not found"), QStringLiteral("$ echo done")};
    for (const bool smooth : {true, false})
        for (const int pixelSize : {11, 12, 13}) {
            const int pitch = pixelSize + 3;
            QImage terminal(760, 6 * pitch, QImage::Format_RGB32);
            terminal.fill(Qt::white);
            {
                QPainter p(&terminal);
                QFont font(test::monoFamily());
                font.setPixelSize(pixelSize);
                if (!smooth) font.setStyleStrategy(QFont::NoAntialias);
                p.setFont(font);
                p.setPen(Qt::black);
                const int ascent = QFontMetrics(font).ascent();
                for (int i = 0; i < lines.size(); ++i) p.drawText(2, 2 + i * pitch + ascent, lines[i]);
            }
            for (const int cut : {2, 4, 6, 8}) {
                SCOPED_TRACE(testing::Message() << pixelSize << " px" << (smooth ? "" : " bitmap") << ", cut "
                                                << cut << " px into the line");
                // From inside "notes.txt …" down to below "bash: …".
                const int top = 2 + pitch + cut;
                const QImage topCut = terminal.copy(0, top, 760, 2 + 4 * pitch - top);
                const OcrOutcome<OcrResult> below = recognize(sharedService(), topCut);
                ASSERT_TRUE(below.ok()) << below.error().message().toStdString();
                const QStringList belowLines = below.value().text.split(u'\n');
                ASSERT_GE(belowLines.size(), 2) << below.value().text.toStdString();
                // The whole lines, last; a letter may be misread.
                EXPECT_GE(test::characterSimilarity(lines.mid(2, 2).join(u'\n'),
                                                    belowLines.mid(belowLines.size() - 2).join(u'\n')),
                          0.95)
                    << below.value().text.toStdString();
                // From above "$ abcecho" down into "$ echo done".
                const QImage bottomCut = terminal.copy(0, 2 + 2 * pitch - 2, 760, 2 * pitch + 2 + cut);
                const OcrOutcome<OcrResult> above = recognize(sharedService(), bottomCut);
                ASSERT_TRUE(above.ok()) << above.error().message().toStdString();
                const QStringList aboveLines = above.value().text.split(u'\n');
                ASSERT_GE(aboveLines.size(), 2) << above.value().text.toStdString();
                EXPECT_GE(
                    test::characterSimilarity(lines.mid(2, 2).join(u'\n'), aboveLines.mid(0, 2).join(u'\n')),
                    0.95)
                    << above.value().text.toStdString();
            }
        }
}

// The threads of this process now.
int threadCount() {
    int n = 0;
    for (QDirIterator it(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();
         it.next())
        ++n;
    return n;
}

TEST(OcrService, AReadRunsOnItsOneWorkerAndIdleRecognizersAreReleasedWithIt) {
    FakeScheduler clock;
    int released = 0;
    // A recogniser that reads on its calling thread alone.
    OcrService service(&clock, {{}, "eng", 1}, 1, [&] { ++released; });
    const QImage image = test::renderText({test::sansFamily(), 16, 1, false, kUiLines});
    const int before = threadCount();
    ASSERT_TRUE(recognize(service, image).ok());
    // No team of threads is started for the engine's parallel loops (they
    // only spun), and none is left behind: the worker alone.
    EXPECT_LE(threadCount(), before + 1);
    EXPECT_EQ(service.warmRecognizers(), 1);

    clock.advance(OcrService::kIdleSeconds - 1);
    EXPECT_EQ(service.warmRecognizers(), 1) << "kept warm while reads may follow";
    ASSERT_TRUE(recognize(service, image).ok());
    clock.advance(OcrService::kIdleSeconds - 1);
    EXPECT_EQ(service.warmRecognizers(), 1) << "every read starts the wait again";
    clock.advance(2);
    EXPECT_EQ(service.warmRecognizers(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return released == 1; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= before; }, 30000)) << "the worker ends too";

    // The next read makes a new recogniser.
    const OcrOutcome<OcrResult> again = recognize(service, image);
    ASSERT_TRUE(again.ok());
    EXPECT_GE(test::characterSimilarity(kUiLines.join(u'\n'), again.value().text), 0.98);
    EXPECT_EQ(service.warmRecognizers(), 1);
}

// A recogniser that shares its reads out keeps its helper threads, asleep,
// while it is warm, and they end with it.
TEST(OcrService, ARecognizersHelperThreadsSleepBetweenReadsAndEndWithIt) {
    FakeScheduler clock;
    int released = 0;
    OcrService service(&clock, {{}, "eng", 3}, 1, [&] { ++released; });
    QStringList rows;
    for (int i = 1; i <= 12; ++i) rows << QStringLiteral("Row number %1 has words here").arg(i);
    const QImage image = test::renderText({test::sansFamily(), 13, 1, false, rows});
    // Qt shares large image conversions out on its own pool: its threads are
    // made first and kept for the test, so that they count in neither side.
    QThreadPool* qtPool = QThreadPool::globalInstance();
    const int qtExpiry = qtPool->expiryTimeout();
    qtPool->setExpiryTimeout(-1);
    (void)QImage(2000, 2000, QImage::Format_RGB32)
        .scaled(4000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
    const int before = threadCount();
    ASSERT_TRUE(recognize(service, image).ok());
    ASSERT_TRUE(recognize(service, image).ok());
    EXPECT_LE(threadCount(), before + 3) << "the worker and two helpers, no team of the engine's loops";
    // Asleep: a second without reads costs far less than one spinning
    // thread would (a whole core); the margin leaves room for a slow or
    // loaded machine and the sanitizers' own threads.
    timespec start{}, end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    QTest::qWait(1000);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    EXPECT_LT(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9, 0.5);
    clock.advance(OcrService::kIdleSeconds + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return released == 1; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= before; }, 30000)) << "the helpers end too";
    qtPool->setExpiryTimeout(qtExpiry);
}

// Once its last recogniser is released the engine keeps none of the language
// data in its own cache, which would stay for the rest of the run (the
// library is never unloaded). Megabytes of dictionaries for English.
TEST(OcrService, ReleasedRecognizersLeaveNoLanguageDataInTheEnginesCache) {
    sharedSlot().reset();
    FakeScheduler clock;
    int released = 0;
    OcrService service(&clock, {}, 1, [&] { ++released; });
    const QImage image = test::renderText({test::sansFamily(), 16, 1, false, kUiLines});
    const auto readAndRelease = [&] {
        const int before = released;
        EXPECT_TRUE(recognize(service, image).ok());
        clock.advance(OcrService::kIdleSeconds + 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return released == before + 1; }, 30000));
    };
    // What the engine makes once in a process comes with the first read.
    readAndRelease();
    tesseract::TessBaseAPI::ClearPersistentCache();
    const std::size_t inUse = mallinfo2().uordblks;

    readAndRelease();
    EXPECT_LT(double(mallinfo2().uordblks), double(inUse) + 512 * 1024)
        << "in use before the read " << inUse << " bytes, after its release " << mallinfo2().uordblks;
}

bool mapped(const QString& path) {
    const std::vector<QString> files = ProgramModule::mappedFiles();
    return std::find(files.begin(), files.end(), QFileInfo(path).canonicalFilePath()) != files.end();
}

// The real module this build made: opened by the first read, closed with the
// idle recogniser (its file leaves the process), opened again by the next
// read, which reads as well as the first.
TEST(OcrService, TheModuleIsClosedWithTheIdleRecognizerAndTheNextReadOpensItAgain) {
    const QString path = QStringLiteral(TOLVA_OCR_MODULE);
    OcrBackendModule module({path});
    FakeScheduler clock;
    int released = 0;
    OcrService service(
        &clock, {}, 1, [&] { ++released; }, &module);
    const QImage image = test::renderText({test::sansFamily(), 16, 1, false, kUiLines});
    EXPECT_FALSE(module.isOpen()) << "nothing is opened before the first read";

    const OcrOutcome<OcrResult> first = recognize(service, image);
    ASSERT_TRUE(first.ok()) << first.error().message().toStdString();
    EXPECT_TRUE(module.isOpen());
    EXPECT_TRUE(mapped(path));
    clock.advance(OcrService::kIdleSeconds - 1);
    EXPECT_TRUE(module.isOpen()) << "kept while reads may follow";
    clock.advance(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return released == 1; }, 30000));
    EXPECT_FALSE(module.isOpen());
    EXPECT_FALSE(mapped(path)) << "the module's file is gone from the process";

    const OcrOutcome<OcrResult> again = recognize(service, image);
    ASSERT_TRUE(again.ok()) << again.error().message().toStdString();
    EXPECT_GE(test::characterSimilarity(kUiLines.join(u'\n'), again.value().text), 0.98);
    EXPECT_EQ(again.value().text, first.value().text);
    EXPECT_EQ(module.timesOpened(), 2);
    EXPECT_TRUE(module.isOpen());
}

TEST(OcrService, RecognizeTextFallsBackToBarcodePayloadsOnePerLine) {
    QImage canvas(700, 320, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.drawImage(20, 20, test::renderQrCode(QStringLiteral("second")));
        p.drawImage(360, 20, test::renderQrCode(QStringLiteral("first")));
    }
    const OcrOutcome<QString> text =
        waitFor<QString>([&](QObject* r, auto done) { sharedService().recognizeText(canvas, r, done); });
    ASSERT_TRUE(text.ok()) << text.error().message().toStdString();
    EXPECT_EQ(text.value(), QStringLiteral("first\nsecond"));
}

TEST(OcrService, TextOfPrefersTextThenBarcodesThenNoText) {
    EXPECT_EQ(OcrService::textOf(OcrResult{QStringLiteral("t"), {QStringLiteral("b")}}).value(),
              QStringLiteral("t"));
    EXPECT_EQ(OcrService::textOf(OcrResult{{}, {QStringLiteral("a"), QStringLiteral("b")}}).value(),
              QStringLiteral("a\nb"));
    EXPECT_EQ(OcrService::textOf(OcrResult{}).error(), OcrError::noText());
    const OcrError broken = OcrError::engineUnavailable(QStringLiteral("why"));
    EXPECT_EQ(OcrService::textOf(broken).error(), broken);
}

TEST(OcrService, MissingLanguageDataIsAnEngineErrorWithItsCauseNeverNoText) {
    QTemporaryDir empty;
    OcrService service(nullptr,
                       OcrRecognizerConfig{QDir(empty.path()).absolutePath().toLocal8Bit() + '/', "eng"});
    const OcrOutcome<OcrResult> outcome =
        recognize(service, test::renderText({test::sansFamily(), 16, 1, false, kUiLines}));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind(), OcrError::Kind::engineUnavailable);
    EXPECT_EQ(outcome.error().message(), QStringLiteral("Text recognition is not available."));
    ASSERT_TRUE(outcome.error().failureReason().has_value());
    EXPECT_TRUE(outcome.error().failureReason()->contains(QStringLiteral("\u201Ceng\u201D")));
    EXPECT_TRUE(outcome.error().failureReason()->contains(empty.path()));
}

TEST(OcrService, AnswerIsDroppedWhenTheReceiverIsGone) {
    bool called = false;
    {
        QObject receiver;
        sharedService().recognizeTextAndBarcodes(test::renderQrCode(QStringLiteral("x")), &receiver,
                                                 [&](OcrOutcome<OcrResult>) { called = true; });
    }
    sharedService().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tolva
