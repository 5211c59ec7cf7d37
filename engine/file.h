// Reading a whole file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kale {

// The file's bytes as they are, or nothing when it cannot be opened.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

}  // namespace kale
