#include "app/command_line.h"

#include <array>

#include "app/deep_link.h"

namespace tolva {

namespace {

// The toolkit's own command-line options (they may start with one dash or
// two), which it reads and removes itself; the session manager restarts us
// with -session.
constexpr std::array kToolkitOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "style", "stylesheet",
    "session", "display", "geometry", "name", "title", "visual", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "qwindowcolor"};
constexpr std::array kToolkitFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const QString kScheme = QStringLiteral("tarnwick:");

// The option's name without its dashes and without an "=value".
QString optionName(const QString& argument, bool* hasInlineValue) {
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    *hasInlineValue = equals >= 0;
    if (equals >= 0) name.truncate(equals);
    return name;
}

// As much of a refused argument as a refusal shows: enough to tell which
// argument it was; a link of a hundred kilobytes would fill the terminal.
constexpr qsizetype kShownCharacters = 200;

// The argument as a terminal can show it: control characters (an escape
// byte would start a terminal command) are written as \xHH, and a
// backslash as two, so the text stays unambiguous; a long one is cut, with
// an ellipsis.
QString printable(const QString& argument) {
    QStringView shown(argument);
    if (shown.size() > kShownCharacters) {
        shown = shown.left(kShownCharacters);
        // Never half of a character written as a surrogate pair.
        if (shown.back().isHighSurrogate()) shown.chop(1);
    }
    QString out;
    out.reserve(shown.size() + 1);
    for (const QChar c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QLatin1String("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else
            out += c;
    }
    if (shown.size() < argument.size()) out += QChar(0x2026);
    return out;
}

template <std::size_t N>
bool contains(const std::array<const char*, N>& names, const QString& name) {
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

}  // namespace

QString CommandLine::normalizedLink(const QString& argument) {
    if (!argument.startsWith(kScheme, Qt::CaseInsensitive)) return argument;
    const QString rest = argument.mid(kScheme.size());
    if (rest.startsWith(QLatin1String("//"))) return argument;
    return QStringLiteral("tarnwick://") + rest;
}

bool CommandLine::isLink(const QString& argument) {
    if (argument.startsWith(kScheme, Qt::CaseInsensitive)) return true;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return false;
    return argument.contains(QLatin1String("://")) && !argument.startsWith(QLatin1Char('/'));
}

CommandLine::Reading CommandLine::read(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return read(arguments);
}

CommandLine::Reading CommandLine::read(const QStringList& arguments) {
    // The version is answered first, wherever it stands and whatever else
    // stands beside it: scripts ask for it among any arguments.
    if (arguments.contains(QStringLiteral("--version"))) return {Request::version, {}};
    Reading refused;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
            if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) return {Request::help, {}};
            bool inlineValue = false;
            const QString name = optionName(arg, &inlineValue);
            if (contains(kToolkitOptionsWithValue, name)) {
                if (!inlineValue) ++i;  // its value
                continue;
            }
            if (contains(kToolkitFlags, name) && !inlineValue) continue;
            if (refused.request == Request::run) refused = {Request::unknownOption, arg};
            continue;
        }
        // Another scheme's URL is no concern of ours here (the running
        // instance ignores it); a link of ours must name something we do.
        if (refused.request == Request::run && arg.startsWith(kScheme, Qt::CaseInsensitive) &&
            !DeepLink::parse(normalizedLink(arg)))
            refused = {Request::unknownLink, arg};
    }
    return refused;
}

QString CommandLine::refusal(const Reading& reading) {
    switch (reading.request) {
        case Request::unknownOption:
            return QStringLiteral("tarnwick: unknown option '%1'").arg(printable(reading.argument));
        case Request::unknownLink:
            return QStringLiteral("tarnwick: unknown link '%1'").arg(printable(reading.argument));
        default:
            return {};
    }
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: tarnwick [FILE…] [tarnwick://LINK]\n"
        "\n"
        "Snip a region of the screen and pin it above every window. Tarnwick lives in the\n"
        "system tray; starting it again while it runs opens its settings, and files or\n"
        "links given to a second start are handed to the running instance.\n"
        "\n"
        "Options:\n"
        "  -h, --help       Show this help and exit.\n"
        "  --version        Show the version and exit.\n"
        "  --               Take every argument after it as a file.\n"
        "\n"
        "Files:\n"
        "  FILE             Pin an image or text file.\n"
        "\n"
        "Links (\"tarnwick:actions\" works as well):\n"
        "  tarnwick://actions        Show all actions.\n"
        "  tarnwick://draw           Start or stop screen drawing.\n"
        "  tarnwick://notes          Show or hide the notes.\n"
        "  tarnwick://calendar       Show or hide the mini calendar.\n"
        "  tarnwick://translate      Open the translator.\n"
        "  tarnwick://video[?url=…]  Open the video window, with a page to play.\n"
        "  tarnwick://media/hide     Hide the video window.\n"
        "  tarnwick://media/show     Show the video window.\n"
        "  tarnwick://media/toggle   Hide or show the video window.\n");
}

}  // namespace tolva
