// Content files: scenes and templates as human-editable JSON.
//
//   {"objects": [
//     {"id": "blue", "name": "Blue Builder", "tag": "Untagged", "active": true,
//      "position": [0, 0, -8], "rotation": [0, 180, 0], "scale": [1, 1, 1],
//      "components": [{"type": "AIManager", "midMan": "Player", "kale": "@blueCastle"}],
//      "children": [ ... ]},
//     {"prefab": "prefabs/builder", "id": "green", "position": [0, 0, 8],
//      "set": {":AIManager.midMan": "Green", "Canvas:WorldCanvas.scale": 0.01},
//      "objects": {"Canvas": {"active": false}}}
//   ]}
//
// References name an object of the same file by id, optionally a child path and a component
// type: "@green", "@green/Canvas", "@green:AIManager", "@green/Canvas:Image". A reference to an
// object given for a component field takes that object's component of the field's type.
// A template file holds exactly one root object. A bad file is refused whole, with the file,
// the object path and the field named in one line.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.h"
#include "engine/template.h"

namespace kale {

class FieldInfo;
class TypeInfo;

struct PrefabDesc;

// What one content file may hold, so that no file can exhaust the stack, the memory or the
// time of the game that loads it (engine/README.md gives the reasons).
constexpr int kMaxContentNesting = 64;     // levels of JSON objects and lists in a file
constexpr int kMaxHierarchyDepth = 32;     // levels of objects, prefabs' objects included
constexpr int kMaxContentObjects = 20000;  // objects one load makes, prefabs' objects included
constexpr int kMaxPrefabNesting = 16;      // files loaded inside the loading of another

// Where the names the game asks for point. The engine has no scene or resource names of its own:
// the game sets the resolver once at start-up, and the world and the tools read it.
struct ContentResolver {
  // The scene the app starts with and comes back to.
  std::string appScene;
  // The file of a scene name under the content root; empty when there is no such scene.
  std::function<std::filesystem::path(const std::filesystem::path& root, std::string_view name)>
      sceneFile;
  // The template a resource name stands for ("levels/3" for "3"); empty when there is none.
  std::function<std::string(std::string_view name)> resource;
};
void SetContentResolver(ContentResolver resolver);
const ContentResolver& GetContentResolver();

class ContentLibrary {
 public:
  struct Result {
    Template value;
    std::string error;  // one line naming file, object path and field; empty on success
  };

  explicit ContentLibrary(std::filesystem::path root = {});
  const std::filesystem::path& root() const { return root_; }
  void SetRoot(std::filesystem::path root);

  // A template by content name: "prefabs/builder" is root/prefabs/builder.json. Cached.
  Result LoadTemplate(std::string_view name);
  // Any content file by path (scenes, tests). Read at every call; what it was parsed into is
  // kept while its text stays the same, so the app scene loaded again is not parsed again.
  Result LoadFile(const std::filesystem::path& file);
  // Parses content from text, as if read from `file`.
  Result LoadText(const std::string& text, const std::string& file);

  // Non-object content (animation controllers, materials, ...): the JSON file root/NAME.json,
  // parsed once by `parse`, which returns the asset or throws std::runtime_error saying what
  // is wrong. On failure the result is null and `error` names the file and the reason.
  template <class T>
  std::shared_ptr<const T> LoadAsset(
      std::string_view name, std::string& error,
      const std::function<std::shared_ptr<const T>(const nlohmann::json&)>& parse) {
    // A copy that names an asset asks for it by name again: one already loaded is found
    // without making its key.
    for (const LoadedAsset& a : loaded_)
      if (*a.type == typeid(T) && a.name == name) return std::static_pointer_cast<const T>(a.asset);
    std::string key = std::string(typeid(T).name()) + ":" + std::string(name);
    auto asset = LoadAnyAsset(
        key, name, error,
        [&parse](const nlohmann::json& doc) -> std::shared_ptr<const void> { return parse(doc); });
    if (asset) loaded_.push_back({&typeid(T), std::string(name), asset});
    return std::static_pointer_cast<const T>(asset);
  }

  // Parses JSON content text, refusing it deeper than kMaxContentNesting. Returns "" or one line
  // saying what is wrong and, where the parser knows it, the line and column.
  static std::string ParseJson(const std::string& text, nlohmann::json& doc);

  // True for names made only of letters, digits, '_', '-' and '/' separators, without empty,
  // "." or ".." parts: content names never reach outside the content folder.
  static bool IsValidName(std::string_view name);
  static std::filesystem::path DefaultRoot();

 private:
  friend class FileLoader;
  std::filesystem::path root_;
  std::map<std::string, std::shared_ptr<const PrefabDesc>, std::less<>> cache_;
  std::vector<std::string> loading_;  // names being loaded, to refuse cycles
  std::map<std::string, std::shared_ptr<const void>> assets_;
  struct LoadedAsset {
    const std::type_info* type;
    std::string name;
    std::shared_ptr<const void> asset;
  };
  std::vector<LoadedAsset> loaded_;  // the assets_ asked for through LoadAsset, by type and name
  struct ParsedFile {
    std::string text;
    std::shared_ptr<const PrefabDesc> desc;
  };
  std::map<std::string, ParsedFile, std::less<>> files_;  // LoadFile's, by path

  // LoadText's work: the parsed file, or null and the error line.
  std::shared_ptr<const PrefabDesc> Parse(const std::string& text, const std::string& file,
                                          std::string& error);
  bool ReadJson(std::string_view name, nlohmann::json& doc, std::string& file, std::string& error);
  std::shared_ptr<const void> LoadAnyAsset(
      const std::string& key, std::string_view name, std::string& error,
      const std::function<std::shared_ptr<const void>(const nlohmann::json&)>& parse);
};

}  // namespace kale
