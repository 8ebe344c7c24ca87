#include <gtest/gtest.h>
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

}  // namespace
}  // namespace tolva
