#include "support/clipboard_pin_content.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QTextDocument>
#include <QThreadPool>

#include "core/local_path.h"
#include "support/log.h"
#include "support/tga_image.h"

namespace tolva::ClipboardPinContent {
namespace {

const QString kClipboardImage = QStringLiteral("Clipboard image");
const QString kClipboardText = QStringLiteral("Clipboard text");

constexpr double kCardWidth = 560;
constexpr double kCardMargin = 22;
constexpr double kTextWidth = kCardWidth - 2 * kCardMargin;  // 516
constexpr double kMinCardHeight = 120;
constexpr double kMaxCardHeight = 1200;

constexpr qint64 kMaxImageBytes = qint64(kMaxImageMegabytes) * 1024 * 1024;

// The toolkit's TGA reader takes only true colour with the version 2 footer
// (and another reader may claim such a file for its own): TGA pictures are
// read by our own reader first, on the clipboard and from files alike.
const QByteArray kTga = QByteArrayLiteral("tga");

// A file named as a TGA picture (".tga", ".vda", …): a TGA file has no
// signature to tell it by.
bool isTgaFile(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name() ==
           QLatin1String("image/x-tga");
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Decodes `bytes` as an image, refusing images whose pixels would need more
// than the allocation limit; the size is checked before anything is decoded.
QImage decodeImage(const QByteArray& bytes, const QByteArray& format = {}) {
    if (format == kTga && TgaImage::size(bytes)) return TgaImage::decode(bytes, kMaxImageBytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(kMaxImageMegabytes);
    if (!reader.canRead()) return {};
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 bytesNeeded = qint64(size.width()) * size.height() * 4;
        if (size.isEmpty() || bytesNeeded > qint64(kMaxImageMegabytes) * 1024 * 1024) return {};
    }
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

// A file's name as the user reads it.
QString fileTitle(const QString& path) { return LocalPath::displayed(QFileInfo(path).fileName()); }

// Opens a regular file of at most `kMaxFileBytes` without ever blocking:
// the file is opened non-blocking and checked on the open descriptor, so a
// FIFO, a device or a folder (also behind a symlink) is refused. `info`
// gets what the descriptor says of the file; `why`, when given, what kept
// the file from being opened.
std::unique_ptr<QFile> openRegularFile(const QString& path, struct stat& info, QString* why = nullptr) {
    auto refuse = [why](const QString& reason) -> std::unique_ptr<QFile> {
        if (why) *why = reason;
        return nullptr;
    };
    const QByteArray native = LocalPath::toBytes(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return refuse(QStringLiteral("the file does not exist"));
        return refuse(QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) {
        ::close(fd);
        if (S_ISDIR(info.st_mode)) return refuse(QStringLiteral("it is a folder"));
        if (!S_ISREG(info.st_mode)) return refuse(QStringLiteral("it is not a regular file"));
        return refuse(QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes / (1024 * 1024)));
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(QStringLiteral("it cannot be read"));
    }
    return file;
}

// The size an image of `format` says it has, read from its header alone:
// nothing when no reader takes `bytes`, an invalid size when the reader
// tells none before it decodes.
std::optional<QSize> headerSize(const QByteArray& bytes, const QByteArray& format) {
    if (format == kTga)
        if (const std::optional<QSize> size = TgaImage::size(bytes)) return size;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (reader.canRead()) return reader.size();
    return std::nullopt;
}

bool fitsTheLimit(QSize size) { return qint64(size.width()) * size.height() * 4 <= kMaxImageBytes; }

// Whether `bytes` start like an image of `format` within the limits; the
// pixels are not decoded.
bool looksLikeImage(const QByteArray& bytes, const QByteArray& format) {
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes) return false;
    const std::optional<QSize> size = headerSize(bytes, format);
    if (!size) return false;
    if (!size->isValid()) return true;
    return !size->isEmpty() && fitsTheLimit(*size);
}

struct ImageType {
    QString mime;
    QByteArray format;
};

// Every image type the toolkit's readers take, PNG, TIFF, JPEG and BMP
// first (what programs that copy images offer), then the rest (WebP, GIF…)
// in the readers' order.
const std::vector<ImageType>& imageTypes() {
    static const std::vector<ImageType> types = [] {
        std::vector<ImageType> out{{QStringLiteral("image/png"), "png"},
                                   {QStringLiteral("image/tiff"), "tiff"},
                                   {QStringLiteral("image/jpeg"), "jpeg"},
                                   {QStringLiteral("image/bmp"), "bmp"}};
        for (const QByteArray& mime : QImageReader::supportedMimeTypes()) {
            const QString name = QString::fromLatin1(mime);
            if (std::any_of(out.begin(), out.end(), [&](const ImageType& t) { return t.mime == name; }))
                continue;
            const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mime);
            out.push_back({name, formats.isEmpty() ? QByteArray() : formats.front()});
        }
        return out;
    }();
    return types;
}

std::optional<Item> imageItem(const QImage& image, const QString& title, bool usePointSize) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    QSizeF pointSize(image.width(), image.height());
    if (usePointSize) {
        const QSizeF points = image.deviceIndependentSize();
        if (points.width() > 0 && points.height() > 0) pointSize = points;
    }
    return Item{image, pointSize, title};
}

// What a file or the clipboard gives before text becomes a card, which
// needs the fonts of the GUI thread.
struct Loaded {
    QImage image;
    bool usePointSize = false;
    QString text;
    QString title;
};

// What one pinning may take in all: so many items and so many bytes of
// decoded pixels.
class Budget {
public:
    bool hasRoomForAnItem() const { return items_ < kMaxItems; }
    bool hasRoomFor(qint64 bytes) const { return hasRoomForAnItem() && bytes_ + bytes <= kMaxTotalImageBytes; }
    void take(qint64 bytes) {
        ++items_;
        bytes_ += bytes;
    }

private:
    int items_ = 0;
    qint64 bytes_ = 0;
};

// Why an image file's pixels were not read: too large to pin at all, or
// more than what is left of one pinning's budget.
enum class ImageRefusal { none, tooLarge, overBudget };

// What keeps an image of `size` (from its header) from being pinned; an
// unknown size is found out by decoding.
ImageRefusal refusalOf(QSize size, const Budget& budget) {
    if (!size.isValid()) return ImageRefusal::none;
    if (size.isEmpty() || !fitsTheLimit(size)) return ImageRefusal::tooLarge;
    if (!budget.hasRoomFor(qint64(size.width()) * size.height() * 4)) return ImageRefusal::overBudget;
    return ImageRefusal::none;
}

// A TGA file, read whole (a regular file within `kMaxFileBytes`) and
// decoded by our own reader.
QImage readTga(QFile& file, const Budget& budget, ImageRefusal* refused) {
    const qint64 length = file.size();
    if (length > kMaxFileBytes) return {};
    // One byte past its length, so that a file that grew meanwhile is refused.
    const QByteArray bytes = file.read(length + 1);
    const std::optional<QSize> size = TgaImage::size(bytes);
    if (!size || bytes.size() > length) return {};
    *refused = refusalOf(*size, budget);
    if (*refused != ImageRefusal::none) return {};
    return TgaImage::decode(bytes, kMaxImageBytes);
}

// The pixels of an image file within the limits; its size is read from its
// header before anything is decoded. Null when it is no image, too large or
// over what is left of the budget.
QImage readImage(QFile& file, const QString& path, const Budget& budget, ImageRefusal* refused) {
    if (isTgaFile(path)) {
        QImage image = readTga(file, budget, refused);
        if (!image.isNull() || *refused != ImageRefusal::none || !file.seek(0)) return image;
    }
    QImageReader reader(&file);
    reader.setAllocationLimit(kMaxImageMegabytes);
    if (!reader.canRead()) return {};
    *refused = refusalOf(reader.size(), budget);
    if (*refused != ImageRefusal::none) return {};
    QImage image;
    if (!reader.read(&image)) return {};
    // "name@2x.png" files carry their density in the name.
    if (path.contains(QLatin1String("@2x."))) image.setDevicePixelRatio(2.0);
    return image;
}

// One file, read only as far as the limits allow: an image is decoded only
// when its header says it fits, and text over its cap is never read. A file
// already taken in this pinning (the same file named twice) gives nothing.
// `overBudget` is set when the file was left out for want of what is left
// of the budget.
std::optional<Loaded> loadFile(const QUrl& url, Budget& budget, std::set<std::pair<dev_t, ino_t>>& taken,
                               bool* overBudget) {
    if (!url.isLocalFile() || !budget.hasRoomForAnItem()) return std::nullopt;
    const QString path = LocalPath::fromUrl(url);
    struct stat info {};
    const std::unique_ptr<QFile> file = openRegularFile(path, info);
    if (!file || !taken.insert({info.st_dev, info.st_ino}).second) return std::nullopt;
    const QString title = fileTitle(path);

    ImageRefusal refused = ImageRefusal::none;
    const QImage image = readImage(*file, path, budget, &refused);
    *overBudget = refused == ImageRefusal::overBudget;
    if (refused != ImageRefusal::none) return std::nullopt;
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        if (!budget.hasRoomFor(image.sizeInBytes())) {
            *overBudget = true;
            return std::nullopt;
        }
        budget.take(image.sizeInBytes());
        return Loaded{image, true, {}, title};
    }
    if (info.st_size > kMaxTextBytes || !file->seek(0)) return std::nullopt;
    // One byte past the cap, so that a file that grew meanwhile is refused.
    const QByteArray bytes = file->read(qint64(info.st_size) + 1);
    if (bytes.size() > kMaxTextBytes || file->error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError() || isBlank(text)) return std::nullopt;
    budget.take(0);
    return Loaded{{}, false, text, title};
}

// Why one file gives no item, read as `loadFile` reads it; empty when it
// gives one.
QString refusalOf(const QUrl& url) {
    if (!url.isLocalFile()) return QStringLiteral("it is not a file on this computer");
    const QString path = LocalPath::fromUrl(url);
    struct stat info {};
    QString why;
    const std::unique_ptr<QFile> file = openRegularFile(path, info, &why);
    if (!file) return why;
    ImageRefusal refused = ImageRefusal::none;
    const QImage image = readImage(*file, path, Budget(), &refused);
    if (refused != ImageRefusal::none) return QStringLiteral("the image is too large to pin");
    if (!image.isNull() && image.width() > 0 && image.height() > 0) return {};
    if (info.st_size > kMaxTextBytes)
        return QStringLiteral("it is not an image, and as text it is larger than %1 MB")
            .arg(kMaxTextBytes / (1024 * 1024));
    if (info.st_size == 0) return QStringLiteral("the file is empty");
    if (!file->seek(0)) return QStringLiteral("it cannot be read");
    const QByteArray bytes = file->read(qint64(info.st_size) + 1);
    if (file->error() != QFileDevice::NoError)
        return QStringLiteral("it cannot be read (%1)").arg(file->errorString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) return QStringLiteral("it is neither an image nor text");
    if (isBlank(text)) return QStringLiteral("it holds only blank text");
    return {};
}

// What a pinning read, before text becomes cards, and how many files it
// left out at its limits.
struct LoadedFiles {
    std::vector<Loaded> loaded;
    int leftOut = 0;
};

LoadedFiles loadFiles(const QList<QUrl>& files) {
    LoadedFiles result;
    Budget budget;
    std::set<std::pair<dev_t, ino_t>> taken;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!budget.hasRoomForAnItem()) {
            result.leftOut += int(files.size() - i);
            break;
        }
        bool overBudget = false;
        if (auto item = loadFile(files[i], budget, taken, &overBudget))
            result.loaded.push_back(std::move(*item));
        if (overBudget) ++result.leftOut;
    }
    if (result.leftOut > 0)
        qCInfo(Log::pins, "%d files were left out: at most %d files and %lld MB of images are pinned at once",
               result.leftOut, kMaxItems, kMaxTotalImageBytes / (1024 * 1024));
    return result;
}

// The clipboard's contents in order (see `items`), without the text cards.
LoadedFiles loadClipboard(const QMimeData& clipboard) {
    // 1. Files (local file URLs only).
    if (clipboard.hasUrls()) {
        QList<QUrl> files;
        for (const QUrl& url : clipboard.urls()) {
            if (url.isLocalFile()) files.append(url);
        }
        if (LoadedFiles fromFiles = loadFiles(files); !fromFiles.loaded.empty()) return fromFiles;
    }
    // 2. An image the platform already decoded.
    if (clipboard.hasImage()) {
        const QImage image = qvariant_cast<QImage>(clipboard.imageData());
        if (!image.isNull()) return {{Loaded{image, true, {}, kClipboardImage}}};
    }
    // 3. PNG, TIFF, JPEG, BMP, then any other image data, at its pixel size.
    for (const ImageType& type : imageTypes()) {
        if (!clipboard.hasFormat(type.mime)) continue;
        const QByteArray data = clipboard.data(type.mime);
        if (data.isEmpty() || data.size() > kMaxFileBytes) continue;
        const QImage image = decodeImage(data, type.format);
        if (!image.isNull()) return {{Loaded{image, false, {}, kClipboardImage}}};
    }
    // 4. Text that is not blank.
    if (clipboard.hasText()) {
        const QString text = clipboard.text();
        if (!isBlank(text)) return {{Loaded{{}, false, text, kClipboardText}}};
    }
    return {};
}

std::vector<Item> finish(std::vector<Loaded> loaded) {
    std::vector<Item> result;
    for (Loaded& l : loaded) {
        if (!l.image.isNull()) {
            if (auto item = imageItem(l.image, l.title, l.usePointSize)) result.push_back(std::move(*item));
        } else {
            result.push_back(textItem(l.text, l.title));
        }
    }
    return result;
}

std::unique_ptr<QMimeData> mimeDataOf(const ClipboardSnapshot& snapshot) {
    auto clipboard = std::make_unique<QMimeData>();
    for (const auto& [type, data] : snapshot.data) {
        // An image cut off is no image; text cut off still begins the same.
        if (snapshot.cut.count(type) && type != QLatin1String("text/plain")) continue;
        clipboard->setData(type, data);
    }
    return clipboard;
}

// Runs `load` on a worker thread; its result becomes items on the thread of
// `context` and goes to `done`, unless `context` is gone by then.
void later(std::function<LoadedFiles()> load, QObject* context, std::function<void(FilePinning)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [load = std::move(load), guard, context, done = std::move(done)]() mutable {
            LoadedFiles loaded = load();
            // The application outlives the pool's work (it waits for it as it
            // goes); the context may not, so it is checked on its own thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done = std::move(done), loaded = std::move(loaded)]() mutable {
                    if (guard) done(FilePinning{finish(std::move(loaded.loaded)), loaded.leftOut});
                },
                Qt::QueuedConnection);
        });
}

}  // namespace

std::vector<Item> itemsFromFiles(const QList<QUrl>& files) { return pinningOfFiles(files).items; }

FilePinning pinningOfFiles(const QList<QUrl>& files) {
    LoadedFiles loaded = loadFiles(files);
    return {finish(std::move(loaded.loaded)), loaded.leftOut};
}

QString fileRefusal(const QUrl& file) { return refusalOf(file); }

void fileRefusalsLater(const QList<QUrl>& files, QObject* context, std::function<void(FileRefusals)> done) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([files, guard, done = std::move(done)]() mutable {
        FileRefusals refusals;
        for (const QUrl& url : files) {
            QString why = refusalOf(url);
            if (why.isEmpty()) continue;
            const QString name =
                url.isLocalFile() ? fileTitle(LocalPath::fromUrl(url)) : url.toDisplayString();
            refusals.emplace_back(name, std::move(why));
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), refusals = std::move(refusals)]() mutable {
                if (guard) done(std::move(refusals));
            },
            Qt::QueuedConnection);
    });
}

std::vector<Item> items(const QMimeData& clipboard) { return finish(loadClipboard(clipboard).loaded); }

void itemsFromFilesLater(const QList<QUrl>& files, QObject* context, std::function<void(std::vector<Item>)> done) {
    pinningOfFilesLater(files, context,
                        [done = std::move(done)](FilePinning pinning) { done(std::move(pinning.items)); });
}

void pinningOfFilesLater(const QList<QUrl>& files, QObject* context, std::function<void(FilePinning)> done) {
    later([files] { return loadFiles(files); }, context, std::move(done));
}

void pinningLater(const ClipboardSnapshot& snapshot, QObject* context,
                  std::function<void(FilePinning)> done) {
    later(
        [snapshot] {
            // Made and dropped on the worker thread it belongs to.
            return loadClipboard(*mimeDataOf(snapshot));
        },
        context, std::move(done));
}

std::vector<ClipboardWant> clipboardWants() {
    std::vector<ClipboardWant> wanted{{QStringLiteral("text/uri-list"), 1024 * 1024, false},
                                      {QStringLiteral("text/plain"), kMaxClipboardTextBytes, false}};
    for (const ImageType& type : imageTypes()) {
        wanted.push_back({type.mime, kMaxFileBytes + 1, true, [name = type.format](const QByteArray& bytes) {
                              return looksLikeImage(bytes, name);
                          }});
    }
    return wanted;
}

std::vector<Item> items(const ClipboardSnapshot& snapshot) { return items(*mimeDataOf(snapshot)); }

QString refusal(const ClipboardSnapshot& snapshot) {
    for (const ImageType& type : imageTypes()) {
        const auto found = snapshot.data.find(type.mime);
        if (found == snapshot.data.end() || found->second.isEmpty()) continue;
        const std::optional<QSize> size = headerSize(found->second, type.format);
        if (!size) continue;
        // More bytes than a read takes, or more pixels than a pin holds.
        if (snapshot.cut.count(type.mime)) return QStringLiteral("the image is too large to pin");
        if (size->isValid() && !fitsTheLimit(*size)) return QStringLiteral("the image is too large to pin");
    }
    return {};
}

Item textItem(const QString& fullText, const QString& title) {
    // The card shows no more than this; laying out the rest would only cost.
    QString text = fullText.left(kMaxCardCharacters);
    qsizetype breakAt = -1;
    for (int line = 0; line < kMaxCardLines; ++line) {
        breakAt = text.indexOf(QLatin1Char('\n'), breakAt + 1);
        if (breakAt < 0) break;
    }
    if (breakAt >= 0) text.truncate(breakAt);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);

    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setPlainText(text);
    document.setTextWidth(kTextWidth);
    const double measured = document.size().height();
    const double height =
        std::clamp(std::ceil(measured) + kCardTextTop + kCardMargin, kMinCardHeight, kMaxCardHeight);

    const double dpr = qGuiApp ? std::max(1.0, qGuiApp->devicePixelRatio()) : 1.0;
    QImage card(int(std::ceil(kCardWidth * dpr)), int(std::ceil(height * dpr)), QImage::Format_ARGB32_Premultiplied);
    if (card.isNull()) {
        QImage fallback(1, 1, QImage::Format_RGBA8888);
        fallback.fill(Qt::transparent);
        return Item{fallback, QSizeF(kCardWidth, height), title};
    }
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::white);
    {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QPen border(QColor::fromRgbF(0.82f, 0.82f, 0.82f));
        border.setWidthF(1.0);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(0, 0, kCardWidth, height).adjusted(0.5, 0.5, -0.5, -0.5));

        const QRectF box(kCardMargin, kCardTextTop, kTextWidth, height - kCardTextTop - kCardMargin);
        painter.translate(box.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), box.size()));
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        context.clip = QRectF(QPointF(0, 0), box.size());
        document.documentLayout()->draw(&painter, context);
    }
    return Item{card, QSizeF(kCardWidth, height), title};
}

}  // namespace tolva::ClipboardPinContent
