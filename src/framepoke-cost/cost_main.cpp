// framepoke-cost's entry point: everything else lives in run_framepoke_cost
// so tests can run it in-process.
#include <iostream>

#include "console_streams.h"
#include "cost_run.h"

int main(int argc, char* argv[]) {
  prepare_console_streams();
  return run_framepoke_cost(argc, argv, std::cout, std::cerr);
}
