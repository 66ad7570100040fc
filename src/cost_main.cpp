// framepoke-cost's entry point: everything else lives in run_framepoke_cost
// so tests can run it in-process.
#include <iostream>
#include <string>
#include <vector>

#include "console_streams.h"
#include "cost_run.h"

int main(int argc, char* argv[]) {
  prepare_console_streams();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return run_framepoke_cost(args, std::cout, std::cerr);
}
