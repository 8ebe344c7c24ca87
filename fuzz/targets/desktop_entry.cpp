// Desktop entry files (the autostart entry the program reads back): the main
// group of any bytes, and every Exec value in it: arguments that read write
// back to an Exec value that reads as the same arguments; escaping a string
// and unescaping it gives the string back.

#include "platform/linux/desktop_entry.h"
#include "support/fuzz_support.h"

using namespace tolva;

namespace {

void checkExec(const QString& value) {
    const auto arguments = DesktopEntry::execArguments(value);
    if (!arguments) return;
    const QString written = DesktopEntry::execValue(*arguments);
    const auto again = DesktopEntry::execArguments(written);
    FUZZ_CHECK(again.has_value(), "a written Exec value reads");
    FUZZ_CHECK(*again == *arguments, "a written Exec value reads as the same arguments");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QMap<QString, QString> group = DesktopEntry::mainGroup(bytes);
    for (auto it = group.cbegin(); it != group.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty(), "a key has a name");
        if (it.key() == QLatin1String("Exec")) checkExec(it.value());
    }

    const QString text = QString::fromUtf8(bytes);
    checkExec(text);
    FUZZ_CHECK(DesktopEntry::unescapeString(DesktopEntry::escapeString(text)) == text,
               "an escaped string unescapes to itself");
    const QString escaped = DesktopEntry::escapeString(text);
    FUZZ_CHECK(!escaped.contains(QLatin1Char('\n')) && !escaped.contains(QLatin1Char('\r')),
               "an escaped value stays on its line");
    return 0;
}
