#include <algorithm>
#include <cstdlib>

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

// The largest difference of one channel between two images of one size, both
// premultiplied. A pixmap keeps its pixels premultiplied, and which routine
// converts them on the way in and out is chosen by Qt at run time for the
// processor (vector code rounds some half-transparent pixels one step apart
// from the plain one), so a rendition read back never equals its file to the
// bit everywhere; a different rendition misses by far more than a step.
int largestChannelDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size()) return 255;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            largest = std::max({largest, std::abs(qRed(p[column]) - qRed(q[column])),
                                std::abs(qGreen(p[column]) - qGreen(q[column])),
                                std::abs(qBlue(p[column]) - qBlue(q[column])),
                                std::abs(qAlpha(p[column]) - qAlpha(q[column]))});
        }
    }
    return largest;
}

constexpr int kRoundingSteps = 2;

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
        // The rendition drawn at exactly that size, when there is one, and
        // the next one up, which must not pass for it.
        const char* exact;
        const char* neighbour;
    } cases[] = {
        {16, 1, 16, ":/app/tarnwick-16.png", ":/app/tarnwick-22.png"},
        {22, 1, 22, ":/app/tarnwick-22.png", ":/app/tarnwick-24.png"},  // the tray's size
        {20, 1, 20, nullptr, nullptr},                                    // the 22-pixel one, made smaller
        {64, 2, 128, ":/app/tarnwick-128.png", ":/app/tarnwick-64.png"},
        {300, 1, 300, nullptr, nullptr},  // larger than any: the largest, made larger
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        const QPixmap pixmap = icon.pixmap(QSize(c.side, c.side), c.ratio);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(c.devicePixels, c.devicePixels));
        if (c.exact) {
            const QImage drawn = pixmap.toImage();
            EXPECT_LE(largestChannelDifference(drawn, QImage(QString::fromLatin1(c.exact))), kRoundingSteps);
            const QImage other = QImage(QString::fromLatin1(c.neighbour))
                                     .scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_GT(largestChannelDifference(drawn, other), 8 * kRoundingSteps);
        }
    }
    // A disabled icon is drawn apart from the normal one.
    EXPECT_NE(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(), icon.pixmap(QSize(32, 32)).toImage());
}

}  // namespace
}  // namespace tolva
