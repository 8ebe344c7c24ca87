/*
 * Checks how a pin's picture reaches a file or the clipboard: encoding it as PNG, asking for a
 * path, writing the bytes and reporting errors. presentSavePanel hands its request to a prompt and
 * finishes in a callback, so those tests answer through ScriptedSavePrompt, while the
 * PngSaveFilePrompt tests open real Qt dialogs. Several tests change state shared by the whole
 * process or user: the default locale, TZ, the file size limit, the clipboard and folders under
 * home. The locale, time zone and size limit are put back before results are checked, so a failed
 * check cannot leak them into later tests.
 */
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWidget>

#include "common/export_error.h"
#include "common/image_exporter.h"
#include "common/png_save_file_prompt.h"
#include "fakes/scripted_save_prompt.h"

namespace tolva {
namespace {

// A picture with distinct pixels everywhere, including partly transparent ones.
QImage patternImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha stays between 56 and 255, so no pixel is fully transparent and its colour
            // still matters. Pixel (2, 3) gets red 74, green 159, blue 5 and alpha 255 - 17 = 238.
            image.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x + y) % 256, 255 - (x * 7 + y) % 200));
        }
    }
    return image;
}

// Naming the format makes other encodings fail to load, which leaves a null image. The result is
// converted to ARGB32 because QImage equality also compares the pixel format.
QImage decode(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers compare against content that is
    // known not to be empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // False on a failed open or a short count. The QFile closes on return, so callers can read the
    // path straight afterwards.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(ExportErrorTest, FixedTexts) {
    EXPECT_EQ(ExportError::emptyImage().message(),
              QStringLiteral("The pin does not contain an image that can be saved."));
    EXPECT_EQ(ExportError::encodingFailed().message(), QStringLiteral("The image could not be encoded as a PNG."));
    // The given reason comes back unchanged as the message, unlike the two fixed texts above.
    EXPECT_EQ(ExportError::writeFailed(QStringLiteral("No space left on device")).message(),
              QStringLiteral("No space left on device"));
}

TEST(ImageExporterTest, PngDecodesToTheIdenticalImage) {
    struct Case {
        const char* name;
        QImage image;
    };
    // RGB32 has no alpha channel, so the pattern's partly transparent pixels become opaque here.
    QImage opaque = patternImage(33, 17).convertToFormat(QImage::Format_RGB32);
    // Premultiplying rounds the colours of translucent pixels. The expectation below is therefore
    // derived from this converted image and not from the original pattern.
    QImage premultiplied = patternImage(20, 40).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Case cases[] = {
        {"straight alpha", patternImage(41, 29)},
        {"opaque", opaque},
        {"premultiplied capture format", premultiplied},
        {"single pixel", patternImage(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> png = ImageExporter::pngData(c.image);
        ASSERT_TRUE(png.has_value());
        // The escape stops after two digits because P is not a hex digit, so this compares the
        // first four bytes of the PNG signature.
        EXPECT_TRUE(png->startsWith("\x89PNG"));
        EXPECT_EQ(decode(*png), c.image.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(ImageExporterTest, PngRecordsThePointSizeAsResolution) {
    struct Case {
        const char* name;
        // The scale is pixels divided by points: 80 / 40 = 2 gives 144 per inch, and 144 / 0.0254
        // rounds to 5669. One side that is not positive discards the size for both axes: in the
        // zero width case the height of 30 would otherwise have given 5669 vertically.
        std::optional<QSizeF> pointSize;
        int dotsPerMeterX;
        int dotsPerMeterY;
    };
    // 72 per inch = 2835 per meter, 144 per inch = 5669 per meter.
    const Case cases[] = {
        {"none", std::nullopt, 2835, 2835},
        {"half the pixels", QSizeF(40, 30), 5669, 5669},
        {"same as the pixels", QSizeF(80, 60), 2835, 2835},
        {"zero width is ignored", QSizeF(0, 30), 2835, 2835},
        {"negative is ignored", QSizeF(-40, -30), 2835, 2835},
    };
    const QImage image = patternImage(80, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> png = ImageExporter::pngData(image, c.pointSize);
        ASSERT_TRUE(png.has_value());
        QBuffer buffer;
        buffer.setData(*png);
        // QImageReader opens the closed buffer for reading by itself. It keeps a pointer to the
        // buffer, which therefore has to be declared first and outlive it.
        QImageReader reader(&buffer, "png");
        const QImage read = reader.read();
        // The point size changes the recorded resolution, not the number of pixels.
        EXPECT_EQ(read.size(), image.size());
        EXPECT_EQ(read.dotsPerMeterX(), c.dotsPerMeterX);
        EXPECT_EQ(read.dotsPerMeterY(), c.dotsPerMeterY);
    }
}

TEST(ImageExporterTest, ImagesWithoutPixelsHaveNoPng) {
    EXPECT_FALSE(ImageExporter::pngData(QImage()).has_value());
    // QImage turns a zero side into a null image, so this reaches the exporter as a null image
    // too, although a height was given.
    EXPECT_FALSE(ImageExporter::pngData(QImage(0, 10, QImage::Format_ARGB32)).has_value());
}

// A save never starts in the folder the program was launched from: the XDG
// Pictures folder when it exists, else the home folder.
TEST(ImageExporterTest, SavesStartInPicturesOrElseHome) {
    const QString home = QDir::homePath();
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The config folder may not exist in a fresh home, and opening user-dirs.dirs for writing
    // below would not create it.
    ASSERT_TRUE(QDir().mkpath(configHome));
    const QString userDirs = configHome + QStringLiteral("/user-dirs.dirs");
    // Clears what an aborted run may have left: an old user-dirs.dirs or either folder would
    // change the first answer.
    QFile::remove(userDirs);
    QDir(home + QStringLiteral("/Pictures")).removeRecursively();
    QDir(home + QStringLiteral("/Bilder")).removeRecursively();

    EXPECT_EQ(ImageExporter::picturesDirectory(), home) << "no Pictures folder";
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Pictures")));
    EXPECT_EQ(ImageExporter::picturesDirectory(), home + QStringLiteral("/Pictures"));

    // The user's own name for the folder wins, once it exists.
    QFile file(userDirs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Closing flushes the line to disk, so the next lookup can read it.
    file.close();
    // Pictures still exists at this point. Once the user's file names another folder, a missing
    // one leads to home and not back to Pictures.
    EXPECT_EQ(ImageExporter::picturesDirectory(), home) << "Bilder does not exist yet";
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Bilder")));
    EXPECT_EQ(ImageExporter::picturesDirectory(), home + QStringLiteral("/Bilder"));

    QFile::remove(userDirs);
    QDir(home + QStringLiteral("/Pictures")).removeRecursively();
    QDir(home + QStringLiteral("/Bilder")).removeRecursively();
}

TEST(ImageExporterTest, DefaultFileNameIgnoresTheUsersLocale) {
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault replaces it.
    const QLocale previous;
    // Egyptian Arabic writes dates with its own digits, so a name formatted through the default
    // locale would not match the ASCII digits expected below.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime when(QDate(2025, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    const QString name = ImageExporter::defaultFileName(when);
    // Nine o'clock shows that the hour is padded to two digits, as 14 above shows the 24-hour
    // clock.
    const QString morning = ImageExporter::defaultFileName(QDateTime(QDate(2024, 12, 31), QTime(9, 0, 0)));
    QLocale::setDefault(previous);
    EXPECT_EQ(name, QStringLiteral("Pin 2025-03-05 at 14.07.09.png"));
    EXPECT_EQ(morning, QStringLiteral("Pin 2024-12-31 at 09.00.00.png"));
}

TEST(ImageExporterTest, DefaultFileNameUsesTheLocalTimeZone) {
    const QByteArray previous = qgetenv("TZ");
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
    // decides whether TZ is put back or removed.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Asia/Kathmandu");
    // Makes the C library read TZ again; changing the variable alone need not affect a zone it has
    // already loaded.
    tzset();
    // Kathmandu is 5 h 45 min ahead of UTC, so 14:07:09 becomes 19:52:09. The odd offset also
    // shows that minutes are converted, not just hours.
    const QDateTime utc(QDate(2025, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    const QString name = ImageExporter::defaultFileName(utc);
    if (hadZone)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(name, QStringLiteral("Pin 2025-03-05 at 19.52.09.png"));
}

TEST(ImageExporterTest, SaveAsksFirstThenWritesExactlyTheImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScriptedSavePrompt prompt;
    QWidget pin;
    // Captures are opaque; the flattened copy is premultiplied, which keeps
    // opaque pixels exact.
    const QImage image = patternImage(64, 48).convertToFormat(QImage::Format_RGB32);
    // The outer optional tells whether the callback ran; the inner one is empty when the user
    // cancelled. A single optional could not tell waiting from cancelled.
    std::optional<std::optional<ImageExporter::SaveResult>> outcome;

    ImageExporter::presentSavePanel(prompt, image, AnnotationDocument{}, QSizeF(32, 24), &pin,
                                    [&](std::optional<ImageExporter::SaveResult> result) { outcome = result; });
    // Asserted, because the checks on lastWindow and lastRequest mean nothing unless the prompt
    // was asked.
    ASSERT_EQ(prompt.asks, 1);
    EXPECT_FALSE(outcome.has_value()) << "the save must wait for the user's answer";
    EXPECT_EQ(prompt.lastWindow, &pin);
    EXPECT_EQ(prompt.lastRequest.title, QStringLiteral("Save pin"));
    EXPECT_EQ(prompt.lastRequest.message, QStringLiteral("Choose where to save the pin."));
    EXPECT_EQ(prompt.lastRequest.directory, ImageExporter::picturesDirectory());
    EXPECT_TRUE(prompt.lastRequest.fileName.startsWith(QStringLiteral("Pin ")));
    EXPECT_TRUE(prompt.lastRequest.fileName.endsWith(QStringLiteral(".png")));

    const QString path = dir.filePath(QStringLiteral("out.png"));
    // Answering runs the save and its callback before it returns, so the outcome can be checked on
    // the next line without an event loop.
    prompt.answerWith(path);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value());
    EXPECT_TRUE((*outcome)->succeeded());
    EXPECT_EQ((*outcome)->filePath, path);
    const QByteArray written = readFile(path);
    const QImage back = decode(written);
    ASSERT_EQ(back.size(), image.size());
    int differing = 0;
    // Counts mismatches so that a bad image gives one failure and not thousands. QImage::pixel
    // reports alpha 255 for RGB32, so the comparison with the decoded ARGB32 pixels covers alpha
    // as well.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) differing += back.pixel(x, y) != image.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // 64 pixels over 32 points is a scale of 2, so the size given to presentSavePanel has reached
    // the file.
    EXPECT_EQ(QImage::fromData(written, "PNG").dotsPerMeterX(), 5669);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.png")})
        << "no temporary file is left behind";
}

TEST(ImageExporterTest, CancelledSaveWritesNothing) {
    QTemporaryDir dir;
    ScriptedSavePrompt prompt;
    int calls = 0;
    // Starts out filled, so finding it empty later proves that the callback delivered the
    // cancellation.
    std::optional<ImageExporter::SaveResult> received = ImageExporter::SaveResult{};
    ImageExporter::presentSavePanel(prompt, patternImage(4, 4), AnnotationDocument{}, std::nullopt, nullptr,
                                    [&](std::optional<ImageExporter::SaveResult> result) {
                                        ++calls;
                                        received = result;
                                    });
    prompt.answerWith(std::nullopt);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(received.has_value());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ImageExporterTest, SavingAnEmptyImageReportsIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.png"));
    // An error comes back as a filled result, which keeps it apart from the empty optional of a
    // cancelled save.
    const auto result = ImageExporter::finishSave(path, QImage(), AnnotationDocument{}, std::nullopt);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->succeeded());
    EXPECT_EQ(result->error, ExportError::emptyImage());
    EXPECT_EQ(result->error->message(), QStringLiteral("The pin does not contain an image that can be saved."));
    EXPECT_FALSE(QFile::exists(path));
}

// Makes every write past `bytes` fail for this process, even for root, and
// undoes that at the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
        // fails with an error that the exporter can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Lowers just the soft limit. The hard limit stays as it was, so the destructor may raise
        // the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes first: were the handler restored before it, a write in between could
        // still raise the signal and end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(ImageExporterTest, FailedWriteReportsTheErrorAndKeepsTheExistingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previous("the picture saved earlier");
    const QImage image = patternImage(200, 200);

    // The disk refuses the new bytes part way through.
    const QString existing = dir.filePath(QStringLiteral("existing.png"));
    ASSERT_TRUE(writeFile(existing, previous));
    std::optional<ImageExporter::SaveResult> full;
    {
        // The scope ends before the checks, so the lower limit covers finishSave alone and not the
        // test's own output. 64 bytes are too few for a PNG of 200 x 200 varied pixels.
        FileSizeLimit limit(64);
        full = ImageExporter::finishSave(existing, image, AnnotationDocument{}, std::nullopt);
    }
    ASSERT_TRUE(full.has_value());
    ASSERT_FALSE(full->succeeded());
    // The wording of the reason depends on the system, so the test compares the kind and asks of
    // the message just that it is not empty.
    EXPECT_EQ(full->error->kind(), ExportError::Kind::writeFailed);
    EXPECT_FALSE(full->error->message().isEmpty());
    EXPECT_EQ(readFile(existing), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.png")});

    // A folder that cannot exist.
    const QString notAFolder = dir.filePath(QStringLiteral("existing.png/out.png"));
    const auto missing = ImageExporter::finishSave(notAFolder, image, AnnotationDocument{}, std::nullopt);
    ASSERT_TRUE(missing.has_value());
    ASSERT_FALSE(missing->succeeded());
    EXPECT_EQ(missing->error->kind(), ExportError::Kind::writeFailed);
    EXPECT_FALSE(missing->error->message().isEmpty());
    EXPECT_EQ(readFile(existing), previous);
}

TEST(ImageExporterTest, CopyPutsPngAndImageDataOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QImage image = patternImage(30, 20);
    ASSERT_TRUE(ImageExporter::copyToClipboard(clipboard, image, QSizeF(15, 10)));
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    EXPECT_EQ(decode(data->data(QStringLiteral("image/png"))), image);
    ASSERT_TRUE(data->hasImage());
    const QImage qtImage = qvariant_cast<QImage>(data->imageData());
    // Converted first because the clipboard's image may use another pixel format, which alone
    // would make the comparison fail.
    EXPECT_EQ(qtImage.convertToFormat(QImage::Format_ARGB32), image);
    // 30 pixels over 15 points give 2.0, so a program pasting the image can show it at its
    // original size.
    EXPECT_DOUBLE_EQ(qtImage.devicePixelRatio(), 2.0);
    EXPECT_FALSE(data->hasText()) << "earlier contents are replaced";
}

TEST(ImageExporterTest, CopyingAnEmptyImageLeavesTheClipboardAlone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Known text goes in first, so that a refused copy which had cleared the clipboard would show
    // up below.
    clipboard->setText(QStringLiteral("kept"));
    EXPECT_FALSE(ImageExporter::copyToClipboard(clipboard, QImage()));
    EXPECT_FALSE(ImageExporter::copyToClipboard(clipboard, QImage(5, 0, QImage::Format_ARGB32)));
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
}

QFileDialog* openDialogOf(QWidget* parent) {
    // Looks through the descendants of the parent, so it finds a dialog opened as a sheet but not
    // a free-standing one. A null parent gives no dialog.
    const auto dialogs = parent ? parent->findChildren<QFileDialog*>() : QList<QFileDialog*>{};
    return dialogs.isEmpty() ? nullptr : dialogs.first();
}

TEST(PngSaveFilePromptTest, OpensASheetOnAVisibleWindowAndAnswersOnce) {
    QTemporaryDir dir;
    QWidget pin;
    pin.resize(200, 150);
    // The prompt attaches its dialog to a window that is visible; the hidden case is tested
    // separately below.
    pin.show();
    PngSaveFilePrompt prompt;
    std::vector<std::optional<QString>> answers;
    ISaveFilePrompt::Request request{QStringLiteral("Save pin"), QStringLiteral("Choose where to save the pin."),
                                     dir.path(), QStringLiteral("Pin 2025-03-05 at 14.07.09.png")};

    prompt.ask(&pin, request, [&](std::optional<QString> path) { answers.push_back(path); });
    QFileDialog* dialog = openDialogOf(&pin);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(answers.empty()) << "ask returns before the user answers";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save pin"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("png"));
    // Canonical paths resolve symbolic links, since the temporary folder may be reached through
    // one.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // accept is protected in QFileDialog but public in QDialog. The cast makes the call compile,
    // and as the method is virtual, QFileDialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(QFileInfo(*answers[0]).fileName(), QStringLiteral("Pin 2025-03-05 at 14.07.09.png"));

    // No event loop runs here, so pending deleteLater calls are carried out by hand. A finished
    // dialog that still hung under the pin could be found in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prompt.ask(&pin, request, [&](std::optional<QString> path) { answers.push_back(path); });
    dialog = openDialogOf(&pin);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // Two answers for two questions: closing the first dialog has not added another one in the
    // meantime.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1].has_value());
}

TEST(PngSaveFilePromptTest, HiddenWindowGetsAFreeStandingDialog) {
    QWidget hiddenPin;
    PngSaveFilePrompt prompt;
    // Starts out filled, so that the empty answer after the rejection must have come from the
    // callback.
    std::optional<QString> answer = QStringLiteral("unset");
    prompt.ask(&hiddenPin, {QStringLiteral("Save pin"), {}, {}, QStringLiteral("a.png")},
               [&](std::optional<QString> path) { answer = path; });
    EXPECT_EQ(openDialogOf(&hiddenPin), nullptr);
    QFileDialog* dialog = nullptr;
    // A dialog without a parent can be found among the top-level widgets. The visibility test
    // passes over closed dialogs that still wait for deletion.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    dialog->reject();
    EXPECT_FALSE(answer.has_value());
}

}  // namespace
}  // namespace tolva
