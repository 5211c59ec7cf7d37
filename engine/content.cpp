/*
 * Turns JSON content files into flat object hierarchies, and keeps what it has loaded so that a
 * repeated request is cheap. A load runs from a name or path through the text and JSON parser into
 * a FileLoader, which first lays down every object and copies in the prefabs it names, and only
 * then checks the authored field values against the finished hierarchy. Prefabs load through the
 * same library, so loading recurses; the stack of names being loaded stops cycles and excessive
 * nesting. Inside a loader a fault is thrown, and at the library's edge it becomes an error text
 * beside an empty result. Objects refer to each other by index into one node list, so a copied
 * prefab has its indices shifted.
 */
#include "engine/content.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/content_desc.h"
#include "engine/field_traits.h"
#include "engine/file.h"
#include "engine/registry.h"
#include "engine/tags.h"

#ifndef KALE_CONTENT_DIR
// Used when the build sets no directory; being relative, it is looked up from the working
// directory of the process.
#define KALE_CONTENT_DIR "content"
#endif

namespace kale {

namespace {

// Thrown by FileLoader::Fail with the full message, file name included, and caught in
// ContentLibrary::Parse. It is kept apart from std::exception so that the file name is not put in
// front twice.
struct ContentError {
  std::string text;
};

// `bytes` is how many bytes the parser had read: the fault is at the last of them.
std::string LineAndColumn(const std::string& text, size_t bytes) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < bytes && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

// The byte (counted from 1) at which the text first nests deeper than `limit`, or 0.
size_t TooDeepAt(const std::string& text, int limit) {
  // Runs on the raw text before any parsing, so it has to follow strings and escapes itself: a
  // bracket inside a string opens nothing, and an escaped quote does not end the string.
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The position is counted from 1 so that 0 can mean "nowhere". With a limit of 2, "[[["
      // gives 3. Mismatched brackets are not judged here; the parser reports them afterwards.
      if (++depth > limit) return i + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return 0;
}

// Reads through a text only to find where the parser stops and why: the DOM parser reports
// some faults (a number beyond a double) without their place.
class FaultFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Stays 0 when no fault was met, which ParseJson takes to mean that there is no place to report.
  size_t bytes = 0;
  std::string what;
  // Each value callback returns true, which tells the parser to read on; only parse_error stops
  // it.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // `position` counts the bytes read up to the end of the token. For a 4-byte token ending at byte
  // 10 the result is 7, its first byte, in the form LineAndColumn expects.
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) override {
    // The place of the token at fault, not of its last byte.
    bytes = position >= token.size() ? position - token.size() + 1 : position;
    what = e.what();
    return false;
  }
};

// The library's message without its "[json.exception...] parse error at ...: " preamble.
std::string ShortParseMessage(std::string m) {
  // The search is for the words with a space between, so the "parse_error" in the bracketed prefix
  // does not match. The text after the next ": " is the reason itself, and ParseJson supplies its
  // own line and column.
  if (size_t pos = m.find("parse error"); pos != std::string::npos) {
    if (size_t colon = m.find(": ", pos); colon != std::string::npos) return m.substr(colon + 2);
  }
  // Other kinds of exception, such as a number out of range, have only the bracketed prefix to
  // drop.
  if (m.rfind("[json.exception.", 0) == 0) {
    if (size_t close = m.find("] "); close != std::string::npos) return m.substr(close + 2);
  }
  return m;
}

// Adds `offset` to every resolved node index inside a value copied from another file.
void OffsetNodes(nlohmann::json& v, int offset) {
  // A reference is an object holding "$node": with an offset of 10, {"$node": 3} becomes 13. Lists
  // are walked so that lists of references shift too; the other members of an object are left as
  // they are.
  if (v.is_object()) {
    if (v.contains("$node")) v["$node"] = v["$node"].get<int>() + offset;
  } else if (v.is_array()) {
    for (auto& e : v)
      OffsetNodes(e, offset);
  }
}

}  // namespace

// Loads one file into a flattened hierarchy. Prefab instances are copied in whole; values
// authored in this file are checked once every object of the file exists, so references may
// point forwards.
class FileLoader : public LoadScope {
 public:
  FileLoader(ContentLibrary& library, std::string file)
      : library_(library), file_(std::move(file)) {
    desc_.file = file_;
  }

  // The order matters: all objects are made first, then the pending values are checked, since a
  // reference may name an object or component that comes later in the file. The result is moved
  // out of the loader, so a loader serves for one load.
  std::shared_ptr<PrefabDesc> Load(const std::string& text) {
    nlohmann::json doc;
    if (std::string error = ContentLibrary::ParseJson(text, doc); !error.empty()) Fail("", error);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      Fail("", "expected {\"objects\": [...]} at the top");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "comment")
        Fail("", "unknown key \"" + it.key() + "\"");
    for (const auto& object : doc["objects"])
      desc_.roots.push_back(LoadObject(object, -1, ""));
    for (auto& p : pending_)
      CheckPending(p);
    // The height is stored with the description so that a file including this one can check its
    // nesting limit without walking the copied objects.
    for (int root : desc_.roots)
      desc_.depth = std::max(desc_.depth, Height(root));
    return std::make_shared<PrefabDesc>(std::move(desc_));
  }

  // --- LoadScope ---
  std::string ResolveObject(const std::string& ref, int& node) const override {
    // Without a colon, find gives npos and substr returns the whole reference, so a difference in
    // size means that a component part was written.
    std::string objectPart = ref.substr(0, ref.find(':'));
    if (objectPart.size() != ref.size()) return "\"" + ref + "\" names a component, not an object";
    return ResolvePath(objectPart, node);
  }

  // Accepts "@id/Child" or "@id/Child:Type". Without a type, the first component that `wanted`
  // accepts is taken, in list order; with one, the component must have exactly that type name and
  // be accepted as well. `component` is set only on success.
  std::string ResolveComponent(const std::string& ref, const TypeInfo& wanted, int& node,
                               int& component) const override {
    size_t colon = ref.find(':');
    std::string objectPart = ref.substr(0, colon);
    std::string typePart = colon == std::string::npos ? "" : ref.substr(colon + 1);
    std::string err = ResolvePath(objectPart, node);
    if (!err.empty()) return err;
    const auto& comps = desc_.nodes[size_t(node)].components;
    for (size_t k = 0; k < comps.size(); ++k) {
      if (!typePart.empty() && comps[k].type->name() != typePart) continue;
      if (wanted.Accepts(*comps[k].type)) {
        component = int(k);
        return "";
      }
    }
    // Three messages come from this: no type written names the wanted type, a written type equal
    // to the wanted one is named once, and a different one reads "has no X that is a Y".
    return "\"" + ref + "\" has no " + (typePart.empty() ? wanted.name() : typePart) +
           (typePart.empty() || typePart == wanted.name() ? "" : " that is a " + wanted.name());
  }

  ContentLibrary& library() const override { return library_; }

  // Loads the named template at once, so a bad name or a broken file is reported where it is
  // mentioned. As this happens while the present file is still loading, a template that refers to
  // itself, directly or through others, is refused by LoadTemplate.
  std::string ResolveTemplate(const std::string& name) const override {
    auto loaded = library_.LoadTemplate(name);
    if (!loaded.value) return loaded.error;
    if (loaded.value.desc()->roots.size() != 1)
      return "template \"" + name + "\" must hold exactly one root object";
    return "";
  }

 private:
  // A field value waiting for its check. Node and component are held as indices because both lists
  // go on growing while objects are loaded, which could leave pointers dangling.
  struct Pending {
    int node;
    int component;
    std::string field;
    nlohmann::json value;
    std::string where;  // object path for messages
  };

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw ContentError{file_ + (where.empty() ? "" : ": " + where) + ": " + what};
  }

  // For "@hero/Arm/Hand" the id is "hero", then each turn of the loop steps down to the first
  // child with the next name: "Arm", then "Hand". Ids are those of this file alone, since copying
  // a prefab brings over no ids; its inner objects are reached by path from the instance's id.
  std::string ResolvePath(const std::string& ref, int& node) const {
    if (ref.size() < 2 || ref[0] != '@')
      return "expected a reference like \"@id\", got \"" + ref + "\"";
    std::string rest = ref.substr(1);
    size_t slash = rest.find('/');
    std::string id = rest.substr(0, slash);
    auto it = ids_.find(id);
    if (it == ids_.end()) return "reference \"" + ref + "\": no object has the id \"" + id + "\"";
    int n = it->second;
    while (slash != std::string::npos) {
      size_t next = rest.find('/', slash + 1);
      std::string childName =
          rest.substr(slash + 1, next == std::string::npos ? next : next - slash - 1);
      int found = -1;
      for (int c : desc_.nodes[size_t(n)].children)
        if (desc_.nodes[size_t(c)].name == childName) {
          found = c;
          break;
        }
      if (found < 0) return "reference \"" + ref + "\": no child named \"" + childName + "\"";
      n = found;
      slash = next;
    }
    // Written only once the whole path is found, so a failed lookup leaves the caller's value
    // alone.
    node = n;
    return "";
  }

  // Walks a path of names below `root` for the overrides of an instance. An empty path gives
  // `root` itself, which is how ":Type.field" reaches it; of children with the same name the first
  // is taken.
  int FindChildPath(int root, const std::string& path, const std::string& where) const {
    int n = root;
    size_t start = 0;
    while (start < path.size()) {
      size_t next = path.find('/', start);
      std::string name = path.substr(start, next == std::string::npos ? next : next - start);
      int found = -1;
      for (int c : desc_.nodes[size_t(n)].children)
        if (desc_.nodes[size_t(c)].name == name) {
          found = c;
          break;
        }
      if (found < 0) Fail(where, "no child named \"" + name + "\" in \"" + path + "\"");
      n = found;
      if (next == std::string::npos) break;
      start = next + 1;
    }
    return n;
  }

  // 1 for a root, 2 for its children, ...; 0 for no node.
  int Depth(int node) const {
    int depth = 0;
    for (; node >= 0; node = desc_.nodes[size_t(node)].parent)
      ++depth;
    return depth;
  }

  // Levels of objects from `node` down to its deepest descendant, itself included; without
  // recursion (the hierarchy is bounded, but a walk need not rely on it).
  int Height(int node) const {
    int height = 0;
    std::vector<std::pair<int, int>> stack{{node, 1}};
    while (!stack.empty()) {
      auto [n, level] = stack.back();
      stack.pop_back();
      height = std::max(height, level);
      for (int c : desc_.nodes[size_t(n)].children)
        stack.emplace_back(c, level + 1);
    }
    return height;
  }

  static std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  // The object's own properties, as the registry's table of them reads each authored key.
  void ReadPlacement(const nlohmann::json& j, ObjectDesc& d, const std::string& where) {
    // Only keys that are present are read, so an instance keeps its prefab's values for the rest.
    // A property with an empty content key cannot be authored.
    for (const ObjectProperty& p : ObjectProperties()) {
      if (p.contentKey.empty() || !j.contains(p.contentKey)) continue;
      if (std::string err = p.read(j[p.contentKey], d); !err.empty())
        Fail(where, p.contentKey + ": " + err);
    }
  }

  static bool IsPropertyKey(const std::string& key) {
    for (const ObjectProperty& p : ObjectProperties())
      if (!p.contentKey.empty() && p.contentKey == key) return true;
    return false;
  }

  // Appends to what the object already has, so components listed on a prefab instance come after
  // those of the prefab. "enabled" is read on the spot; every other key waits in pending_ until
  // all the objects exist.
  void AddComponents(const nlohmann::json& list, int node, const std::string& where) {
    if (!list.is_array()) Fail(where, "components: expected a list");
    for (const auto& cj : list) {
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        Fail(where, "components: each entry needs a \"type\"");
      std::string typeName = cj["type"].get<std::string>();
      const TypeInfo* type = Registry::Get().Find(typeName);
      if (!type) Fail(where, "unknown component \"" + typeName + "\"");
      ComponentDesc cd;
      cd.type = type;
      // The position the component will take when it is pushed below; the pending values need it
      // before then.
      int index = int(desc_.nodes[size_t(node)].components.size());
      for (auto it = cj.begin(); it != cj.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (!it.value().is_boolean())
            Fail(where + "/" + typeName, "enabled: expected true or false");
          cd.enabled = it.value().get<bool>();
          continue;
        }
        pending_.push_back({node, index, it.key(), it.value(), where});
      }
      desc_.nodes[size_t(node)].components.push_back(std::move(cd));
    }
  }

  void RegisterId(const nlohmann::json& j, int node, const std::string& where) {
    if (!j.contains("id")) return;
    if (!j["id"].is_string() || j["id"].get<std::string>().empty())
      Fail(where, "id: expected a non-empty string");
    std::string id = j["id"].get<std::string>();
    // These characters separate the parts of a reference, so an id holding one could not be found
    // by ResolvePath.
    if (id.find_first_of("/:@") != std::string::npos)
      Fail(where, "id: \"" + id + "\" may not hold / : or @");
    if (!ids_.emplace(id, node).second) Fail(where, "id: \"" + id + "\" is used twice");
  }

  // Makes one object with everything below it and returns its index. An index is passed around
  // rather than a reference because adding a child may move the node list.
  int LoadObject(const nlohmann::json& j, int parent, const std::string& parentPath) {
    if (!j.is_object()) Fail(parentPath, "expected an object entry");
    static const std::set<std::string> kPlainKeys{"id", "components", "children", "comment"};
    static const std::set<std::string> kPrefabKeys{"prefab", "id",      "components", "children",
                                                   "set",    "objects", "comment"};
    bool isPrefab = j.contains("prefab");
    // A provisional name for messages, as the real one is known only after the prefab is copied
    // and the placement read; the path is then built again from the node's own name.
    std::string guessName = j.contains("name") && j["name"].is_string()
                                ? j["name"].get<std::string>()
                            : isPrefab && j["prefab"].is_string() ? j["prefab"].get<std::string>()
                                                                  : "object";
    std::string where = ChildPath(parentPath, guessName);
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!(isPrefab ? kPrefabKeys : kPlainKeys).count(it.key()) && !IsPropertyKey(it.key()))
        Fail(where, "unknown key \"" + it.key() + "\"");

    int node;
    if (isPrefab) {
      node = InlinePrefab(j, parent, where);
    } else {
      node = int(desc_.nodes.size());
      desc_.nodes.emplace_back();
      desc_.nodes.back().name = "object";
      desc_.nodes.back().parent = parent;
      if (parent >= 0) desc_.nodes[size_t(parent)].children.push_back(node);
    }
    CheckSize(where);
    ReadPlacement(j, desc_.nodes[size_t(node)], where);
    where = ChildPath(parentPath, desc_.nodes[size_t(node)].name);
    RegisterId(j, node, where);
    if (j.contains("components")) AddComponents(j["components"], node, where);
    if (j.contains("children")) {
      if (!j["children"].is_array()) Fail(where, "children: expected a list");
      // Checked before going down, so the recursion is bounded by the depth limit as well.
      if (!j["children"].empty() && Depth(node) + 1 > kMaxHierarchyDepth)
        Fail(where, "objects nest more than " + std::to_string(kMaxHierarchyDepth) +
                        " deep (prefabs included)");
      for (const auto& child : j["children"])
        LoadObject(child, node, where);
    }
    // Comes after the children, so an override path may also lead to a child added by this
    // instance. It also puts the overrides later in pending_, and the later value wins.
    if (isPrefab) ApplyOverrides(j, node, where);
    return node;
  }

  // One load makes at most kMaxContentObjects objects, none deeper than kMaxHierarchyDepth.
  void CheckSize(const std::string& where) const {
    if (desc_.nodes.size() > size_t(kMaxContentObjects))
      Fail(where, "the file makes more than " + std::to_string(kMaxContentObjects) +
                      " objects (prefabs included)");
  }

  // Copies the whole prefab to the end of the node list and hangs its root under `parent`,
  // returning the root's new index. The copy's field values were checked when the prefab itself
  // was loaded and are not checked again.
  int InlinePrefab(const nlohmann::json& j, int parent, const std::string& where) {
    if (!j["prefab"].is_string()) Fail(where, "prefab: expected a template name");
    std::string name = j["prefab"].get<std::string>();
    auto loaded = library_.LoadTemplate(name);
    if (!loaded.value) Fail(where, "prefab \"" + name + "\": " + loaded.error);
    const PrefabDesc& p = *loaded.value.desc();
    if (p.roots.size() != 1)
      Fail(where, "prefab \"" + name + "\" must hold exactly one root object");
    // Every index in the copy moves by this much. With 5 objects already present, a prefab node
    // whose parent is 0 and whose child is 2 gets parent 5 and child 7.
    int offset = int(desc_.nodes.size());
    // Tested before copying, and as room left rather than as a sum. The subtraction cannot wrap,
    // because CheckSize has held the list to the limit after each earlier object.
    if (p.nodes.size() > size_t(kMaxContentObjects) - desc_.nodes.size())
      Fail(where, "the file makes more than " + std::to_string(kMaxContentObjects) +
                      " objects (prefabs included)");
    for (const ObjectDesc& d : p.nodes) {
      ObjectDesc copy = d;
      if (copy.parent >= 0) copy.parent += offset;
      for (int& c : copy.children)
        c += offset;
      for (auto& cd : copy.components)
        for (auto& f : cd.fields)
          OffsetNodes(f.value, offset);
      desc_.nodes.push_back(std::move(copy));
    }
    int root = offset + p.roots[0];
    // The prefab's root had no parent, so the loop above left it at -1; here it is tied into the
    // tree in both directions.
    desc_.nodes[size_t(root)].parent = parent;
    if (parent >= 0) desc_.nodes[size_t(parent)].children.push_back(root);
    // Depth is 0 for no parent. Under a parent at level 3, a prefab 4 levels high reaches level 7.
    if (Depth(parent) + p.depth > kMaxHierarchyDepth)
      Fail(where, "objects nest more than " + std::to_string(kMaxHierarchyDepth) +
                      " deep (prefabs included)");
    return root;
  }

  // "objects" is handled before "set", so that "set" can reach a component that "objects" has just
  // added.
  void ApplyOverrides(const nlohmann::json& j, int root, const std::string& where) {
    if (j.contains("objects")) {
      if (!j["objects"].is_object()) Fail(where, "objects: expected {\"Child/Path\": {...}}");
      for (auto it = j["objects"].begin(); it != j["objects"].end(); ++it) {
        int n = FindChildPath(root, it.key(), where);
        std::string childWhere = where + "/" + it.key();
        if (!it.value().is_object())
          Fail(childWhere, "objects: expected {\"active\": ..., \"components\": [...], ...}");
        for (auto k = it.value().begin(); k != it.value().end(); ++k)
          if (!IsPropertyKey(k.key()) && k.key() != "components")
            Fail(childWhere, "unknown key \"" + k.key() + "\"");
        ReadPlacement(it.value(), desc_.nodes[size_t(n)], childWhere);
        if (it.value().contains("components"))
          AddComponents(it.value()["components"], n, childWhere);
      }
    }
    if (j.contains("set")) {
      if (!j["set"].is_object()) Fail(where, "set: expected {\"Child/Path:Type.field\": value}");
      for (auto it = j["set"].begin(); it != j["set"].end(); ++it) {
        const std::string& key = it.key();
        size_t colon = key.find(':');
        size_t dot = key.rfind('.');
        // For "Arm/Hand:Light.color" the colon is at 8 and the dot at 14, giving the path
        // "Arm/Hand", the type "Light" and the field "color". The last dot is used, so child names
        // may hold dots; a dot found only before the colon means that the field is missing.
        if (colon == std::string::npos || dot == std::string::npos || dot < colon)
          Fail(where,
               "set: \"" + key +
                   "\" should read \"Child/Path:Type.field\" (\":Type.field\" for the root)");
        int n = FindChildPath(root, key.substr(0, colon), where);
        std::string typeName = key.substr(colon + 1, dot - colon - 1);
        const auto& comps = desc_.nodes[size_t(n)].components;
        int index = -1;
        for (size_t k = 0; k < comps.size(); ++k)
          if (comps[k].type->name() == typeName) {
            index = int(k);
            break;
          }
        if (index < 0) Fail(where, "set: \"" + key + "\": the object has no " + typeName);
        // Goes through the same check as any authored value. A colon at 0 means the root, which
        // adds nothing to the path shown in messages.
        pending_.push_back({n, index, key.substr(dot + 1), it.value(),
                            where + (colon ? "/" + key.substr(0, colon) : "")});
      }
    }
  }

  // What is stored is the value as Check leaves it. Called in the order the values were queued,
  // which decides which of two values for one field remains.
  void CheckPending(Pending& p) {
    ComponentDesc& cd = desc_.nodes[size_t(p.node)].components[size_t(p.component)];
    std::string where = p.where + "/" + cd.type->name() + "." + p.field;
    const FieldInfo* field = cd.type->FindField(p.field);
    if (!field) Fail(p.where, cd.type->name() + " has no field \"" + p.field + "\"");
    std::string err = field->Check(p.value, *this);
    if (!err.empty()) Fail(where, err);
    // A later value for the same field (an override) replaces the earlier one.
    for (auto& f : cd.fields)
      if (f.field == field) {
        // Also covers fields copied from a prefab, which are already in the list. A component thus
        // ends up with one entry for the field, in its first place.
        f.value = std::move(p.value);
        return;
      }
    cd.fields.push_back({field, std::move(p.value)});
  }

  ContentLibrary& library_;
  std::string file_;
  PrefabDesc desc_;
  std::map<std::string, int> ids_;
  std::vector<Pending> pending_;
};

ContentLibrary::ContentLibrary(std::filesystem::path root) : root_(std::move(root)) {}

// What is cached was found under the old root, and the same name may mean another file under the
// new one, so everything is dropped. Assets already handed out live on through their shared
// pointers.
void ContentLibrary::SetRoot(std::filesystem::path root) {
  root_ = std::move(root);
  cache_.clear();
  assets_.clear();
  loaded_.clear();
  files_.clear();
}

namespace {
// One resolver for the whole process, built on first use, so it can be set or read during static
// initialisation too.
ContentResolver& Resolver() {
  static ContentResolver resolver;
  return resolver;
}
}  // namespace

void SetContentResolver(ContentResolver resolver) {
  Resolver() = std::move(resolver);
}

const ContentResolver& GetContentResolver() {
  return Resolver();
}

std::filesystem::path ContentLibrary::DefaultRoot() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("KALE_CONTENT"); env && *env) return env;
  return KALE_CONTENT_DIR;
}

// Names are joined to the root to make a path, so a part that is empty, "." or ".." is refused,
// which rules out absolute paths and climbing out of the root by name.
bool ContentLibrary::IsValidName(std::string_view name) {
  if (name.empty()) return false;
  size_t start = 0;
  // The bound includes the end of the name so that a trailing slash is caught: "ui/" leaves an
  // empty last part, which is refused.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
        return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Loads by content name, from the cache when it can. A failed load is not cached, so the next call
// reads the file again.
ContentLibrary::Result ContentLibrary::LoadTemplate(std::string_view name) {
  if (auto it = cache_.find(name); it != cache_.end()) return {Template(it->second), ""};
  if (!IsValidName(name)) return {{}, "\"" + std::string(name) + "\" is not a content name"};
  // loading_ holds the names now being loaded, outermost first. If a includes b and b includes a,
  // it holds a and b when a is asked for again, and the cycle ends here instead of recursing.
  for (const auto& n : loading_)
    if (n == name) return {{}, "template \"" + std::string(name) + "\" includes itself"};
  if (loading_.size() >= size_t(kMaxPrefabNesting))
    return {{},
            "template \"" + std::string(name) + "\": prefabs nest more than " +
                std::to_string(kMaxPrefabNesting) + " files deep"};
  std::filesystem::path file = root_ / (std::string(name) + ".json");
  std::optional<std::string> text = ReadFile(file);
  if (!text) return {{}, file.string() + ": no such content file"};
  loading_.emplace_back(name);
  Result r = LoadText(*text, file.string());
  // Reached on a failed load as well, since Parse turns the loader's exceptions into an error; a
  // name left behind would make later loads report a false cycle.
  loading_.pop_back();
  if (!r.value) return r;
  // The loaded description is const and carries the file path as its name, so a copy is made to
  // give it the content name before it is cached.
  auto desc = std::make_shared<PrefabDesc>(*r.value.desc());
  desc->name = std::string(name);
  cache_[std::string(name)] = desc;
  return {Template(desc), ""};
}

// `file` is filled in as soon as the name is accepted, so that callers can name the file in errors
// of their own; a refused name leaves it untouched.
bool ContentLibrary::ReadJson(std::string_view name, nlohmann::json& doc, std::string& file,
                              std::string& error) {
  if (!IsValidName(name)) {
    error = "\"" + std::string(name) + "\" is not a content name";
    return false;
  }
  std::filesystem::path path = root_ / (std::string(name) + ".json");
  file = path.string();
  std::optional<std::string> text = ReadFile(path);
  if (!text) {
    error = file + ": no such content file";
    return false;
  }
  if (std::string why = ParseJson(*text, doc); !why.empty()) {
    error = file + ": " + why;
    return false;
  }
  return true;
}

// Returns an empty string on success, otherwise the reason without the file name, which the
// callers add. The nesting is checked first, so text that is too deep never reaches the parser.
std::string ContentLibrary::ParseJson(const std::string& text, nlohmann::json& doc) {
  if (size_t at = TooDeepAt(text, kMaxContentNesting))
    return "nested deeper than " + std::to_string(kMaxContentNesting) + " levels at " +
           LineAndColumn(text, at);
  try {
    doc = nlohmann::json::parse(text);
    return "";
  } catch (const nlohmann::json::parse_error& e) {
    return "syntax error at " + LineAndColumn(text, e.byte) + ": " + ShortParseMessage(e.what());
  } catch (const nlohmann::json::exception& e) {
    // This exception carries no byte position, so the text is read a second time just to find the
    // place. If that pass meets no fault, the first message is used without a place.
    FaultFinder finder;
    nlohmann::json::sax_parse(text, &finder);
    std::string at = finder.bytes ? " at " + LineAndColumn(text, finder.bytes) : "";
    return "syntax error" + at + ": " +
           ShortParseMessage(finder.what.empty() ? e.what() : finder.what);
  }
}

// Takes a path rather than a content name. The file is read on every call and its text compared
// with the kept one, so an edited file is parsed anew while an unchanged one costs only the read.
ContentLibrary::Result ContentLibrary::LoadFile(const std::filesystem::path& file) {
  std::optional<std::string> text = ReadFile(file);
  if (!text) return {{}, file.string() + ": no such content file"};
  // The same text gives the same objects: the templates it names are kept too.
  std::string path = file.string();
  if (auto it = files_.find(path); it != files_.end() && it->second.text == *text)
    return {Template(it->second.desc), ""};
  std::string error;
  std::shared_ptr<const PrefabDesc> desc = Parse(*text, path, error);
  if (!desc) return {{}, error};
  // The text may be moved only now, as both the comparison and the parse needed it.
  files_[path] = {std::move(*text), desc};
  return {Template(std::move(desc)), ""};
}

// Caches nothing itself, though templates named in the text are cached as they load.
ContentLibrary::Result ContentLibrary::LoadText(const std::string& text, const std::string& file) {
  std::string error;
  std::shared_ptr<const PrefabDesc> desc = Parse(text, file, error);
  if (!desc) return {{}, error};
  return {Template(std::move(desc)), ""};
}

// Each text gets a loader of its own, so ids and pending values never mix between a file and the
// prefabs it includes. No loader exception derived from std::exception, nor a ContentError, passes
// this point; the caller sees null and `error`.
std::shared_ptr<const PrefabDesc> ContentLibrary::Parse(const std::string& text,
                                                        const std::string& file,
                                                        std::string& error) {
  try {
    FileLoader loader(*this, file);
    auto desc = loader.Load(text);
    desc->name = file;
    return desc;
  } catch (const ContentError& e) {
    error = e.text;
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
  }
  return nullptr;
}

}  // namespace kale

namespace kale {

std::shared_ptr<const void> ContentLibrary::LoadAnyAsset(
    const std::string& key, std::string_view name, std::string& error,
    const std::function<std::shared_ptr<const void>(const nlohmann::json&)>& parse) {
  // A hit returns what is stored under `key` without looking at `name` or `parse`, and the type is
  // erased, so a key must stand for one file read as one type.
  if (auto it = assets_.find(key); it != assets_.end()) return it->second;
  nlohmann::json doc;
  std::string file;
  if (!ReadJson(name, doc, file, error)) return nullptr;
  try {
    auto asset = parse(doc);
    // Stored only after `parse` returns; if it throws, nothing is kept and the next call tries
    // again.
    assets_[key] = asset;
    return asset;
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
    return nullptr;
  }
}

}  // namespace kale
