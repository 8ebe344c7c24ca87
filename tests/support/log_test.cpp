/*
 * Checks the logging categories by their names and by what reaches a Qt message handler. Both
 * tests that log clear the global vector, install capture, log a few lines, put the previous
 * handler back and then look at what was collected. The handler and the filter rules belong to the
 * whole process, so a test has to undo both before it ends.
 */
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

// Qt takes a plain function pointer with no user data, hence the global vector.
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
        // The shared prefix with its dot lets one wildcard rule reach all these areas.
        EXPECT_TRUE(QString::fromUtf8(area.name).startsWith(QString::fromUtf8(Log::subsystem()) + u'.'));
    }

    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    qCWarning(Log::pins, "Could not save %s", "pin.png");
    qCCritical(Log::settings) << "unreadable record";
    // Restored before the checks, because a failing ASSERT returns at once and would leave capture
    // installed.
    qInstallMessageHandler(previous);

    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].category, QStringLiteral("com.brellin.tarnwick.pins"));
    EXPECT_EQ(captured[0].text, QStringLiteral("Could not save pin.png"));
    EXPECT_EQ(captured[1].category, QStringLiteral("com.brellin.tarnwick.settings"));
}

// Quiet by default: routine lines are debug lines, silent unless
// QT_LOGGING_RULES asks for them; information and worse always show.
TEST(LogTest, RoutineLinesAreSilentUnlessAskedFor) {
    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    qCDebug(Log::capture, "Captured %d display(s).", 1);
    qCInfo(Log::app, "Recreated the icon");
    QLoggingCategory::setFilterRules(QStringLiteral("com.brellin.tarnwick.*=true"));
    qCDebug(Log::pins, "Presented pin");
    // Empty rules drop the one above: the same category that just logged "Presented pin" is silent
    // again for "Closed pin".
    QLoggingCategory::setFilterRules(QString());
    qCDebug(Log::pins, "Closed pin");
    qInstallMessageHandler(previous);

    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[0].text, QStringLiteral("Recreated the icon"));
    EXPECT_EQ(captured[1].text, QStringLiteral("Presented pin"));
}

}  // namespace
}  // namespace tolva
