#include <gtest/gtest.h>
#include <QFile>

#include "core/local_path.h"

namespace tolva {
namespace {

// Every byte string comes back as it went, whatever it holds; UTF-8 text
// reads as QFile reads it.
TEST(LocalPathTest, BytesComeBackAsTheyWent) {
    const QByteArray cases[] = {
        "/tmp/plain.png",
        "/tmp/caf\xc3\xa9 \xf0\x9f\x93\x8c.png",  // text, with a character beyond 16 bits
        "/tmp/latin1-\xe9.png",
        "\xff\xfe\x80\xbf",
        "/tmp/\xc3",                  // cut short
        "/tmp/\xe0\x80\xaf",          // an overlong "/"
        "/tmp/\xed\xb3\xa9",          // an encoded surrogate
        "/tmp/\xf4\x90\x80\x80",      // past U+10FFFF
        "/tmp/\xc3\xa9\xe9\xc3\xa9",  // text and raw bytes side by side
        "",
    };
    for (const QByteArray& bytes : cases) {
        const QString path = LocalPath::fromBytes(bytes);
        EXPECT_EQ(LocalPath::toBytes(path), bytes) << bytes.toHex().toStdString();
        const bool text = QString::fromUtf8(bytes).toUtf8() == bytes;
        EXPECT_EQ(LocalPath::hasRawBytes(path), !text) << bytes.toHex().toStdString();
        if (text) {
            EXPECT_EQ(path, QFile::decodeName(bytes)) << bytes.toHex().toStdString();
        }
        const QString shown = LocalPath::displayed(path);
        EXPECT_FALSE(LocalPath::hasRawBytes(shown)) << bytes.toHex().toStdString();
        EXPECT_EQ(shown.contains(QChar::ReplacementCharacter), !text) << bytes.toHex().toStdString();
        // Through a file URL and back, as file managers write them.
        if (!bytes.isEmpty() && bytes.startsWith('/')) {
            const QUrl url = LocalPath::toUrl(path);
            EXPECT_TRUE(url.isLocalFile()) << bytes.toHex().toStdString();
            EXPECT_EQ(LocalPath::fromUrl(url), path) << bytes.toHex().toStdString();
        }
    }
}

TEST(LocalPathTest, FileUrlsGiveTheirBytes) {
    EXPECT_EQ(LocalPath::toBytes(LocalPath::fromUrl(QUrl("file:///tmp/latin1-%E9.png"))),
              "/tmp/latin1-\xe9.png");
    EXPECT_EQ(LocalPath::toBytes(LocalPath::fromUrl(QUrl("file:///tmp/a%20b%25.png"))), "/tmp/a b%.png");
    EXPECT_EQ(LocalPath::fromUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/é #?.png"))),
              QStringLiteral("/tmp/é #?.png"));
    EXPECT_EQ(LocalPath::fromUrl(QUrl("file:k.png")), QStringLiteral("k.png"));
    EXPECT_EQ(LocalPath::fromUrl(QUrl("file://host/share/a.png")), QStringLiteral("//host/share/a.png"));
    EXPECT_EQ(LocalPath::fromUrl(QUrl("https://example.com/a.png")), QString());
    // No path holds a NUL: a link with "%00" names no file.
    EXPECT_EQ(LocalPath::fromUrl(QUrl("file:///tmp/a%00b.png")), QString());
    EXPECT_EQ(LocalPath::toUrl(LocalPath::fromBytes("/tmp/#1?.png")).toEncoded(),
              QByteArray("file:///tmp/%231%3F.png"));
}

}  // namespace
}  // namespace tolva
