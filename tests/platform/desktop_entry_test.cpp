/*
 * Checks the translation between argument lists and the Exec text of a desktop entry, in both
 * directions, and the reading of the entry's main group. Tables pair each input with its exact
 * expected text or arguments. Values that cannot be parsed give an empty optional, not a partial
 * list.
 */
#include <gtest/gtest.h>

#include "platform/linux/desktop_entry.h"

namespace tolva {
namespace {

// Exec values written out by hand from the desktop entry rules: quotes around
// the argument, \ before " ` $ \ inside them, %% for %, then the string escape
// that doubles every backslash once more.
TEST(DesktopEntryTest, ExecQuotesEveryAwkwardPathSoItRunsAsIs) {
    // The raw strings are the bytes as they stand in the file. One backslash in a path becomes two
    // by quoting and four by the string escape; a line break becomes the two characters \n.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/tarnwick", R"("/usr/bin/tarnwick")"},
        {"/opt/My Apps/tarnwick", R"("/opt/My Apps/tarnwick")"},
        {"/home/o'neil/bin/tarnwick", R"("/home/o'neil/bin/tarnwick")"},
        {"/tmp/say \"hi\"/tarnwick", R"("/tmp/say \\"hi\\"/tarnwick")"},
        {"/tmp/$HOME/tarnwick", R"("/tmp/\\$HOME/tarnwick")"},
        {"/tmp/`id`/tarnwick", R"("/tmp/\\`id\\`/tarnwick")"},
        {"/tmp/back\\slash/tarnwick", R"("/tmp/back\\\\slash/tarnwick")"},
        {"/tmp/100%/tarnwick", R"("/tmp/100%%/tarnwick")"},
        {"/tmp/a;b&c|d>e<f*g?h#i(j)~k/tarnwick", R"("/tmp/a;b&c|d>e<f*g?h#i(j)~k/tarnwick")"},
        {"/tmp/two\nlines/tarnwick", R"("/tmp/two\nlines/tarnwick")"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DesktopEntry::execValue({path}), QString::fromUtf8(c.exec));
        // Reading the expected text back must give the path unchanged, so writer and reader are
        // held to the same rules.
        const auto back = DesktopEntry::execArguments(QString::fromUtf8(c.exec));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, QStringList{path});
    }
}

TEST(DesktopEntryTest, ReadsExecValuesOthersWrote) {
    // Field codes such as %u vanish from the arguments. \s turns into a space before the text is
    // split, so it separates two arguments. An unclosed quote or an unknown escape inside quotes
    // gives nullopt.
    const struct {
        const char* exec;
        std::optional<QStringList> arguments;
    } cases[] = {
        {"tarnwick %u", QStringList{QStringLiteral("tarnwick")}},
        {"env A=1 /usr/bin/tarnwick --flag", QStringList{"env", "A=1", "/usr/bin/tarnwick", "--flag"}},
        {R"("/opt/x y/tarnwick" %F)", QStringList{QStringLiteral("/opt/x y/tarnwick")}},
        {"/usr/bin/tarnwick\\s--x", QStringList{"/usr/bin/tarnwick", "--x"}},
        {R"("/opt/open)", std::nullopt},
        {R"("/opt/\\q")", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntry::execArguments(QString::fromUtf8(c.exec)), c.arguments) << c.exec;
}

TEST(DesktopEntryTest, ReadsOnlyTheMainGroupAndTheFirstOfEachKey) {
    // Holds a second Name, spaces around an equals sign and an Exec in another group: the first
    // Name wins, the spaces go and the Exec is not seen.
    const QByteArray file =
        "# comment\n[Desktop Entry]\nName=Tarnwick\nHidden = true\nName=Other\n"
        "[Desktop Action Pin]\nExec=elsewhere\n";
    const auto keys = DesktopEntry::mainGroup(file);
    EXPECT_EQ(keys.value(QStringLiteral("Name")), QStringLiteral("Tarnwick"));
    EXPECT_EQ(keys.value(QStringLiteral("Hidden")), QStringLiteral("true"));
    EXPECT_FALSE(keys.contains(QStringLiteral("Exec")));
}

}  // namespace
}  // namespace tolva
