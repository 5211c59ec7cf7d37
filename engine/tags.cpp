/*
 * Keeps one process-wide list of tags in which a tag's id is its index; entries are only appended,
 * so an id handed out stays valid.
 */
#include "engine/tags.h"

#include <vector>

namespace kale {

namespace {
std::vector<std::string>& TagList() {
  static std::vector<std::string> tags{std::string(kUntagged)};
  return tags;
}
}  // namespace

void DeclareTags(std::initializer_list<std::string_view> tags) {
  for (auto t : tags)
    if (FindTag(t) < 0) TagList().emplace_back(t);
}

int FindTag(std::string_view tag) {
  const auto& list = TagList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == tag) return int(i);
  return -1;
}

// An id out of range, -1 included, reads as "Untagged".
const std::string& TagName(int id) {
  const auto& list = TagList();
  return id >= 0 && size_t(id) < list.size() ? list[size_t(id)] : list[0];
}

}  // namespace kale
