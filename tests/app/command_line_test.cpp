// What the command line asks before anything starts: help and version, an
// unknown option or link refused before the running instance is contacted,
// the toolkit's own options left to it, and both link forms read alike.
#include <gtest/gtest.h>
#include <QStringList>

#include "app/command_line.h"
#include "app/single_instance.h"

namespace tolva {
namespace {

using R = CommandLine::Request;

// One row of the table. Both the request and the argument are compared, so a row that expects run,
// help or version with an empty argument also checks that nothing is reported as refused.
struct Case {
    const char* name;
    QStringList arguments;
    R request;
    QString argument;
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ReadsTheRequest) {
    const Case& c = GetParam();
    const CommandLine::Reading reading = CommandLine::read(c.arguments);
    EXPECT_EQ(reading.request, c.request);
    EXPECT_EQ(reading.argument, c.argument);
}

// The rows fix an order of precedence: version beats help, and both beat a refusal wherever they
// stand, so "--bogus-option" before "-h" still reads as help. After "--" an unknown option or "-h"
// is a file name, yet "--version" is still found there. Options match by exact spelling, which
// makes "--Version" and "--version=1" unknown. The name field becomes the test's suffix, so it
// must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        Case{"nothing", {}, R::run, {}}, Case{"files", {"shot.png", "/tmp/notes.txt"}, R::run, {}},
        Case{"help", {"--help"}, R::help, {}},
        Case{"helpWinsOverAnUnknownOption", {"--bogus-option", "-h"}, R::help, {}},
        Case{"version", {"--version"}, R::version, {}},
        Case{"unknownOption", {"--bogus-option"}, R::unknownOption, "--bogus-option"},
        Case{"versionAmongUnknownOptions", {"-x", "--version", "--bogus-option"}, R::version, {}},
        Case{"versionLastAfterAnUnknownLink", {"tarnwick://bogus", "-x", "--version"}, R::version, {}},
        Case{"versionWinsOverHelp", {"--help", "--version"}, R::version, {}},
        Case{"versionAfterDoubleDash", {"a.png", "--", "--version"}, R::version, {}},
        Case{"versionMustBeExact", {"--Version"}, R::unknownOption, "--Version"},
        Case{"versionWithAValueIsUnknown", {"--version=1"}, R::unknownOption, "--version=1"},
        Case{"unknownOptionAmongFiles", {"a.png", "--pin", "b.png"}, R::unknownOption, "--pin"},
        Case{"toolkitOptionsWithTheirValues",
             {"-platform", "xcb", "--style=Fusion", "-session", "1234abcd", "-reverse", "a.png"},
             R::run,
             {}},
        Case{"afterDoubleDashEverythingIsAFile", {"--", "--bogus-option", "-h"}, R::run, {}},
        Case{"aLoneDashIsAFileName", {"-"}, R::run, {}},
        Case{"linkAsTheUsageShowsIt", {"tarnwick:actions"}, R::run, {}},
        Case{"linkWithSlashes", {"tarnwick://notes"}, R::run, {}},
        Case{"unknownLink", {"tarnwick://bogus"}, R::unknownLink, "tarnwick://bogus"},
        Case{"unknownShortLink", {"tarnwick:bogus"}, R::unknownLink, "tarnwick:bogus"},
        Case{"anotherSchemeIsNoConcernHere", {"https://example.com/a"}, R::run, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Only the beginning of the usage text is fixed here, so the lines after the first can change
// without breaking this test.
TEST(CommandLineTextTest, TheRefusalNamesTheArgumentAndTheUsageShowsTheLinkFormThatWorks) {
    EXPECT_EQ(CommandLine::refusal({R::unknownOption, "--bogus-option"}), "tarnwick: unknown option '--bogus-option'");
    EXPECT_EQ(CommandLine::refusal({R::unknownLink, "tarnwick://bogus"}), "tarnwick: unknown link 'tarnwick://bogus'");
    EXPECT_TRUE(CommandLine::usage().startsWith("Usage: tarnwick [FILE…] [tarnwick://LINK]\n"));
}

// What is printed back never carries a control character to the terminal.
TEST(CommandLineTextTest, ARefusalShowsControlCharactersEscaped) {
    using R = CommandLine::Request;
    // The expected texts contain a literal backslash, hence the doubled ones in the source. A
    // backslash already in the argument is doubled in the output, so a typed \x1B stays
    // distinguishable from an escaped escape character. Printable letters beyond ASCII, such as ä,
    // pass unchanged.
    const struct {
        R request;
        QString argument;
        QString shown;
    } cases[] = {
        {R::unknownLink, QStringLiteral("tarnwick://x\x1b]0;owned\x07"), QStringLiteral("tarnwick://x\\x1B]0;owned\\x07")},
        {R::unknownOption, QStringLiteral("--a\nb\tc\x7f"), QStringLiteral("--a\\x0Ab\\x09c\\x7F")},
        {R::unknownLink, QStringLiteral("tarnwick://\u009b31m"), QStringLiteral("tarnwick://\\x9B31m")},
        {R::unknownLink, QStringLiteral("tarnwick://a\\x1B"), QStringLiteral("tarnwick://a\\\\x1B")},
        {R::unknownLink, QStringLiteral("tarnwick://ä"), QStringLiteral("tarnwick://ä")},
    };
    for (const auto& c : cases) {
        const QString text = CommandLine::refusal({c.request, c.argument});
        EXPECT_TRUE(text.endsWith(QLatin1Char('\'') + c.shown + QLatin1Char('\''))) << text.toStdString();
        // Scans the whole message, not just the quoted part, for codes below 0x20 and from 0x7f to
        // 0x9f. The upper range matters because U+009B can start a terminal sequence on its own.
        for (const QChar ch : text) EXPECT_FALSE(ch.unicode() < 0x20 || (ch.unicode() >= 0x7f && ch.unicode() < 0xa0));
    }
}

// A long argument is shown by its start, cut with an ellipsis, never
// between the two halves of a character.
TEST(CommandLineTextTest, ARefusalShowsTheStartOfALongArgument) {
    using R = CommandLine::Request;
    const QString start = QStringLiteral("tarnwick://");
    // The prefix has 11 characters, so the first 200 shown are the prefix and 189 letters; the
    // ellipsis comes on top of the 200.
    const QString link = start + QString(100 * 1024, QLatin1Char('a'));
    const QString text = CommandLine::refusal({R::unknownLink, link});
    EXPECT_EQ(text, QStringLiteral("tarnwick: unknown link '") + link.left(200) + QStringLiteral("…'"));
    // U+1F600 as its two halves, the first at the cut.
    const QString emoji = QString(199, QLatin1Char('-')) + QString::fromUcs4(U"😀") + QStringLiteral("tail");
    // The 199 dashes leave room for one more unit, but the emoji needs two. The cut therefore
    // moves back to 199 instead of leaving half a surrogate pair.
    EXPECT_EQ(
        CommandLine::refusal({R::unknownOption, emoji}),
        QStringLiteral("tarnwick: unknown option '") + QString(199, QLatin1Char('-')) + QStringLiteral("…'"));
    // An argument of exactly 200 characters is still shown whole, without an ellipsis.
    const QString exact = QString(200, QLatin1Char('b'));
    EXPECT_EQ(CommandLine::refusal({R::unknownOption, exact}),
              QStringLiteral("tarnwick: unknown option '") + exact + "'");
}

// Both link forms reach the running instance as the same link; a file named
// like an option after "--" stays a file.
TEST(CommandLineTextTest, TheLaunchMessageReadsBothLinkFormsAlike) {
    const InstanceMessage m = InstanceMessage::fromArguments(
        {"tarnwick:actions", "TARNWICK://notes", "shot.png", "--", "tarnwick:draw"}, "/home/user");
    // The short form gains its slashes, while the upper-case scheme is recognised and kept as
    // typed.
    EXPECT_EQ(m.urls, (QStringList{"tarnwick://actions", "TARNWICK://notes"}));
    // Relative names are joined to the directory given as the second argument. The text after "--"
    // would have been a link before it, so this also shows that the separator is honoured.
    EXPECT_EQ(m.files, (QStringList{"/home/user/shot.png", "/home/user/tarnwick:draw"}));
}

}  // namespace
}  // namespace tolva
