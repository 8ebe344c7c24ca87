#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <QFile>
#include <QTemporaryDir>

#include "screenshot/screenshot_recognition.h"

namespace tolva {
namespace {

using R = ScreenshotRecognition;

TEST(ScreenshotRecognitionTest, EveryToolsNamePrefixInAnyCaseIsAScreenshot) {
    const std::vector<QString> names{
        QStringLiteral("Screenshot from 2026-01-05 10-11-12.png"),
        QStringLiteral("Screenshot_20260105_101112.png"),
        QStringLiteral("SCREEN SHOT 2026-01-05 at 10.11.12.png"),
        QStringLiteral("Bildschirmfoto vom 2026-01-05 10-11-12.png"),
        QStringLiteral("Capture d'\u00e9cran 2026.png"),
        QStringLiteral("Capture d'e\u0301cran 2026.png"),  // decomposed é
        QStringLiteral("Captura de pantalla 2026.png"),
        QStringLiteral("Schermata 2026.png"),
        QStringLiteral("\u622a\u5c4f2026.png"),
        QStringLiteral("\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8 2026.png"),
        QStringLiteral("\uc2a4\ud06c\ub9b0\uc0f7 2026.png"),
        QStringLiteral("\u0421\u043a\u0440\u0438\u043d\u0448\u043e\u0442 2026.png"),
        QStringLiteral("Ekran g\u00f6r\u00fcnt\u00fcs\u00fc 2026.png"),
    };
    for (const QString& name : names) EXPECT_TRUE(R::hasScreenshotName(name)) << name.toStdString();
    EXPECT_EQ(R::prefixes().size(), 11);
    EXPECT_FALSE(R::hasScreenshotName(QStringLiteral("holiday.png")));
    EXPECT_FALSE(R::hasScreenshotName(QStringLiteral("my screenshot.png")));
    EXPECT_TRUE(R::hasScreenshotName(QStringLiteral("Shot-0001.png"), QStringLiteral("SHOT")));
}

TEST(ScreenshotRecognitionTest, TheMarkerDecidesAndAnythingUnreadableCountsAsAScreenshot) {
    // bplist00, one Boolean object, then the 32-byte trailer.
    auto binary = [](char object) {
        QByteArray b("bplist00");
        b.append(object);
        b.append(char(8));  // offset table: the object sits at 8
        QByteArray trailer(32, '\0');
        trailer[6] = 1;   // offset size
        trailer[7] = 1;   // reference size
        trailer[15] = 1;  // one object
        trailer[31] = 9;  // offset table at 9
        return b + trailer;
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
        std::optional<bool> answer;
    };
    const std::vector<Case> cases{
        {"absent", std::nullopt, std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"binary true", binary(char(0x09)), true},
        {"binary false", binary(char(0x08)), false},
        {"xml false", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><false/></plist>"), false},
        {"xml integer 1", QByteArray("<plist version=\"1.0\"><integer>1</integer></plist>"), true},
        {"xml integer 0", QByteArray("<plist version=\"1.0\"><integer>0</integer></plist>"), false},
        {"xml string", QByteArray("<plist version=\"1.0\"><string>no</string></plist>"), true},
        {"garbage", QByteArray("\x01\x02 not a plist"), true},
    };
    for (const Case& c : cases) EXPECT_EQ(R::markerAnswer(c.bytes), c.answer) << c.name;
}

TEST(ScreenshotRecognitionTest, AFalseMarkerBeatsAScreenshotName) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Screenshot 1.png"));
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_TRUE(R::isScreenshot(path));
    const QByteArray no("<plist version=\"1.0\"><false/></plist>");
    if (::setxattr(QFile::encodeName(path).constData(), R::kMarkerAttribute, no.constData(),
                   size_t(no.size()), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    EXPECT_FALSE(R::isScreenshot(path));
    const QString other = dir.filePath(QStringLiteral("holiday.png"));
    QFile(other).open(QIODevice::WriteOnly);
    const QByteArray odd("something else");
    ::setxattr(QFile::encodeName(other).constData(), R::kMarkerAttribute, odd.constData(), size_t(odd.size()),
               0);
    EXPECT_TRUE(R::isScreenshot(other));
}

TEST(ScreenshotRecognitionTest, OnlyImageExtensionsCount) {
    for (const char* name : {"a.png", "a.PNG", "a.jpg", "a.jpeg", "a.webp", "a.tiff"})
        EXPECT_TRUE(R::isImageFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.txt", "a", "a.png.part", "a.pdf"})
        EXPECT_FALSE(R::isImageFileName(QString::fromLatin1(name))) << name;
}

}  // namespace
}  // namespace tolva
