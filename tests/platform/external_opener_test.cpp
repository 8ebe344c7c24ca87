#include <optional>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/external_opener.h"

namespace tolva {
namespace {

// A stand-in for xdg-open: writes its arguments, one a line, then exits
// with `code`.
QString opener(const QTemporaryDir& dir, int code) {
    const QString path = dir.filePath(QStringLiteral("opener-%1").arg(code));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                     .arg(dir.filePath(QStringLiteral("args")))
                     .arg(code)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(ExternalOpenerTest, TellsWhetherTheHandOverWorked) {
    QTemporaryDir dir;
    const QUrl url(QStringLiteral("https://example.com/a b?q=1;rm -rf x&y=$(id)"));
    const struct {
        QString program;
        bool opened;
    } cases[] = {
        {opener(dir, 0), true},
        {opener(dir, 3), false},  // xdg-open: no program for the address
        {opener(dir, 4), false},  // xdg-open: the program failed
        {dir.filePath(QStringLiteral("missing")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        std::optional<bool> answer;
        int answers = 0;
        ExternalOpener::open(
            url,
            [&](bool opened) {
                answer = opened;
                ++answers;
            },
            c.program);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        EXPECT_EQ(*answer, c.opened);
        EXPECT_EQ(answers, 1);
    }
    // The address reached the opener whole, as one argument no shell read.
    QFile args(dir.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), url.toString(QUrl::FullyEncoded).toUtf8() + "\n");
}

}  // namespace
}  // namespace tolva
