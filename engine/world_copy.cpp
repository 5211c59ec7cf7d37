// The world's copying: building a template's hierarchy, cloning live objects, and loading scenes
// and resources.
#include "engine/world.h"

#include <algorithm>

#include "engine/content_desc.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/tags.h"
#include "engine/world_internal.h"

namespace kale {

// --- copies ---

namespace {
// Turns the node numbers that authored values use into the objects of one build. It keeps
// references to the caller's list and library, so it must not outlive the Build call that makes
// it.
class CopyScope : public InstanceScope {
 public:
  CopyScope(const std::vector<GameObject*>& objects, ContentLibrary& content)
      : objects_(objects), content_(content) {}
  GameObject* Object(int node) const override {
    // A number outside the list gives null, and so does a node that this build did not make.
    return node >= 0 && size_t(node) < objects_.size() ? objects_[size_t(node)] : nullptr;
  }
  Template GetTemplate(const std::string& name) const override {
    return content_.LoadTemplate(name).value;
  }
  ContentLibrary& library() const override { return content_; }

 private:
  const std::vector<GameObject*>& objects_;
  ContentLibrary& content_;
};
}  // namespace

// The result is indexed by node number, not by build order, and holds null for nodes that hang
// under none of the given roots. No creation step runs here: the caller places the root first,
// then collects the active objects and passes them to RunCreation.
std::vector<GameObject*> World::Build(const PrefabDesc& desc, const std::vector<int>& roots,
                                      GameObject* parent) {
  // Clone the whole hierarchy first, in hierarchy order.
  std::vector<GameObject*> byNode(desc.nodes.size(), nullptr);
  for (int rootIndex : roots) {
    std::vector<int> stack{rootIndex};
    while (!stack.empty()) {
      int n = stack.back();
      stack.pop_back();
      const ObjectDesc& d = desc.nodes[size_t(n)];
      GameObject& o = NewObject(d.name);
      o.tag_ = d.tag;
      TagGiven(o);
      o.activeSelf_ = d.active;
      o.node_.localPosition_ = d.position;
      o.node_.localRotation_ = d.rotation;
      o.node_.localScale_ = d.scale;
      // Lists made at their size, not grown child by child and component by component.
      o.node_.children_.reserve(d.children.size());
      o.components_.reserve(d.components.size());
      // A parent is popped before its children are pushed, so its entry is already filled. A node
      // without an authored parent goes under the caller's parent, or becomes a root if there is
      // none.
      GameObject* p = d.parent >= 0 ? byNode[size_t(d.parent)] : parent;
      if (p) {
        o.node_.parent_ = p;
        p->node_.children_.push_back(&o);
      }
      // Reads the parent's finished flag, which is why parents must come first. An object switched
      // on under an inactive parent gets false.
      o.activeInHierarchy_ = o.activeSelf_ && (!p || p->activeInHierarchy_);
      byNode[size_t(n)] = &o;
      // Pushed in reverse because the stack hands back the last one first: children 4 and 7 go on
      // as 7, 4, so 4 and its whole subtree are built before 7. This keeps the authored order in
      // both the child lists and the creation indices.
      for (auto it = d.children.rbegin(); it != d.children.rend(); ++it)
        stack.push_back(*it);
    }
  }
  // Components, then their authored values (which may refer to any object of the copy).
  for (size_t n = 0; n < desc.nodes.size(); ++n) {
    if (!byNode[n]) continue;
    for (const ComponentDesc& cd : desc.nodes[n].components) {
      auto c = cd.type->Create();
      c->object_ = byNode[n];
      c->type_ = cd.type;
      c->enabled_ = cd.enabled;
      // Component k of the object matches component k of its description; the loop that applies
      // the fields relies on this.
      byNode[n]->components_.push_back(std::move(c));
    }
  }
  CopyScope scope(byNode, content_);
  for (size_t n = 0; n < desc.nodes.size(); ++n) {
    if (!byNode[n]) continue;
    const auto& comps = desc.nodes[n].components;
    for (size_t k = 0; k < comps.size(); ++k)
      for (const FieldInit& init : comps[k].fields)
        init.field->Apply(*byNode[n]->components_[k], init.value, scope);
  }
  // Overrides come after the authored values and so replace them; of two for the same field, the
  // later one added is applied last. They reach each component whose own type name matches, in
  // template copies as well as scenes. A field the type lacks is skipped.
  for (const auto& o : loadOverrides_)
    for (GameObject* object : byNode)
      if (object)
        for (auto& c : object->components_)
          if (c->type_->name() == o.type)
            if (const FieldInfo* f = c->type_->FindField(o.field)) f->Parse(*c, o.value, *this);
  return byNode;
}

namespace {
// Sends references inside the copied subtree to the matching clones, while a reference to an
// object outside it keeps pointing at the original.
class LiveCloneMap : public CloneMap {
 public:
  std::unordered_map<GameObject*, GameObject*> clones;
  GameObject* Map(GameObject* original) const override {
    auto it = clones.find(original);
    return it == clones.end() ? original : it->second;
  }
};
}  // namespace

// Copies the source as it is now, including values changed since it was made. It works in passes:
// objects, placement, components, field values, then creation steps. The map must be complete
// before values are copied, since a field may refer to an object that comes later in the
// hierarchy.
ObjectRef World::CloneLive(GameObject& source, GameObject* parent, const Vec3* position,
                           const Quat* rotation) {
  LiveCloneMap map;
  std::vector<std::pair<GameObject*, GameObject*>> pairs;  // original, clone; hierarchy order
  std::vector<std::pair<GameObject*, GameObject*>> stack{{&source, parent}};
  while (!stack.empty()) {
    auto [original, cloneParent] = stack.back();
    stack.pop_back();
    GameObject& o = NewObject(original->name_);
    o.tag_ = original->tag_;
    TagGiven(o);
    o.activeSelf_ = original->activeSelf_;
    o.node_.localPosition_ = original->node_.localPosition_;
    o.node_.localRotation_ = original->node_.localRotation_;
    o.node_.localScale_ = original->node_.localScale_;
    if (cloneParent) {
      o.node_.parent_ = cloneParent;
      cloneParent->node_.children_.push_back(&o);
    }
    o.activeInHierarchy_ = o.activeSelf_ && (!cloneParent || cloneParent->activeInHierarchy_);
    map.clones[original] = &o;
    pairs.emplace_back(original, &o);
    const auto& children = original->node_.children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.emplace_back(*it, &o);
  }
  GameObject& root = *pairs.front().second;
  // An unplaced copy stands where its source stands in the world.
  root.node_.SetPosition(position ? *position : source.node_.position());
  root.node_.SetRotation(rotation ? *rotation : source.node_.rotation());
  for (auto& [original, clone] : pairs) {
    for (const auto& c : original->components_) {
      auto copy = c->type_->Create();
      copy->object_ = clone;
      copy->type_ = c->type_;
      // Only the enabled flag is carried over. Whether the original was already created or live is
      // not, so RunCreation treats the copy as new.
      copy->enabled_ = c->enabled_;
      clone->components_.push_back(std::move(copy));
    }
  }
  // Walks from the component's own type up through its bases, so inherited fields are copied too.
  // Index k pairs original and copy because the previous loop added them in the same order.
  for (auto& [original, clone] : pairs)
    for (size_t k = 0; k < original->components_.size(); ++k)
      for (const TypeInfo* t = original->components_[k]->type_; t; t = t->base())
        for (const auto& field : t->fields())
          field->CopyValue(*original->components_[k], *clone->components_[k], map);
  std::vector<GameObject*> active;
  // CollectActive looks at own flags only, so an inactive ancestor has to be ruled out here. Under
  // such a parent the copy waits, and OnActiveChanged runs its creation once it is switched on.
  if (root.activeInHierarchy()) detail::CollectActive(root, active);
  RunCreation(active);
  return root.ref();
}

// A live source takes precedence over a file description. Failures are logged and give an empty
// reference, before any object is made.
ObjectRef World::Instantiate(const Template& t, GameObject* parent, const Vec3* position,
                             const Quat* rotation) {
  if (GameObject* source = t.source().TryGet())
    return CloneLive(*source, parent, position, rotation);
  const PrefabDesc* desc = t.desc();
  if (!desc) {
    LogError("cannot copy a template that is none");
    return {};
  }
  if (desc->roots.size() != 1) {
    LogError("\"", desc->file, "\" holds ", desc->roots.size(),
             " root objects; a template needs exactly one");
    return {};
  }
  std::vector<GameObject*> byNode = Build(*desc, desc->roots, parent);
  GameObject& root = *byNode[size_t(desc->roots[0])];
  // Without a position or rotation the root keeps its authored local values, unlike a live copy,
  // which takes its source's place in the world.
  if (position) root.node_.SetPosition(*position);
  if (rotation) root.node_.SetRotation(*rotation);
  std::vector<GameObject*> active;
  if (root.activeInHierarchy()) detail::CollectActive(root, active);
  RunCreation(active);
  return root.ref();
}

ObjectRef World::Copy(const Template& t) {
  return Instantiate(t, nullptr, nullptr, nullptr);
}

ObjectRef World::Copy(const Template& t, const Vec3& position, const Quat& rotation) {
  return Instantiate(t, nullptr, &position, &rotation);
}

// For a file template the authored placement counts from the parent: a local x of 1 stays 1 under
// it.
ObjectRef World::CopyAsChild(const Template& t, GameObject& parent) {
  return Instantiate(t, &parent, nullptr, nullptr);
}

// --- scenes and resources ---

void World::SetSceneFile(std::string name, std::filesystem::path file) {
  sceneFiles_[std::move(name)] = std::move(file);
}

// Kept as text and parsed at each later build; objects that already exist are not changed.
void World::AddLoadOverride(std::string type, std::string field, std::string value) {
  loadOverrides_.push_back({std::move(type), std::move(field), std::move(value)});
}

// Only notes the request; EndOfFrame carries it out after the due destroys. A second call before
// then replaces the first, and an empty name counts as no request.
void World::LoadScene(std::string_view name) {
  pendingScene_ = std::string(name);
}

// Both ways to fail come before ClearScene, so on false the current scene is still standing.
bool World::LoadSceneNow(std::string_view name) {
  // A scene named by SetSceneFile, or else where the game's resolver points.
  std::filesystem::path file;
  if (auto it = sceneFiles_.find(std::string(name)); it != sceneFiles_.end())
    file = it->second;
  else if (const ContentResolver& resolver = GetContentResolver(); resolver.sceneFile)
    file = resolver.sceneFile(content_.root(), name);
  if (file.empty()) {
    LogError("there is no scene named \"", name, "\"");
    return false;
  }
  auto loaded = content_.LoadFile(file);
  if (!loaded.value) {
    LogError(loaded.error);
    return false;
  }
  ClearScene();
  // A scene is created as by one copy: every root is cloned, then the creation steps run.
  const PrefabDesc& desc = *loaded.value.desc();
  std::vector<GameObject*> byNode = Build(desc, desc.roots, nullptr);
  std::vector<GameObject*> active;
  // Gathers all roots into one list, so that every creation step of the scene runs before the
  // first enable. A root that is switched off adds nothing.
  for (int root : desc.roots)
    detail::CollectActive(*byNode[size_t(root)], active);
  // Raised before the creation steps, which therefore already see the new count.
  ++scenesLoaded_;
  RunCreation(active);
  return true;
}

Template World::LoadResource(std::string_view name) {
  std::string error;
  Template t = TryLoadResource(name, error);
  if (!t) LogError(error);
  return t;
}

// Logs nothing itself and leaves the reason in `error`, which is not touched on success. Having no
// resolver gives the same message as an unknown name.
Template World::TryLoadResource(std::string_view name, std::string& error) {
  const ContentResolver& resolver = GetContentResolver();
  std::string templateName = resolver.resource ? resolver.resource(name) : "";
  if (templateName.empty()) {
    error = "there is no resource named \"" + std::string(name) + "\"";
    return {};
  }
  auto loaded = content_.LoadTemplate(templateName);
  if (!loaded.value) {
    error = "there is no resource named \"" + std::string(name) + "\": " + loaded.error;
    return {};
  }
  return loaded.value;
}

}  // namespace kale
