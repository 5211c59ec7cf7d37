// The declared tag list. "Untagged" (id 0) is always declared; the game declares the rest once
// at start-up. Tags compare as exact, case-sensitive strings.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kale {

inline constexpr std::string_view kUntagged = "Untagged";

// Adds tags to the list (declaring one twice is harmless).
void DeclareTags(std::initializer_list<std::string_view> tags);
// The tag's id, or -1 when it is not declared.
int FindTag(std::string_view tag);
const std::string& TagName(int id);

}  // namespace kale
