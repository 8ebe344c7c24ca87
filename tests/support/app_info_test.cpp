#include <gtest/gtest.h>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>

#include "support/app_info.h"

namespace tolva {
namespace {

TEST(AppInfoTest, NamesTheProgramAndItsBuild) {
    EXPECT_EQ(AppInfo::bundleIdentifier(), QStringLiteral("com.brellin.tarnwick"));
    // The build writes a dotted version and a whole build number.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(AppInfo::version()).hasMatch())
        << AppInfo::version().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(AppInfo::build()).hasMatch());
    EXPECT_TRUE(AppInfo::website().isValid());
    EXPECT_EQ(AppInfo::website().scheme(), QStringLiteral("https"));
}

TEST(AppInfoTest, MissingOrUnusableEntriesGiveTheFallback) {
    const QString fallback = QStringLiteral("0.0.0");
    const struct {
        QVariant entry;
        QString expected;
    } cases[] = {
        {QVariant(), fallback},
        {QVariant(QString()), fallback},
        {QVariant(3), fallback},
        {QVariant(QStringLiteral("2.4.1")), QStringLiteral("2.4.1")},
    };
    for (const auto& c : cases) EXPECT_EQ(AppInfo::entryOr(c.entry, fallback), c.expected);
}

TEST(AppInfoTest, TheIconGivesTheRenditionNearestEachSizeAskedFor) {
    const QIcon icon = AppInfo::icon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> offered = icon.availableSizes();
    EXPECT_EQ(offered.size(), 7);
    EXPECT_TRUE(offered.contains(QSize(22, 22)));
    EXPECT_TRUE(offered.contains(QSize(128, 128)));

    const struct {
        int side;
        qreal ratio;
        int devicePixels;
        // The rendition drawn at exactly that size, when there is one.
        const char* exact;
    } cases[] = {
        {16, 1, 16, ":/app/tarnwick-16.png"},
        {22, 1, 22, ":/app/tarnwick-22.png"},  // the tray's size
        {20, 1, 20, nullptr},                  // the 22-pixel one, made smaller
        {64, 2, 128, ":/app/tarnwick-128.png"},
        {300, 1, 300, nullptr},                // larger than any: the largest, made larger
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        const QPixmap pixmap = icon.pixmap(QSize(c.side, c.side), c.ratio);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(c.devicePixels, c.devicePixels));
        if (c.exact) {
            EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
                      QImage(QString::fromLatin1(c.exact)).convertToFormat(QImage::Format_ARGB32));
        }
    }
    // A disabled icon is drawn apart from the normal one.
    EXPECT_NE(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(), icon.pixmap(QSize(32, 32)).toImage());
}

}  // namespace
}  // namespace tolva
