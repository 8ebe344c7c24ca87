#include "app/command_line.h"

#include <cstring>

namespace tolva {

CommandLine::Request CommandLine::read(int argc, char** argv) {
    Request request = Request::run;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return Request::help;
        if (std::strcmp(argv[i], "--version") == 0) request = Request::version;
    }
    return request;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: tarnwick [FILE…] [tarnwick:LINK]\n"
        "\n"
        "Snip a region of the screen and pin it above every window. Tarnwick lives in the\n"
        "system tray; starting it again while it runs opens its settings, and files or\n"
        "links given to a second start are handed to the running instance.\n"
        "\n"
        "Options:\n"
        "  -h, --help       Show this help and exit.\n"
        "  --version        Show the version and exit.\n"
        "\n"
        "Files:\n"
        "  FILE             Pin an image or text file.\n"
        "\n"
        "Links:\n"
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
