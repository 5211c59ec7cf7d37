// kale-check: loads content files through the engine's own loader, the way the game loads them,
// and then checks what the game's operations expect of authored data: references they use,
// tower lists, brick groups, castle pieces, the components of templates, the tags of soldiers
// and bases, and the parameters of animation controllers.
//
//   kale-check [--content DIR] [FILES...]
//
// Every problem is one line "FILE: OBJECT/PATH: what is wrong".
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kale::check {

struct Problem {
  std::string file;   // the content file, as the loader names it
  std::string where;  // object path, with "/Type.field" when a field is at fault
  std::string what;

  std::string Line() const;
  bool operator==(const Problem&) const = default;
};

// What a file is to the game, by its place under the content folder.
enum class FileKind { Scene, Level, Template, Animator, Materials, Unknown };
FileKind KindOf(const std::filesystem::path& content, const std::filesystem::path& file);

// Every content file the game may load: scenes, levels, prefabs, animation controllers and the
// materials file, in a stable order.
std::vector<std::filesystem::path> ContentFiles(const std::filesystem::path& content);

// Checks one file; the problems come in the order they were found, without repeats.
std::vector<Problem> CheckFile(const std::filesystem::path& content,
                               const std::filesystem::path& file);

// The command line: prints one line per problem to `out` (and usage errors to `err`). Returns
// 0 when every file is clean, 1 when any problem was found, 2 for a bad command line.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kale::check
