#include <vector>

#include <gtest/gtest.h>
#include <QString>

#include "support/log.h"

namespace tolva {
namespace {

struct Captured {
    QString category;
    QString text;
};
std::vector<Captured> captured;

void capture(QtMsgType, const QMessageLogContext& context, const QString& text) {
    captured.push_back({QString::fromUtf8(context.category), text});
}

TEST(LogTest, EachAreaLogsUnderItsOwnCategoryOfTheApplication) {
    const struct {
        const QLoggingCategory& (*category)();
        const char* name;
    } areas[] = {
        {&Log::app, "com.brellin.tarnwick.app"},         {&Log::capture, "com.brellin.tarnwick.capture"},
        {&Log::hotkeys, "com.brellin.tarnwick.hotkeys"}, {&Log::pins, "com.brellin.tarnwick.pins"},
        {&Log::window, "com.brellin.tarnwick.window"},   {&Log::settings, "com.brellin.tarnwick.settings"},
    };
    for (const auto& area : areas) {
        EXPECT_STREQ(area.category().categoryName(), area.name);
        EXPECT_TRUE(QString::fromUtf8(area.name).startsWith(QString::fromUtf8(Log::subsystem()) + u'.'));
    }

    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    qCWarning(Log::pins, "Could not save %s", "pin.png");
    qCCritical(Log::settings) << "unreadable record";
    qInstallMessageHandler(previous);

    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].category, QStringLiteral("com.brellin.tarnwick.pins"));
    EXPECT_EQ(captured[0].text, QStringLiteral("Could not save pin.png"));
    EXPECT_EQ(captured[1].category, QStringLiteral("com.brellin.tarnwick.settings"));
}

}  // namespace
}  // namespace tolva
