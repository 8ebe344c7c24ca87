/*
 * Checks what pinning makes of clipboard contents and of files: which items come out, with what
 * title and size, and what reason is given when none do. Clipboard cases either hand a QMimeData
 * straight to Pin::items or pass through FakeClipboard with Pin::clipboardWants, as data from
 * another program does. File cases write fixtures into a temporary directory and give their URLs
 * to the synchronous calls or to itemsFromFilesLater, which answers through the event loop. The
 * text card tests draw with textItem and then inspect sizes and pixels.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "platform/fake/fake_clipboard.h"
#include "support/clipboard_pin_content.h"

namespace tolva {
namespace {

namespace Pin = ClipboardPinContent;

// A new QImage has uninitialised pixels, so the fill is what lets later checks compare pixel (0,
// 0) with a known colour.
QImage solidImage(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A format that Qt has no writer for yields an empty array rather than a failure at this point, so
// the tests of readable image types assert that the bytes are not empty before they pin them.
QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Bitwise CRC-32 with the reflected polynomial, starting from all ones and inverted at the end, as
// PNG chunks need it. A PNG header edited without a matching checksum would be rejected as
// corrupt, and the size limits would never be reached.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xEA would widen to 0xFFFFFFEA and disturb the
        // upper 24 bits; the cast keeps it at 0xEA.
        crc ^= quint8(c);
        // Subtracting the low bit from zero builds a mask without a branch: a 1 gives 0xFFFFFFFF
        // and lets the polynomial through, a 0 gives 0 and leaves a plain shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A tiny PNG whose header claims `w` x `h` pixels: decoding it would need
// gigabytes.
QByteArray pngClaimingSize(quint32 w, quint32 h) {
    // Starting from a real 1 x 1 image keeps the signature, the other header fields and the
    // remaining chunks valid, so that the claimed size is what sets the result apart.
    QByteArray png = encode(solidImage(1, 1, Qt::red), "png");
    // The IHDR chunk starts at 8: length(4) "IHDR"(4) width(4) height(4) ...
    auto put = [&](int at, quint32 v) {
        // PNG integers are big-endian, so the highest byte goes first: 60000 is 0x0000EA60 and is
        // written as 00 00 EA 60.
        for (int i = 0; i < 4; ++i) png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, w);
    put(20, h);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 12 + 17 = 29. It has to be computed after both sizes are in
    // place.
    put(29, crc32(png.mid(12, 17)));
    return png;
}

// What Pin from Clipboard reads from another program offering `offered`.
ClipboardSnapshot readAsPinFromClipboard(const std::map<QString, QByteArray>& offered) {
    FakeClipboard clipboard;
    clipboard.setContents(offered);
    ClipboardSnapshot read;
    bool done = false;
    // The callback writes to locals by reference, so it must run before this function returns;
    // `done` shows that the fake answered within the call.
    clipboard.read(Pin::clipboardWants(), 1000, [&](ClipboardSnapshot s) {
        read = std::move(s);
        done = true;
    });
    // EXPECT rather than ASSERT, because ASSERT leaves with a bare return and does not compile in
    // a function that returns a value.
    EXPECT_TRUE(done);
    return read;
}

// GoogleTest builds a new fixture for each test, so every test gets its own empty directory, which
// QTemporaryDir deletes with its contents afterwards. File names can therefore repeat between
// tests, as shot.png does.
class ClipboardPinContentTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The QFile closes when it goes out of scope, which flushes the bytes before the caller gets
    // the path. A second write to the same name replaces the earlier contents.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

// Each block offers a different mix and expects one kind to win outright: files or an image
// suppress the text beside them, and the text gets its turn when the kinds before it give no item.
TEST_F(ClipboardPinContentTest, ClipboardRulesPickTheFirstKindThatGivesItems) {
    const QString png = write(QStringLiteral("shot.png"), encode(solidImage(30, 20, Qt::blue), "png"));
    const QString notes = write(QStringLiteral("notes.txt"), "some notes\n");

    {  // image and text: the image only, at its size
        QMimeData data;
        data.setImageData(solidImage(40, 10, Qt::green));
        data.setText(QStringLiteral("words"));
        const auto items = Pin::items(data);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, QStringLiteral("Clipboard image"));
        EXPECT_EQ(items[0].pointSize, QSizeF(40, 10));
        EXPECT_EQ(items[0].image.pixelColor(0, 0), QColor(Qt::green));
    }
    {  // files and text: the files, in order, titled by name
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(notes)});
        data.setText(QStringLiteral("words"));
        const auto items = Pin::items(data);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].title, QStringLiteral("shot.png"));
        EXPECT_EQ(items[0].pointSize, QSizeF(30, 20));
        EXPECT_EQ(items[1].title, QStringLiteral("notes.txt"));
        // The text file becomes a card with the fixed width of 560, while the PNG before it keeps
        // its own size of 30 x 20.
        EXPECT_EQ(items[1].pointSize.width(), 560);
    }
    {  // files that give nothing fall through to the text; web links are no files
        QMimeData data;
        // The folder is a local URL that yields no item and the https URL is not local, so the
        // list is not empty and yet gives nothing to pin.
        data.setUrls({QUrl::fromLocalFile(dir.path()), QUrl(QStringLiteral("https://example.org/a.png"))});
        data.setText(QStringLiteral("words"));
        const auto items = Pin::items(data);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, QStringLiteral("Clipboard text"));
    }
    {  // PNG data only: the pixel size
        QMimeData data;
        QImage image = solidImage(12, 7, Qt::red);
        // With the ratio of 2 applied, the image would measure 6 x 3.5 points. The expected 12 x 7
        // shows that encoded data is sized at one point per pixel.
        image.setDevicePixelRatio(2.0);
        data.setData(QStringLiteral("image/png"), encode(image, "png"));
        const auto items = Pin::items(data);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, QStringLiteral("Clipboard image"));
        EXPECT_EQ(items[0].pointSize, QSizeF(12, 7));
    }
    {  // undecodable PNG data and blank text: nothing
        QMimeData data;
        data.setData(QStringLiteral("image/png"), "not a png");
        // Text made only of spaces, tabs and line breaks counts as no text, so there is no
        // fallback left after the failed image.
        data.setText(QStringLiteral("  \n\t\n "));
        EXPECT_TRUE(Pin::items(data).empty());
    }
    EXPECT_TRUE(Pin::items(QMimeData()).empty());
}

TEST_F(ClipboardPinContentTest, OversizedClipboardImageIsRefused) {
    QMimeData data;
    // At four bytes per pixel, 60000 x 60000 would take 14.4 GB, so the refusal has to come from
    // the size in the header, before the pixels are decoded.
    data.setData(QStringLiteral("image/png"), pngClaimingSize(60000, 60000));
    EXPECT_TRUE(Pin::items(data).empty());
}

// Another program's clipboard, read as Pin from Clipboard reads it: an image
// that does not decode, or one over the limits, leaves the next image or the
// text to pin.
TEST_F(ClipboardPinContentTest, AClipboardImageThatCannotBePinnedFallsBackToTheNextTypeThenToTheText) {
    const QByteArray png = encode(solidImage(30, 20, Qt::blue), "png");
    const QByteArray jpeg = encode(solidImage(16, 9, Qt::green), "jpeg");
    const QByteArray words("plain words here");
    // A valid header before a body that does not decode.
    const QByteArray broken = png.left(png.size() / 2);
    // An empty title means that no item is expected. A size left as {} is an invalid QSizeF, for
    // which isEmpty() is true, so the size check is skipped for text cards. The map sorts its
    // keys, putting image/jpeg before image/png however a case is written, so the order of the
    // entries carries no preference.
    const struct {
        const char* name;
        std::map<QString, QByteArray> offered;
        QString title;
        QSizeF size;
    } cases[] = {
        {"bytes that are no PNG", {{"image/png", "not a png"}, {"text/plain", words}}, "Clipboard text", {}},
        {"a PNG cut short", {{"image/png", broken}, {"text/plain", words}}, "Clipboard text", {}},
        {"a PNG over the limit",
         {{"image/png", pngClaimingSize(60000, 60000)}, {"text/plain", words}},
         "Clipboard text",
         {}},
        {"a bad PNG before a JPEG",
         {{"image/png", "not a png"}, {"image/jpeg", jpeg}, {"text/plain", words}},
         "Clipboard image",
         {16, 9}},
        {"a good PNG", {{"image/png", png}, {"text/plain", words}}, "Clipboard image", {30, 20}},
        {"a bad PNG alone", {{"image/png", "not a png"}}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot passes through the same Pin::items call as a QMimeData, so this covers both
        // the choice made while reading and the choice made among what was read.
        const auto items = Pin::items(readAsPinFromClipboard(c.offered));
        if (c.title.isEmpty()) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, c.title);
        if (!c.size.isEmpty()) EXPECT_EQ(items[0].pointSize, c.size);
    }
}

// Any type an image reader takes, not only the four most programs offer.
TEST_F(ClipboardPinContentTest, AnotherProgramsClipboardImageOfAnyReadableTypeIsPinned) {
    const QByteArray gif = QByteArray::fromHex(
        "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    const struct {
        const char* type;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"image/webp", encode(solidImage(24, 16, Qt::blue), "webp"), {24, 16}},
        {"image/gif", gif, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Without the WebP plugin the encoded bytes are empty; stopping here tells a missing
        // writer apart from a pin that failed.
        ASSERT_FALSE(c.bytes.isEmpty()) << "no writer for the fixture";
        const auto items = Pin::items(
            readAsPinFromClipboard({{QString::fromLatin1(c.type), c.bytes}, {"text/plain", "words"}}));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, "Clipboard image");
        // Checks the image and not only the title, since the offered text would also give exactly
        // one item if the image were passed over.
        EXPECT_EQ(items[0].image.size(), c.size);
    }
}

// TGA pictures the toolkit's reader turns away (colour-mapped, or true
// colour without the version 2 footer) pin from another program's
// clipboard and from files, with their pixels.
TEST_F(ClipboardPinContentTest, TgaPicturesPinFromTheClipboardAndFromFiles) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // Headers, then a map of the two colours and two indices into it, or the two colours.
        {"colour-mapped", QByteArray::fromHex("00010100000200180000000002000100082044aa889933220001")},
        {"true colour", QByteArray::fromHex("00000200000000000000000002000100182044aa88993322")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(QStringLiteral("%1.tga").arg(QString::fromLatin1(c.name)), c.bytes);
        // An empty string is the answer for a file that can be pinned, so the refusal check and
        // the pinning below must agree on the same file.
        EXPECT_EQ(Pin::fileRefusal(QUrl::fromLocalFile(file)), QString());
        const std::vector<Pin::Item> fromClipboard =
            Pin::items(readAsPinFromClipboard({{"image/x-tga", c.bytes}}));
        const std::vector<Pin::Item> fromFile = Pin::itemsFromFiles({QUrl::fromLocalFile(file)});
        // Both routes are held to the same pixels, so a TGA reader wired into just one of them
        // fails here.
        for (const auto* items : {&fromClipboard, &fromFile}) {
            ASSERT_EQ(items->size(), 1u);
            const QImage& image = items->front().image;
            ASSERT_EQ(image.size(), QSize(2, 1));
            // TGA stores blue first: the file bytes 44 aa 88 must come out as red 0x88, green
            // 0xaa, blue 0x44. qRgb sets alpha to 255, so the pixel must be opaque as well.
            EXPECT_EQ(image.pixel(0, 0), qRgb(0x88, 0xaa, 0x44));
            EXPECT_EQ(image.pixel(1, 0), qRgb(0x22, 0x33, 0x99));
        }
        EXPECT_EQ(fromClipboard.front().title, "Clipboard image");
    }
}

// When nothing pins, an image too large to pin says so; anything else is
// the plain "nothing to pin".
TEST_F(ClipboardPinContentTest, AClipboardImageTooLargeToPinIsToldSo) {
    // The claimed 100 x 100 is harmless, so the padding beyond kMaxFileBytes is what makes this
    // one too large: the message has to cover the byte limit as well as the pixel limit.
    QByteArray overTheReadLimit = pngClaimingSize(100, 100);
    overTheReadLimit.append(QByteArray(Pin::kMaxFileBytes + 16, '\0'));
    const struct {
        const char* name;
        std::map<QString, QByteArray> offered;
        QString refusal;
    } cases[] = {
        {"a PNG of 20000 x 20000",
         {{"image/png", pngClaimingSize(20000, 20000)}},
         "the image is too large to pin"},
        {"a broken PNG beside a small WebP",
         {{"image/png", "not a png"}, {"image/webp", encode(solidImage(4, 4, Qt::red), "webp")}},
         ""},
        {"more bytes than a read takes", {{"image/png", overTheReadLimit}}, "the image is too large to pin"},
        {"bytes that are no image", {{"image/png", "not a png"}}, ""},
        {"text only", {{"text/plain", "  "}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty refusal stands for the plain message, and it is also what comes back when
        // something can be pinned, as with the small WebP beside the broken PNG.
        EXPECT_EQ(Pin::refusal(readAsPinFromClipboard(c.offered)), c.refusal);
    }
}

// The read takes types one after another and stops at the first image that can be pinned, which
// spares the other program from converting the same picture again. By key order image/bmp comes
// before image/png, so its absence shows that the wanted types set the order, not the map.
TEST_F(ClipboardPinContentTest, APinnableImageEndsTheReadBeforeTheOtherImageTypes) {
    FakeClipboard clipboard;
    clipboard.setContents({{"image/png", encode(solidImage(3, 3, Qt::red), "png")},
                           {"image/bmp", encode(solidImage(3, 3, Qt::red), "bmp")},
                           {"text/plain", "words"}});
    std::optional<ClipboardSnapshot> read;
    clipboard.read(Pin::clipboardWants(), 1000, [&](ClipboardSnapshot s) { read = std::move(s); });
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->data.count("image/png"));
    EXPECT_FALSE(read->data.count("image/bmp"));
}

TEST_F(ClipboardPinContentTest, OnePinningOfFilesTakesEachFileOnceAndNoMoreThanItsBudget) {
    const QString png = write(QStringLiteral("shot.png"), encode(solidImage(30, 20, Qt::blue), "png"));
    const QString link = dir.filePath(QStringLiteral("same.png"));
    // A hard link gives the same file a second path, so comparing paths would count two files; the
    // expected single item needs the identity of the file itself.
    ASSERT_EQ(::link(QFile::encodeName(png).constData(), QFile::encodeName(link).constData()), 0);
    QList<QUrl> many;
    // All of these hold the same word in separate files, so recognising duplicates by content
    // would wrongly reduce them to one item.
    for (int i = 0; i < Pin::kMaxItems + 10; ++i)
        many << QUrl::fromLocalFile(write(QStringLiteral("n%1.txt").arg(i), "note"));
    QList<QUrl> sameEightTimes;
    for (int i = 0; i < 8; ++i) sameEightTimes << QUrl::fromLocalFile(png);
    // Repeats do not count as left out: eight mentions of one file give one item and a leftOut of
    // 0, while kMaxItems + 10 different files give kMaxItems items and a leftOut of 10.
    const struct {
        const char* name;
        QList<QUrl> files;
        std::size_t items;
        int leftOut;  // files past the budget, which the user is told about
    } cases[] = {
        {"the same file eight times", sameEightTimes, 1, 0},
        {"a file and a hard link to it", {QUrl::fromLocalFile(png), QUrl::fromLocalFile(link)}, 1, 0},
        {"more files than one pinning takes", many, std::size_t(Pin::kMaxItems), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pin::itemsFromFiles(c.files).size(), c.items);
        const Pin::FilePinning pinning = Pin::pinningOfFiles(c.files);
        EXPECT_EQ(pinning.items.size(), c.items);
        EXPECT_EQ(pinning.leftOut, c.leftOut);
    }
}

// Every image type the "Pin with Tarnwick" desktop entry offers can be
// pinned: each needs its Qt image format plugin installed.
TEST_F(ClipboardPinContentTest, EveryImageTypeTheDesktopEntryOffersIsPinned) {
    QFile entry(QStringLiteral(TOLVA_TESTS_PROJECT_DIR "/resources/app/tarnwick-pin.desktop.in"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList offered;
    // "MimeType=" is nine bytes long, so mid(9) leaves the list separated by semicolons. The empty
    // piece after a closing semicolon fails the image/ prefix test and is dropped.
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            for (const QByteArray& type : line.mid(9).split(';'))
                if (type.startsWith("image/")) offered << QString::fromLatin1(type);
    // Guards the loop below, which would pass without checking anything if the entry had moved its
    // types or the parsing found none.
    ASSERT_GE(offered.size(), 6);
    // The list depends on the format plugins installed where the test runs, so a failure here can
    // point to a missing package rather than to the code.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& type : offered) EXPECT_TRUE(readable.contains(type.toLatin1())) << type.toStdString();

    // A 1x1 red GIF (Qt reads GIF but does not write it).
    const QByteArray gif = QByteArray::fromHex(
        "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    const QImage blue = solidImage(24, 16, QColor(20, 40, 220));
    // The expected colour is part of each case because the GIF is red, while the other files are
    // encoded from the same blue image.
    const struct {
        const char* file;
        QByteArray bytes;
        QSize size;
        QColor colour;
    } cases[] = {
        {"blue.tiff", encode(blue, "tiff"), {24, 16}, QColor(20, 40, 220)},
        {"blue.webp", encode(blue, "webp"), {24, 16}, QColor(20, 40, 220)},
        {"blue.png", encode(blue, "png"), {24, 16}, QColor(20, 40, 220)},
        {"blue.jpg", encode(blue, "jpeg"), {24, 16}, QColor(20, 40, 220)},
        {"blue.bmp", encode(blue, "bmp"), {24, 16}, QColor(20, 40, 220)},
        {"red.gif", gif, {1, 1}, QColor(255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(c.bytes.isEmpty()) << "no writer for the fixture";
        const QString path = write(QString::fromLatin1(c.file), c.bytes);
        EXPECT_EQ(Pin::fileRefusal(QUrl::fromLocalFile(path)), QString());
        const std::vector<Pin::Item> items = Pin::itemsFromFiles({QUrl::fromLocalFile(path)});
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(items[0].image.size(), c.size);
        // With the tolerance of 12, a red of 20 may come back as 8 to 32, which still tells the
        // blue fixture from the red one.
        const QColor got = items[0].image.pixelColor(0, 0);
        // Lossy formats land close to the colour.
        EXPECT_NEAR(got.red(), c.colour.red(), 12);
        EXPECT_NEAR(got.green(), c.colour.green(), 12);
        EXPECT_NEAR(got.blue(), c.colour.blue(), 12);
    }
}

TEST_F(ClipboardPinContentTest, FilesAreReadOnAWorkerAndTheItemsComeBackOnTheCallersThread) {
    const QString png = write(QStringLiteral("shot.png"), encode(solidImage(30, 20, Qt::blue), "png"));
    const QString text = write(QStringLiteral("note.txt"), "a note");
    QObject context;
    std::optional<std::vector<Pin::Item>> items;
    // Filled in by the callback, so that the thread it ran on can be compared with the thread of
    // the test.
    Qt::HANDLE thread = nullptr;
    Pin::itemsFromFilesLater({QUrl::fromLocalFile(png), QUrl::fromLocalFile(text)}, &context,
                             [&](std::vector<Pin::Item> got) {
                                 thread = QThread::currentThreadId();
                                 items = std::move(got);
                             });
    // Waits by processing events, which the answer needs in order to be delivered on this thread;
    // a plain sleep would never let the callback run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return items.has_value(); }));
    EXPECT_EQ(thread, QThread::currentThreadId());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].title, QStringLiteral("shot.png"));
    EXPECT_EQ((*items)[1].title, QStringLiteral("note.txt"));

    // Nobody left to hear it: the answer is dropped.
    bool heard = false;
    {
        // Destroyed at the end of the block, possibly while the worker is still reading, so the
        // context object decides whether the answer is delivered.
        QObject gone;
        Pin::itemsFromFilesLater({QUrl::fromLocalFile(text)}, &gone,
                                 [&](std::vector<Pin::Item>) { heard = true; });
    }
    // First the worker has to finish, then whatever it queued has to be processed. Without both
    // steps `heard` could be false merely because the answer had not arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

TEST_F(ClipboardPinContentTest, FilesThatCannotBePinnedAreSkippedWithoutBlocking) {
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    // The link points to the folder, so what counts is the kind of the target, not the .png ending
    // or the fact that the path is a link.
    QFile::link(dir.filePath(QStringLiteral("folder.png")), dir.filePath(QStringLiteral("link.png")));
    const QString huge = write(QStringLiteral("huge.png"), pngClaimingSize(60000, 60000));
    // The explicit length of 8 keeps the zero byte and what follows it; without it the array would
    // end after the first two bytes.
    const QString binary = write(QStringLiteral("data.bin"), QByteArray("\xff\xfe\x00\x80 bad", 8));
    const QString blank = write(QStringLiteral("blank.txt"), " \n\n ");
    const QString first = write(QStringLiteral("first.txt"), "\n\nhello");
    const QString last = write(QStringLiteral("last.png"), encode(solidImage(5, 6, Qt::black), "png"));

    const QList<QUrl> urls = {
        QUrl::fromLocalFile(fifo),
        QUrl::fromLocalFile(first),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder.png"))),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("link.png"))),
        QUrl::fromLocalFile(huge),
        QUrl::fromLocalFile(binary),
        QUrl::fromLocalFile(blank),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.txt"))),
        QUrl::fromLocalFile(QStringLiteral("/dev/zero")),
        QUrl::fromLocalFile(last),
    };
    // A blocking open of the FIFO or a read of /dev/zero would never return.
    const auto items = Pin::itemsFromFiles(urls);
    // Two of the ten paths survive, the second and the last, so a refused file neither stops the
    // ones after it nor changes their order.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, QStringLiteral("first.txt"));
    EXPECT_EQ(items[1].title, QStringLiteral("last.png"));
    EXPECT_EQ(items[1].pointSize, QSizeF(5, 6));
    EXPECT_TRUE(Pin::itemsFromFiles({}).empty());
}

// Each file that gives no pin says why, so that the user is told more than
// "nothing"; a file that gives a pin has no reason.
TEST_F(ClipboardPinContentTest, EachRefusedFileSaysWhy) {
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    const QString oversized = write(QStringLiteral("oversized.png"), "x");
    // Grows the file to one byte past the limit without holding that much data in memory. Its
    // content is no PNG either, so the expected reason shows that the size is judged first.
    ASSERT_TRUE(QFile::resize(oversized, Pin::kMaxFileBytes + 1));
    // The reasons have an order of precedence: the kind of file, then its size, then its content.
    // A text of kMaxTextBytes + 1 is well under the file limit and fails only once it is treated
    // as text, which its message spells out.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.png")), "the file does not exist"},
        {dir.filePath(QStringLiteral("missing/inside.png")), "the file does not exist"},
        {dir.filePath(QStringLiteral("folder.png")), "it is a folder"},
        {fifo, "it is not a regular file"},
        {QStringLiteral("/dev/zero"), "it is not a regular file"},
        {oversized, "it is larger than 64 MB"},
        {write(QStringLiteral("huge.png"), pngClaimingSize(60000, 60000)), "the image is too large to pin"},
        {write(QStringLiteral("data.bin"), QByteArray("\xff\xfe\x00\x80 bad", 8)),
         "it is neither an image nor text"},
        {write(QStringLiteral("long.txt"), QByteArray(Pin::kMaxTextBytes + 1, 'a')),
         "it is not an image, and as text it is larger than 4 MB"},
        {write(QStringLiteral("empty.txt"), QByteArray()), "the file is empty"},
        {write(QStringLiteral("blank.txt"), " \n\n "), "it holds only blank text"},
        {write(QStringLiteral("note.txt"), "hello"), ""},
        {write(QStringLiteral("shot.png"), encode(solidImage(5, 6, Qt::black), "png")), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pin::fileRefusal(QUrl::fromLocalFile(c.path)), QString::fromUtf8(c.reason))
            << c.path.toStdString();
        // `*c.reason != 0` is true for a non-empty reason, so a file must give no item exactly
        // when it has a reason. This keeps the two functions from drifting apart.
        EXPECT_EQ(Pin::itemsFromFiles({QUrl::fromLocalFile(c.path)}).empty(), *c.reason != 0)
            << c.path.toStdString();
    }
    EXPECT_EQ(Pin::fileRefusal(QUrl(QStringLiteral("https://example.com/a.png"))),
              QStringLiteral("it is not a file on this computer"));
}

TEST_F(ClipboardPinContentTest, FileOverTheSizeCapIsRefused) {
    // One byte over the limit, so the bound itself is tested rather than some far larger size.
    const QString path = write(QStringLiteral("big.txt"), QByteArray(Pin::kMaxTextBytes + 1, 'a'));
    EXPECT_TRUE(Pin::itemsFromFiles({QUrl::fromLocalFile(path)}).empty());
    const QString fits = write(QStringLiteral("fits.txt"), QByteArray(1000, 'a'));
    EXPECT_EQ(Pin::itemsFromFiles({QUrl::fromLocalFile(fits)}).size(), 1u);
}

TEST_F(ClipboardPinContentTest, TextCardHeightFollowsTheTextWithinItsBounds) {
    // The shortest and the longest card: one line is raised to the minimum height of 120, and 400
    // lines are cut off at the maximum of 1200.
    const struct {
        QString text;
        double height;
    } cases[] = {
        {QStringLiteral("one line"), 120},
        {QString(QStringLiteral("line\n")).repeated(400), 1200},
    };
    for (const auto& c : cases) {
        const auto item = Pin::textItem(c.text, QStringLiteral("Clipboard text"));
        EXPECT_EQ(item.pointSize, QSizeF(560, c.height));
        // The image may hold more pixels than points; dividing by its device pixel ratio must give
        // back the size of the card.
        EXPECT_EQ(item.image.deviceIndependentSize(), QSizeF(560, c.height));
    }
    // Between the bounds: the text's own height plus the margins.
    const auto mid = Pin::textItem(QString(QStringLiteral("line\n")).repeated(12), QStringLiteral("t"));
    EXPECT_GT(mid.pointSize.height(), 120);
    EXPECT_LT(mid.pointSize.height(), 1200);
}

TEST_F(ClipboardPinContentTest, AHugeTextShowsTheSameCardAsTheBeginningThatFillsIt) {
    // What lies past a full card is never laid out: the card of the whole
    // text is the card of its beginning, in lines and in characters.
    const struct {
        const char* name;
        QString text;
        QString beginning;
    } cases[] = {
        {"many lines", QString(QStringLiteral("a line of text\n")).repeated(200000),
         QString(QStringLiteral("a line of text\n")).repeated(Pin::kMaxCardLines)},
        {"one long paragraph", QString(QStringLiteral("word ")).repeated(2000000),
         QString(QStringLiteral("word ")).repeated(Pin::kMaxCardCharacters / 5)},
        {"narrow characters", QString(Pin::kMaxCardCharacters * 50, QLatin1Char('i')),
         QString(Pin::kMaxCardCharacters, QLatin1Char('i'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = Pin::textItem(c.text, QStringLiteral("t"));
        const auto beginning = Pin::textItem(c.beginning, QStringLiteral("t"));
        EXPECT_EQ(whole.pointSize, QSizeF(560, 1200)) << "the beginning fills the card";
        // Compares every pixel, so a cap that cut the text too early would show up as a difference
        // at the bottom of the card.
        EXPECT_EQ(whole.image, beginning.image);
    }
}

TEST_F(ClipboardPinContentTest, TextCardIsWhiteWithAGreyBorderAndBlackTextInsideTheMargins) {
    const auto item = Pin::textItem(QStringLiteral("\n\nMMMM WWWW"), QStringLiteral("t"));
    const QImage image = item.image.convertToFormat(QImage::Format_ARGB32);
    const double dpr = image.devicePixelRatio();
    // Takes positions in points and converts them to pixels, so the checks hold at whatever ratio
    // the card was drawn.
    auto at = [&](double x, double y) { return image.pixelColor(int(x * dpr), int(y * dpr)); };
    EXPECT_EQ(at(280, 10), QColor(Qt::white));
    EXPECT_NEAR(at(280, 0).redF(), 0.82, 0.02);
    EXPECT_NEAR(at(0, 60).redF(), 0.82, 0.02);
    // Leading blank lines are kept: the first rows of the text box stay white,
    // the text shows further down, never in the margins.
    int darkRowsTop = 0, firstDarkRow = -1;
    // Scans the text box, which lies 22 points inside the card: from 22 to 560 - 22 = 538 across.
    // A row counts once, at its first dark pixel, hence the break.
    for (int y = int(22 * dpr); y < image.height() - int(22 * dpr); ++y) {
        for (int x = int(22 * dpr); x < int(538 * dpr); ++x) {
            if (image.pixelColor(x, y).lightnessF() < 0.3) {
                if (firstDarkRow < 0) firstDarkRow = y;
                ++darkRowsTop;
                break;
            }
        }
    }
    EXPECT_GT(darkRowsTop, 0);
    // Two blank lines of at least 15 points each push the text below 22 + 30 = 52 points. At a
    // ratio of 2 that means a first dark row beyond 104.
    EXPECT_GT(firstDarkRow / dpr, 22 + 2 * 15);
    // Column 0 belongs to the grey border, so the check of the left margin starts at 1.
    for (int x = 1; x < int(21 * dpr); ++x) EXPECT_EQ(image.pixelColor(x, int(50 * dpr)), QColor(Qt::white));
}

}  // namespace
}  // namespace tolva
