#pragma once

#include <QString>

namespace tolva {

// What the command line asks before anything starts: the answers that need
// neither a display nor the running instance.
struct CommandLine {
    enum class Request { run, help, version };

    // --help (-h) wins over --version; anything else runs the program.
    static Request read(int argc, char** argv);

    // The text of --help: how to start Tarnwick, its options and the links
    // of the "tarnwick:" scheme it answers.
    static QString usage();
};

}  // namespace tolva
