#pragma once

namespace tolva {

// The whole program: answers --version, else runs the tray application until
// it quits. Kept out of main.cpp so that tests can reach the pieces.
int runTarnwick(int argc, char** argv);

}  // namespace tolva
