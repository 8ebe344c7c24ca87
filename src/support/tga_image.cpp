#include "support/tga_image.h"

#include <algorithm>
#include <vector>

namespace tolva {

namespace {

constexpr qint64 kHeaderBytes = 18;

struct Header {
    int idLength = 0;
    int mapType = 0;
    int type = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int pixelBits = 0;
    int alphaBits = 0;
    bool rightToLeft = false;
    bool topToBottom = false;

    // 1 colour-mapped, 2 true colour, 3 grey; 8 more when run-length coded.
    int kind() const { return type & 7; }
    bool runLength() const { return type & 8; }
    int pixelBytes() const { return (pixelBits + 7) / 8; }
    int mapEntryBytes() const { return (mapEntryBits + 7) / 8; }
    qint64 mapOffset() const { return kHeaderBytes + idLength; }
    qint64 pixelOffset() const { return mapOffset() + (mapType ? qint64(mapLength) * mapEntryBytes() : 0); }
    qint64 pixelCount() const { return qint64(width) * height; }
    // Whether colours of `bits` carry alpha: the header counts its alpha
    // bits, and an opaque picture says none.
    bool alphaIn(int bits) const { return (bits == 32 && alphaBits > 0) || (bits == 16 && alphaBits == 1); }
    bool hasAlpha() const { return alphaIn(kind() == 1 ? mapEntryBits : pixelBits); }
};

int u16(const QByteArray& bytes, qint64 at) { return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8); }

bool isColourDepth(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

bool isConsistent(const Header& h) {
    if (h.mapType > 1 || h.width == 0 || h.height == 0) return false;
    if (h.mapType == 0 && h.mapLength != 0) return false;
    if (h.mapType == 1 && (h.mapLength == 0 || !isColourDepth(h.mapEntryBits))) return false;
    switch (h.kind()) {
        case 1:
            return h.mapType == 1 && h.pixelBits == 8;
        case 2:
            return isColourDepth(h.pixelBits);
        case 3:
            return h.pixelBits == 8;
        default:
            return false;
    }
}

std::optional<Header> readHeader(const QByteArray& bytes) {
    if (bytes.size() < kHeaderBytes) return std::nullopt;
    Header h;
    h.idLength = quint8(bytes[0]);
    h.mapType = quint8(bytes[1]);
    h.type = quint8(bytes[2]);
    h.mapFirst = u16(bytes, 3);
    h.mapLength = u16(bytes, 5);
    h.mapEntryBits = quint8(bytes[7]);
    h.width = u16(bytes, 12);
    h.height = u16(bytes, 14);
    h.pixelBits = quint8(bytes[16]);
    const int descriptor = quint8(bytes[17]);
    h.alphaBits = descriptor & 0x0f;
    h.rightToLeft = descriptor & 0x10;
    h.topToBottom = descriptor & 0x20;
    // The two top bits asked for interleaved rows, which nothing writes.
    if ((descriptor & 0xc0) || (h.type & ~0x0b) || !isConsistent(h)) return std::nullopt;
    // Plain pixels are all there; coded ones are checked as they are read.
    const qint64 least = h.pixelOffset() + (h.runLength() ? 1 : h.pixelCount() * h.pixelBytes());
    if (qint64(bytes.size()) < least) return std::nullopt;
    return h;
}

int fiveToEight(int c) { return (c << 3) | (c >> 2); }

// One colour of `bits` at `p`, stored blue first.
QRgb colourAt(const uchar* p, int bits, bool alpha) {
    switch (bits) {
        case 15:
        case 16: {
            const int v = p[0] | (p[1] << 8);
            const int a = alpha ? ((v & 0x8000) ? 255 : 0) : 255;
            return qRgba(fiveToEight((v >> 10) & 31), fiveToEight((v >> 5) & 31), fiveToEight(v & 31), a);
        }
        case 24:
            return qRgb(p[2], p[1], p[0]);
        default:
            return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
}

// Turns the pixels of the file, in its order, into colours.
class PixelReader {
public:
    PixelReader(const Header& h, const QByteArray& bytes) : h_(h) {
        if (h.kind() != 1) return;
        const auto* map = reinterpret_cast<const uchar*>(bytes.constData()) + h.mapOffset();
        palette_.reserve(std::size_t(h.mapLength));
        for (int i = 0; i < h.mapLength; ++i)
            palette_.push_back(colourAt(map + qint64(i) * h.mapEntryBytes(), h.mapEntryBits, h.hasAlpha()));
    }

    std::optional<QRgb> colour(const uchar* p) const {
        switch (h_.kind()) {
            case 1: {
                const int index = int(p[0]) - h_.mapFirst;
                if (index < 0 || index >= int(palette_.size())) return std::nullopt;
                return palette_[std::size_t(index)];
            }
            case 2:
                return colourAt(p, h_.pixelBits, h_.hasAlpha());
            default:
                return qRgb(p[0], p[0], p[0]);
        }
    }

private:
    const Header& h_;
    std::vector<QRgb> palette_;
};

// Puts the n-th pixel of the file where its rows and columns run.
class PixelWriter {
public:
    PixelWriter(const Header& h, QImage& image) : h_(h), image_(image) {}

    void put(qint64 n, QRgb colour) {
        const int row = int(n / h_.width);
        const int column = int(n % h_.width);
        const int y = h_.topToBottom ? row : h_.height - 1 - row;
        const int x = h_.rightToLeft ? h_.width - 1 - column : column;
        reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = colour;
    }

private:
    const Header& h_;
    QImage& image_;
};

bool readPlain(const Header& h, const QByteArray& bytes, const PixelReader& reader, PixelWriter& writer) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + h.pixelOffset();
    for (qint64 n = 0; n < h.pixelCount(); ++n, p += h.pixelBytes()) {
        const std::optional<QRgb> colour = reader.colour(p);
        if (!colour) return false;
        writer.put(n, *colour);
    }
    return true;
}

// Packets of one count byte: its top bit set, the one pixel after it comes
// count times; clear, count pixels follow. A packet may run on into the
// next row.
bool readRunLength(const Header& h, const QByteArray& bytes, const PixelReader& reader, PixelWriter& writer) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 end = bytes.size();
    const int step = h.pixelBytes();
    qint64 at = h.pixelOffset();
    for (qint64 n = 0; n < h.pixelCount();) {
        if (at >= end) return false;
        const int packet = data[at++];
        const qint64 count = std::min<qint64>((packet & 0x7f) + 1, h.pixelCount() - n);
        const bool repeated = packet & 0x80;
        std::optional<QRgb> colour;
        for (qint64 k = 0; k < count; ++k, ++n) {
            if (!repeated || k == 0) {
                if (at + step > end) return false;
                colour = reader.colour(data + at);
                if (!colour) return false;
                at += step;
            }
            writer.put(n, *colour);
        }
    }
    return true;
}

// Writers that keep no alpha still mark 32-bit (and 16-bit) colours as
// having it and leave it 0: a picture with no pixel showing is taken as
// opaque rather than pinned invisible.
void showWhenAllClear(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) return;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

}  // namespace

std::optional<QSize> TgaImage::size(const QByteArray& bytes) {
    const std::optional<Header> h = readHeader(bytes);
    if (!h) return std::nullopt;
    return QSize(h->width, h->height);
}

QImage TgaImage::decode(const QByteArray& bytes, qint64 maxPixelBytes) {
    const std::optional<Header> h = readHeader(bytes);
    if (!h || h->pixelCount() * 4 > maxPixelBytes) return {};
    QImage image(h->width, h->height, h->hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    const PixelReader reader(*h, bytes);
    PixelWriter writer(*h, image);
    const bool whole =
        h->runLength() ? readRunLength(*h, bytes, reader, writer) : readPlain(*h, bytes, reader, writer);
    if (!whole) return {};
    if (image.hasAlphaChannel()) showWhenAllClear(image);
    return image;
}

}  // namespace tolva
