#pragma once

#include <QString>
#include <QStringList>

namespace tolva {

// What the command line asks before anything starts: the answers that need
// neither a display nor the running instance.
struct CommandLine {
    enum class Request {
        run,
        help,
        version,
        // An option neither we nor the toolkit know: one line and the usage
        // on stderr, exit status 2, the running instance left alone.
        unknownOption,
        // A "tarnwick:" link that names nothing we do: the same.
        unknownLink,
    };

    struct Reading {
        Request request = Request::run;
        // The argument at fault, for unknownOption and unknownLink.
        QString argument;
    };

    // An argument exactly "--version" wins over everything, wherever it
    // stands (after "--" too); then --help (-h), then an unknown option or
    // link; anything else runs the program. The toolkit's own
    // options (-platform, -session and the like, with their values) are
    // left to it; after "--" every argument is a file.
    static Reading read(int argc, char** argv);
    static Reading read(const QStringList& arguments);

    // A link as the usage shows it ("tarnwick:actions") in the form the
    // program reads ("tarnwick://actions"); any other argument unchanged.
    static QString normalizedLink(const QString& argument);
    // Whether an argument is a link rather than a file: the "tarnwick"
    // scheme in either form, or another scheme with "://" (not "file:").
    static bool isLink(const QString& argument);

    // The text of --help: how to start Tarnwick, its options and the links
    // of the "tarnwick:" scheme it answers.
    static QString usage();
    // The line before the usage on stderr for a refused reading.
    static QString refusal(const Reading& reading);
};

}  // namespace tolva
