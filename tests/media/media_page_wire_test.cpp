/*
 * Checks the length-prefixed CBOR framing of the media page's byte stream. Maps go in through
 * encode, and their bytes are handed to a Reader with append and taken out with next until it has
 * nothing more. Every case gets a fresh Reader, since one bad frame leaves a Reader broken for
 * good.
 */
#include <gtest/gtest.h>
#include <QCborArray>
#include <QCborValue>
#include <QtEndian>

#include "media/media_page_wire.h"

namespace tolva {
namespace {

QCborMap frame(const QString& type, const QString& text) {
    QCborMap map;
    map[QLatin1String("t")] = type;
    map[QLatin1String("text")] = text;
    return map;
}

QByteArray lengthOnly(quint32 length) {
    // The four bytes can start uninitialized because qToBigEndian overwrites them all.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(length, bytes.data());
    return bytes;
}

TEST(MediaPageWireTest, FramesComeOutWholeAndInOrderHoweverTheBytesArrive) {
    const QCborMap first = frame(QStringLiteral("message"), QString(70000, QLatin1Char('x')));
    const QCborMap second = frame(QStringLiteral("load"), QStringLiteral("https://example.com/ü"));
    const QByteArray stream = MediaPageWire::encode(first) + MediaPageWire::encode(second);
    // Chunks of 1 and 3 bytes split even the four-byte length, 4096 splits the 70000-character
    // first frame, and the full size delivers both frames in one append, which is why next is
    // called in a loop.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(4096), stream.size()}) {
        MediaPageWire::Reader reader;
        std::vector<QCborMap> read;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.append(stream.mid(at, chunk));
            while (std::optional<QCborMap> next = reader.next()) read.push_back(*next);
        }
        ASSERT_EQ(read.size(), 2u) << "chunks of " << chunk;
        EXPECT_EQ(read[0], first);
        EXPECT_EQ(read[1], second);
        EXPECT_FALSE(reader.broken());
    }
}

TEST(MediaPageWireTest, AnOversizedOrMalformedFrameBreaksTheStreamForGood) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Well-formed CBOR with a correct length, so its type alone is what gets it rejected.
    const QByteArray notMap = QCborValue(QCborArray{1, 2}).toCbor();
    const Case cases[] = {
        {"a length over the limit", lengthOnly(quint32(MediaPageWire::kMaxFrame) + 1)},
        {"a length of four gigabytes less one", lengthOnly(0xffffffffu)},
        {"CBOR that is not a map", lengthOnly(quint32(notMap.size())) + notMap},
        {"bytes that are not CBOR", lengthOnly(3) + QByteArray("\xff\xff\xff", 3)},
    };
    for (const Case& c : cases) {
        MediaPageWire::Reader reader;
        reader.append(c.bytes);
        EXPECT_FALSE(reader.next()) << c.name;
        EXPECT_TRUE(reader.broken()) << c.name;
        // Nothing after it is read, not even a good frame.
        reader.append(MediaPageWire::encode(frame(QStringLiteral("load"), QStringLiteral("x"))));
        EXPECT_FALSE(reader.next()) << c.name;
    }
}

}  // namespace
}  // namespace tolva
