// kale-check [--content DIR] [DIR | FILES...]: checks content files against what the game expects
// of authored data; one line per problem, exit 1 when there is any.
#include <iostream>
#include <string>
#include <vector>

#include "apps/check/checker.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kale::check::RunCommandLine(args, std::cout, std::cerr);
}
