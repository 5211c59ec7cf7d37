/*
 * Passes the command-line arguments to RunSim and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "apps/sim/runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kale::RunSim(args, std::cout, std::cerr);
}
