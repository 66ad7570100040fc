// Entry point: everything else lives in run_framepoke so tests can run it
// in-process.
#include <iostream>

#include "framepoke.h"

int main(int argc, char* argv[]) { return run_framepoke(argc, argv, std::cout, std::cerr); }
