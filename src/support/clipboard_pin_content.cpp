#include "support/clipboard_pin_content.h"

#include <cmath>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QStringDecoder>
#include <QTextDocument>

namespace tolva::ClipboardPinContent {
namespace {

const QString kClipboardImage = QStringLiteral("Clipboard image");
const QString kClipboardText = QStringLiteral("Clipboard text");

constexpr double kCardWidth = 560;
constexpr double kCardMargin = 22;
constexpr double kTextWidth = kCardWidth - 2 * kCardMargin;  // 516
constexpr double kMinCardHeight = 120;
constexpr double kMaxCardHeight = 1200;

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Decodes `bytes` as an image, refusing images whose pixels would need more
// than the allocation limit; the size is checked before anything is decoded.
QImage decodeImage(const QByteArray& bytes, const QByteArray& format = {}) {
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

// Reads a regular file of at most `kMaxFileBytes` without ever blocking: the
// file is opened non-blocking and checked on the open descriptor, so a FIFO,
// a device or a folder (also behind a symlink) is refused.
std::optional<QByteArray> readRegularFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Read at most one byte past the cap so a file that grew is refused too,
    // in pieces: asking for the whole cap at once would reserve 64 MiB for
    // every file, however small.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size) + 1);
    char piece[64 * 1024];
    while (bytes.size() <= kMaxFileBytes) {
        const qint64 n = file.read(piece, qint64(sizeof piece));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(piece, qsizetype(n));
    }
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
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

std::optional<Item> fileItem(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    const QString title = QFileInfo(path).fileName();

    if (QImage image = decodeImage(*bytes); !image.isNull()) {
        // "name@2x.png" files carry their density in the name.
        if (path.contains(QLatin1String("@2x."))) image.setDevicePixelRatio(2.0);
        if (auto item = imageItem(image, title, true)) return item;
    }
    if (bytes->size() > kMaxTextBytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    if (decoder.hasError() || isBlank(text)) return std::nullopt;
    return textItem(text, title);
}

}  // namespace

std::vector<Item> itemsFromFiles(const QList<QUrl>& files) {
    std::vector<Item> result;
    for (const QUrl& url : files) {
        if (auto item = fileItem(url)) result.push_back(std::move(*item));
    }
    return result;
}

std::vector<Item> items(const QMimeData& clipboard) {
    // 1. Files (local file URLs only).
    if (clipboard.hasUrls()) {
        QList<QUrl> files;
        for (const QUrl& url : clipboard.urls()) {
            if (url.isLocalFile()) files.append(url);
        }
        if (std::vector<Item> fromFiles = itemsFromFiles(files); !fromFiles.empty()) return fromFiles;
    }
    // 2. An image the platform already decoded.
    if (clipboard.hasImage()) {
        const QImage image = qvariant_cast<QImage>(clipboard.imageData());
        if (auto item = imageItem(image, kClipboardImage, true)) return {std::move(*item)};
    }
    // 3. PNG, TIFF, JPEG, then BMP data, at its pixel size.
    static const std::pair<const char*, const char*> kFormats[] = {
        {"image/png", "png"}, {"image/tiff", "tiff"}, {"image/jpeg", "jpeg"}, {"image/bmp", "bmp"}};
    for (const auto& [mime, format] : kFormats) {
        const QString type = QString::fromLatin1(mime);
        if (!clipboard.hasFormat(type)) continue;
        const QByteArray data = clipboard.data(type);
        if (data.isEmpty() || data.size() > kMaxFileBytes) continue;
        if (auto item = imageItem(decodeImage(data, format), kClipboardImage, false)) return {std::move(*item)};
    }
    // 4. Text that is not blank.
    if (clipboard.hasText()) {
        const QString text = clipboard.text();
        if (!isBlank(text)) return {textItem(text, kClipboardText)};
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
