/*
 * Passes the arguments after the program name to RunKale and returns its code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "apps/kale/kale_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kale::RunKale(args, std::cout, std::cerr);
}
