/*
 * Runs the scheme lookup and the link opener against the real xdg tools, inside a desktop setup
 * that the fixture builds from its own folders and environment variables. XdgSchemeHandlers
 * answers from what it knows and asks in the background, so a test asks, waits until it is settled
 * and asks again. The fake clock drives its settling delay; the tools and the file changes need
 * the real event loop, which qWaitFor keeps turning.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/fake/fake_scheduler.h"
#include "platform/linux/xdg_link_opener.h"
#include "platform/linux/xdg_scheme_handlers.h"

namespace tolva {
namespace {

// The desktop's handler files in folders of the test's own, read by the real
// xdg-mime and xdg-open, with no desktop environment named.
class XdgHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS",
                                 "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DISPLAY", "WAYLAND_DISPLAY",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            // qgetenv gives a null array for a variable that is not set, and TearDown() relies on
            // that to tell unset from set but empty.
            saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
        // installMailProgram() opens its files without making folders, so config and
        // data/applications have to exist by then.
        for (const char* dir : {"config", "data/applications", "sys-config", "sys-data"})
            QDir().mkpath(root.filePath(QString::fromLatin1(dir)));
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("sys-config")).toUtf8());
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("sys-data")).toUtf8());
    }
    // Puts the process's environment back, since later tests in the same program would see the
    // changes.
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // A program for mailto links, made the default.
    void installMailProgram() {
        QFile desktop(root.filePath(QStringLiteral("data/applications/test-mail.desktop")));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
        desktop.write("[Desktop Entry]\nType=Application\nName=Test Mail\nExec=true %u\n"
                      "MimeType=x-scheme-handler/mailto;\n");
        // The entry is complete on disk before mimeapps.list names it as the default.
        desktop.close();
        QFile list(root.filePath(QStringLiteral("config/mimeapps.list")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
    }

    QTemporaryDir root;
    std::vector<std::pair<const char*, QByteArray>> saved;
    FakeScheduler clock;
};

TEST_F(XdgHandlersTest, AnswersComeInTheBackgroundAndAreAskedAgainWhenTheDesktopsFilesChange) {
    XdgSchemeHandlers handlers(clock, {QStringLiteral("mailto"), QStringLiteral("tel")});
    // The first question never waits: not known yet counts as handled.
    EXPECT_TRUE(handlers.hasHandler(QStringLiteral("mailto")));
    EXPECT_FALSE(handlers.isSettled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return handlers.isSettled(); }, 20000));
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("mailto")));
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("tel")));

    installMailProgram();
    // The change is noticed, then asked about once the burst settles.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handlers.isSettled(); }, 20000));
    // The clock moves only after the change was noticed: advancing earlier would pass before the
    // delay had begun.
    clock.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handlers.isSettled(); }, 20000));
    EXPECT_TRUE(handlers.hasHandler(QStringLiteral("mailto")));
    EXPECT_FALSE(handlers.hasHandler(QStringLiteral("tel")));
}

TEST_F(XdgHandlersTest, TheOpenerReportsALinkNothingOpensAndOneThatOpens) {
    // With no display xdg-open hands every link to $BROWSER: "false" is a
    // browser that fails, "true" one that opens anything.
    struct Case {
        QString program;
        QByteArray browser;
        bool opened;
    };
    // The last case keeps the browser that succeeds, so its failure can only come from the missing
    // program.
    const Case cases[] = {
        {QStringLiteral("xdg-open"), "false", false},
        {QStringLiteral("xdg-open"), "true", true},
        {QStringLiteral("no-such-opener-program"), "true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString() + " " + c.browser.toStdString());
        // Set before open(), as the started program inherits the environment of that moment.
        qputenv("BROWSER", c.browser);
        XdgLinkOpener opener(c.program);
        // Empty until the callback runs, which keeps "no answer yet" apart from the answer false.
        std::optional<bool> answer;
        QObject receiver;
        opener.open(QUrl(QStringLiteral("https://example.com/a?b=c d")), &receiver,
                    [&](bool opened) { answer = opened; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        EXPECT_EQ(*answer, c.opened);
    }
}

}  // namespace
}  // namespace tolva
