/*
 * Builds small TGA files byte by byte in memory and checks what TgaImage makes of them. Tga
 * describes one variant of the format; its bytes() writes the header, the map if there is one, and
 * the pixels of kPicture in the order of the layout, while expected() works out which colours
 * survive that file's depth. The tests compare decoded pixels with these, or damage the bytes at
 * fixed offsets and want a null image. Those offsets rely on the 18-byte header that bytes()
 * writes first.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include "support/tga_image.h"

namespace tolva {
namespace {

// A picture of three by two pixels, listed from the top left, row by row:
// the end of the top row and the start of the next are the same colour.
const std::vector<QRgb> kPicture = {qRgba(0x88, 0xaa, 0x44, 0xff), qRgba(0x22, 0x33, 0x99, 0xff),
                                    qRgba(0xf0, 0x10, 0x20, 0x80), qRgba(0xf0, 0x10, 0x20, 0x80),
                                    qRgba(0x88, 0xaa, 0x44, 0xff), qRgba(0x00, 0x00, 0x00, 0x00)};
constexpr int kWidth = 3;
constexpr int kHeight = 2;

// The values go as they are into the header's last byte: bit 0x20 puts the top row first, bit 0x10
// the rightmost column. The low four bits stay free for the alpha depth, which bytes() ORs in.
enum Layout { bottomUp = 0x00, topDown = 0x20, topDownRightToLeft = 0x30 };

// Low byte first, whatever the byte order of the host: 0xc6a8 is written as a8 c6.
void putU16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

// One colour as a TGA file stores it, blue first.
QByteArray colourBytes(QRgb c, int bits) {
    QByteArray out;
    if (bits == 16) {
        // One alpha bit, then five bits each of red, green and blue. The first colour of kPicture
        // gives 0x8000 | 17 << 10 | 21 << 5 | 8 = 0xc6a8; an alpha of 0x80 is just enough to set
        // the top bit.
        putU16(out, (qAlpha(c) >= 0x80 ? 0x8000 : 0) | ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) |
                        (qBlue(c) >> 3));
    } else if (bits == 8) {
        // Grey is taken from the green channel alone, and expected() has to use the same one.
        out.append(char(qGreen(c)));
    } else {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        if (bits == 32) out.append(char(qAlpha(c)));
    }
    return out;
}

struct Tga {
    Tga(int type, int pixelBits) : type(type), pixelBits(pixelBits) {}
    Tga& withAlpha(int bits) { return alphaBits = bits, *this; }
    Tga& laidOut(Layout l) { return layout = l, *this; }
    Tga& withMap(int entryBits, int first) { return mapEntryBits = entryBits, mapFirst = first, *this; }
    Tga& withId(const QByteArray& text) { return id = text, *this; }

    int type;
    int pixelBits;
    int alphaBits = 0;
    Layout layout = bottomUp;
    // Colour-mapped: the map's entries and the number of its first one.
    int mapEntryBits = 24;
    int mapFirst = 0;
    QByteArray id;

    // The pixels in the file's order, for the layout.
    std::vector<QRgb> inFileOrder() const {
        std::vector<QRgb> out;
        for (int row = 0; row < kHeight; ++row)
            for (int column = 0; column < kWidth; ++column) {
                // A bottom-up file starts with picture row 1, so the pixels of kPicture come as 3,
                // 4, 5, 0, 1, 2; right to left gives 2, 1, 0, 5, 4, 3.
                const int y = layout == bottomUp ? kHeight - 1 - row : row;
                const int x = layout == topDownRightToLeft ? kWidth - 1 - column : column;
                out.push_back(kPicture[std::size_t(y * kWidth + x)]);
            }
        return out;
    }

    QByteArray bytes() const {
        const bool mapped = (type & 7) == 1;
        std::vector<QRgb> palette;
        // Equal colours share an entry, so the six pixels give a map of four.
        if (mapped)
            for (QRgb c : kPicture)
                if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
        QByteArray out;
        out.append(char(id.size()));
        out.append(char(mapped ? 1 : 0));
        out.append(char(type));
        putU16(out, mapped ? mapFirst : 0);
        putU16(out, int(palette.size()));
        out.append(char(mapped ? mapEntryBits : 0));
        putU16(out, 0);
        putU16(out, 0);
        putU16(out, kWidth);
        putU16(out, kHeight);
        out.append(char(pixelBits));
        out.append(char(layout | alphaBits));
        out.append(id);
        for (QRgb c : palette) out.append(colourBytes(c, mapEntryBits));
        std::vector<QByteArray> pixels;
        for (QRgb c : inFileOrder()) {
            if (mapped) {
                const auto at = std::find(palette.begin(), palette.end(), c) - palette.begin();
                // Indices count from mapFirst, not from zero: with a first entry of 5 the four
                // colours are stored as 5 to 8. The index has to fit in one byte.
                pixels.push_back(QByteArray(1, char(mapFirst + at)));
            } else {
                pixels.push_back(colourBytes(c, pixelBits));
            }
        }
        if (!(type & 8)) {
            for (const QByteArray& p : pixels) out.append(p);
            return out;
        }
        // Run-length coded: the first two pixels as one raw packet, then a
        // packet for each run of the same colour (top down, one runs on
        // into the next row).
        out.append(char(0x01));
        out.append(pixels[0]);
        out.append(pixels[1]);
        for (std::size_t i = 2; i < pixels.size();) {
            std::size_t run = 1;
            while (i + run < pixels.size() && pixels[i + run] == pixels[i]) ++run;
            // The top bit marks a run and the low seven bits hold its length less one: top down,
            // pixels 2 and 3 are equal and become 0x81 and one colour. A lone pixel is a raw
            // packet of one, 0x00.
            out.append(char(run > 1 ? 0x80 | (run - 1) : 0x00));
            out.append(pixels[i]);
            i += run;
        }
        return out;
    }
};

// The picture as a file of `bits` would hold it: alpha only where the file
// keeps it, 16-bit colours to five bits a channel.
QRgb expected(QRgb c, int bits, bool alpha) {
    if (bits == 16) {
        // Five bits are widened to eight by repeating their top three at the bottom: 0xaa (170)
        // becomes 168 | 5 = 173. A decoder that only shifts would give 168 and fail.
        const auto five = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
        return qRgba(five(qRed(c)), five(qGreen(c)), five(qBlue(c)),
                     alpha ? (qAlpha(c) >= 0x80 ? 255 : 0) : 255);
    }
    if (bits == 8) return qRgb(qGreen(c), qGreen(c), qGreen(c));
    return qRgba(qRed(c), qGreen(c), qBlue(c), alpha ? qAlpha(c) : 255);
}

TEST(TgaImageTest, EveryKindAndLayoutGivesThePicture) {
    const struct {
        const char* name;
        Tga tga;
        int colourBits;  // of the colours the file keeps
        bool alpha;
    } cases[] = {
        {"colour-mapped, 24-bit map, bottom up", Tga(1, 8), 24, false},
        {"colour-mapped, 32-bit map with alpha, from entry 5, top down",
         Tga(1, 8).withAlpha(8).laidOut(topDown).withMap(32, 5), 32, true},
        {"colour-mapped with an image id", Tga(1, 8).withId("made by hand"), 24, false},
        {"true colour 24-bit, bottom up", Tga(2, 24), 24, false},
        {"true colour 32-bit with alpha, right to left", Tga(2, 32).withAlpha(8).laidOut(topDownRightToLeft),
         32, true},
        {"true colour 32-bit that says it has no alpha", Tga(2, 32), 32, false},
        {"true colour 16-bit with its alpha bit", Tga(2, 16).withAlpha(1), 16, true},
        {"grey", Tga(3, 8), 8, false},
        {"run-length colour-mapped, top down", Tga(9, 8).laidOut(topDown), 24, false},
        {"run-length true colour, top down", Tga(10, 24).laidOut(topDown), 24, false},
        {"run-length true colour 32-bit, bottom up", Tga(10, 32).withAlpha(8), 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.tga.bytes();
        EXPECT_EQ(TgaImage::size(bytes), QSize(kWidth, kHeight));
        const QImage image = TgaImage::decode(bytes, 1024);
        // Stops on a null or wrongly sized image before any pixel outside it is read.
        ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                EXPECT_EQ(image.pixel(x, y),
                          expected(kPicture[std::size_t(y * kWidth + x)], c.colourBits, c.alpha))
                    << "at " << x << "," << y;
    }
}

// Colours marked as having alpha that is 0 everywhere: the picture shows,
// opaque, rather than not at all.
TEST(TgaImageTest, APictureWithNoPixelShowingIsTakenAsOpaque) {
    QByteArray bytes = Tga(2, 32).withAlpha(8).bytes();
    // Alpha is the fourth byte of each four-byte pixel after the header: offsets 21, 25 and so on
    // up to 41, in a file of 42 bytes.
    for (qsizetype at = 18 + 3; at < bytes.size(); at += 4) bytes[at] = 0;
    const QImage image = TgaImage::decode(bytes, 1024);
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x88, 0xaa, 0x44));
}

TEST(TgaImageTest, WhatIsNoPictureOrNoWholeOneGivesNothing) {
    const QByteArray mapped = Tga(1, 8).bytes();
    QByteArray outsideTheMap = mapped;
    // Nothing follows the pixels, so the last byte is the last pixel's index; 127 lies past the
    // four entries of the map.
    outsideTheMap[outsideTheMap.size() - 1] = char(0x7f);
    const QByteArray coded = Tga(10, 24).bytes();
    QByteArray noImage = mapped;
    noImage[2] = 0;
    QByteArray interleaved = mapped;
    // Byte 17 holds the interleaving bits as well as the layout, which is 0 here, so only 0x40 is
    // set.
    interleaved[17] = char(0x40);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(3, 2, QImage::Format_RGB32).save(&buffer, "png");
    // size() is expected to refuse plain pixels cut short, whose full length follows from the
    // header, but to accept coded data or indices that only decoding finds bad. The zero byte
    // passed to replace() needs its explicit length, since as a C string it would count as empty.
    const struct {
        const char* name;
        QByteArray bytes;
        bool sized;  // the header alone reads as a picture
    } cases[] = {
        {"plain pixels cut short", mapped.left(mapped.size() - 1), false},
        {"coded pixels cut short", coded.left(coded.size() - 2), true},
        {"an index outside the map", outsideTheMap, true},
        {"no image in the file", noImage, false},
        {"interleaved rows", interleaved, false},
        {"true colour of 8 bits", Tga(2, 8).bytes(), false},
        {"colour-mapped without its map", Tga(1, 8).bytes().replace(1, 1, "\0", 1), false},
        {"a PNG", png, false},
        {"text", "These are only words, and not a picture at all.", false},
        {"a header cut short", mapped.left(17), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TgaImage::size(c.bytes).has_value(), c.sized);
        EXPECT_TRUE(TgaImage::decode(c.bytes, 1024).isNull());
    }
}

TEST(TgaImageTest, APictureOverThePixelLimitIsRefusedBeforeItIsDecoded) {
    const QByteArray bytes = Tga(2, 24).bytes();
    // The limit counts four bytes a pixel even for this 24-bit file: its pixels take 18 bytes, yet
    // 23 is refused and 24 is just enough.
    EXPECT_TRUE(TgaImage::decode(bytes, kWidth * kHeight * 4 - 1).isNull());
    EXPECT_FALSE(TgaImage::decode(bytes, kWidth * kHeight * 4).isNull());
}

}  // namespace
}  // namespace tolva
