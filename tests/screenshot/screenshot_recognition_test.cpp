/*
 * Checks how a file is judged to be a screenshot. There are three sources of evidence: the
 * beginning of the name, a marker stored as an extended attribute, and name rules built from a
 * tool's template. markerAnswer has three results, and when it gives none the name decides; an
 * answer it does give overrules the name, as the test on real files shows. The extension test is
 * separate and tells whether a file is an image at all.
 */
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
    // The 13 names above have 11 different beginnings, as the English and the French one each
    // appear twice. A new prefix needs this count raised and a name added to the list.
    EXPECT_EQ(R::prefixes().size(), 11);
    EXPECT_FALSE(R::hasScreenshotName(QStringLiteral("holiday.png")));
    // The word has to stand at the start of the name.
    EXPECT_FALSE(R::hasScreenshotName(QStringLiteral("my screenshot.png")));
    // The second argument adds a prefix of the user's own, also compared without regard to case.
    EXPECT_TRUE(R::hasScreenshotName(QStringLiteral("Shot-0001.png"), QStringLiteral("SHOT")));
}

TEST(ScreenshotRecognitionTest, TheMarkerDecidesAndAnythingUnreadableCountsAsAScreenshot) {
    // bplist00, one Boolean object, then the 32-byte trailer.
    auto binary = [](char object) {
        QByteArray b("bplist00");
        b.append(object);
        b.append(char(8));  // offset table: the object sits at 8
        // The trailer's longer numbers are stored with the highest byte first, so their small
        // values go into the last byte, at 15 and 31. The index of the top object stays 0 and
        // picks the single object.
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
        // No value means that the marker says nothing, which is different from a false.
        std::optional<bool> answer;
    };
    // A missing and an empty marker give no answer. A false or a 0 says no, and contents of
    // another kind, or that cannot be parsed, count as yes.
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
    // Opening for writing creates an empty file; the temporary object closes it at the end of the
    // statement.
    QFile(path).open(QIODevice::WriteOnly);
    // Without a marker the name decides.
    EXPECT_TRUE(R::isScreenshot(path));
    const QByteArray no("<plist version=\"1.0\"><false/></plist>");
    // The size leaves out the terminating zero, and the flags of 0 create the attribute or replace
    // it. Some file systems refuse user attributes, and then the rest cannot be tested.
    if (::setxattr(QFile::encodeName(path).constData(), R::kMarkerAttribute, no.constData(),
                   size_t(no.size()), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    EXPECT_FALSE(R::isScreenshot(path));
    const QString other = dir.filePath(QStringLiteral("holiday.png"));
    QFile(other).open(QIODevice::WriteOnly);
    const QByteArray odd("something else");
    ::setxattr(QFile::encodeName(other).constData(), R::kMarkerAttribute, odd.constData(), size_t(odd.size()),
               0);
    // The name says nothing here, so the yes comes from the unreadable marker.
    EXPECT_TRUE(R::isScreenshot(other));
}

TEST(ScreenshotRecognitionTest, OnlyImageExtensionsCount) {
    for (const char* name : {"a.png", "a.PNG", "a.jpg", "a.jpeg", "a.webp", "a.tiff"})
        EXPECT_TRUE(R::isImageFileName(QString::fromLatin1(name))) << name;
    // The last extension counts, so a.png.part, such as an unfinished download, is no image.
    for (const char* name : {"a.txt", "a", "a.png.part", "a.pdf"})
        EXPECT_FALSE(R::isImageFileName(QString::fromLatin1(name))) << name;
}

TEST(ScreenshotNameRulesTest, ATemplateGivesAPrefixOrWhenItStartsWithAPlaceholderAPattern) {
    using T = ScreenshotNameRules::Template;
    struct Case {
        const char* nameTemplate;
        T syntax;
        const char* name;
        bool screenshot;
    };
    for (const Case& c : {
             // Text before the first placeholder: a prefix, in any case.
             Case{"Shot_%Y%m%d", T::percent, "SHOT_anything.png", true},
             Case{"ksnip_$Y$M$D-$T", T::dollar, "ksnip_20261216-230410.png", true},
             Case{"Bild <yyyy>", T::angle, "bild 2026.png", true},
             Case{"folder/Shot_%F", T::percent, "shot_2026.png", true},  // only the name counts
             // No text of its own first: the whole name has the template's form.
             Case{"%F_%H-%M", T::percent, "2026-12-16_23-04.png", true},
             Case{"%F_%H-%M", T::percent, "2026-12-16_23-04 (2).png", true},
             Case{"%F_%H-%M", T::percent, "2026-12-16_holiday.png", false},
             Case{"%F_%H-%M", T::percent, "my_photo-1.png", false},
             Case{"%d %b %Y", T::percent, "16 Dec 2026.png", true},
             Case{"$Y$M$D", T::dollar, "20261216.png", true},
             Case{"$Y$M$D", T::dollar, "holiday.png", false},
             Case{"<yyyy>-<MM>", T::angle, "2026-12.png", true},
             // A prefix of punctuation alone says nothing: a pattern instead.
             Case{"_%F", T::percent, "_2026-12-16.png", true},
             Case{"_%F", T::percent, "_notes.png", false},
             Case{"", T::percent, "anything.png", false},
         }) {
        ScreenshotNameRules rules;
        // Switched off so that a match can come from the template alone.
        rules.commonPrefixes = false;
        // An empty template adds nothing, so the last case matches no name.
        rules.addTemplate(QString::fromUtf8(c.nameTemplate), c.syntax);
        EXPECT_EQ(rules.matches(QString::fromUtf8(c.name)), c.screenshot) << c.nameTemplate << " / " << c.name;
    }
    // The common prefixes stay when a folder keeps them.
    ScreenshotNameRules common;
    common.addTemplate(QStringLiteral("%F_%H-%M"), T::percent);
    EXPECT_TRUE(common.matches(QStringLiteral("Screenshot 1.png")));
    EXPECT_TRUE(common.matches(QStringLiteral("2026-12-16_23-04.png")));
}

}  // namespace
}  // namespace tolva
