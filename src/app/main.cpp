/*
 * Starts the program by passing the command line to runTarnwick, whose result becomes the exit
 * status.
 */
#include <QApplication>

#include "app/entry_point.h"

int main(int argc, char** argv) { return tolva::runTarnwick(argc, argv); }
