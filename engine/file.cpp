/*
 * Copies a file through its stream buffer; an empty file gives an empty string, not nullopt.
 */
#include "engine/file.h"

#include <fstream>
#include <sstream>

namespace kale {

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace kale
