// The world's object lifecycle: making objects and attaching components, creation and activation,
// destruction at the end of the frame and clearing the scene.
#include "engine/world.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/tags.h"
#include "engine/world_internal.h"

namespace kale {

// --- objects ---

GameObject& World::NewObject(std::string name) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = uint32_t(slots_.size());
    slots_.push_back({});
  }
  slots_[slot].object = object.get();
  object->slot_ = slot;
  object->generation_ = slots_[slot].generation;
  object->creationIndex_ = nextCreationIndex_++;
  objects_.push_back(std::move(object));
  TagMembershipChanged(0, objects_.back().get());
  return *objects_.back();
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
  GameObject& o = NewObject(std::move(name));
  if (parent) {
    o.node_.parent_ = parent;
    parent->node_.children_.push_back(&o);
    o.activeInHierarchy_ = parent->activeInHierarchy_;
  }
  return o;
}

// On an active object the component is created and enabled at once; on an inactive one that waits
// until OnActiveChanged switches the object on. A component of an unregistered type is logged and
// dropped.
void World::AttachComponent(GameObject& object, std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = &object;
  if (!c.type_) c.type_ = Registry::Get().Find(std::type_index(typeid(c)));
  if (!c.type_) {
    LogError("component added to \"", object.Path(), "\" is not registered");
    return;
  }
  object.components_.push_back(std::move(component));
  if (!object.activeInHierarchy()) return;
  c.created_ = true;
  Guard(c, "creation step", [&] { c.OnCreate(); });
  pendingFirstFrame_.push_back(&c);
  // Asked again, as OnCreate may have disabled the component, switched its object off or already
  // had it enabled.
  if (c.enabled_ && !c.live_ && object.activeInHierarchy()) Enable(c);
}

// live_ changes before the handler runs, here and in Disable, so a handler that switches things
// again finds the new state.
void World::Enable(Component& c) {
  c.live_ = true;
  Guard(c, "enable", [&] { c.OnEnable(); });
}

void World::Disable(Component& c) {
  c.live_ = false;
  Guard(c, "disable", [&] { c.OnDisable(); });
}

void World::RunCreation(const std::vector<GameObject*>& objects) {
  // Creation steps first, for the whole set, so that each can find every object of the copy;
  // then the enables, for what is still active and enabled.
  for (GameObject* o : objects) {
    // Goes by index, as OnCreate may attach components to this object and grow the list;
    // AttachComponent has already created those, so created_ skips them.
    for (size_t k = 0; k < o->components_.size(); ++k) {
      Component& c = *o->components_[k];
      if (c.created_) continue;
      c.created_ = true;
      pendingFirstFrame_.push_back(&c);
      Guard(c, "creation step", [&] { c.OnCreate(); });
    }
  }
  for (GameObject* o : objects) {
    if (!o->activeInHierarchy()) continue;
    for (size_t k = 0; k < o->components_.size(); ++k) {
      Component& c = *o->components_[k];
      if (c.created_ && c.enabled_ && !c.live_) Enable(c);
    }
  }
}

void World::OnActiveChanged(GameObject& root, bool active) {
  if (activeDepth_ == activeScratch_.size()) {
    activeScratch_.push_back(std::make_unique<std::vector<GameObject*>>());
    activeScratch_.back()->reserve(256);
  }
  std::vector<GameObject*>& affected = *activeScratch_[activeDepth_++];
  affected.clear();
  detail::CollectActive(root, affected, /*anyRoot=*/!active);
  for (GameObject* o : affected)
    TagMembershipChanged(o->tag_, o);
  if (active) {
    RunCreation(affected);
  } else {
    for (GameObject* o : affected) {
      for (size_t k = 0; k < o->components_.size(); ++k) {
        Component& c = *o->components_[k];
        c.StopAllRoutines();
        if (c.live_) Disable(c);
      }
    }
  }
  affected.clear();
  --activeDepth_;
}

// --- destruction ---

void World::Destroy(ObjectRef object, float delaySeconds) {
  GameObject* o = object.TryGet();
  if (!o) return;
  // Without a delay the object is flagged now but lives until EndOfFrame; a negative delay counts
  // as 0.
  if (delaySeconds <= 0) o->destroyRequested_ = true;
  pendingDestroys_.push_back({object, time_.time, std::max(delaySeconds, 0.0f)});
}

void World::DestroyNow(GameObject& root) {
  // A destroy from inside another's steps (a handler) takes a list of its own.
  std::vector<GameObject*> own;
  std::vector<GameObject*>& subtree = destroyDepth_++ == 0 ? destroyScratch_ : own;
  subtree.clear();
  subtree.push_back(&root);
  for (size_t i = 0; i < subtree.size(); ++i)
    for (GameObject* child : subtree[i]->node_.children_)
      subtree.push_back(child);
  for (GameObject* o : subtree) {
    TagMembershipChanged(o->tag_, o);
    if (o->tag_ >= 0) tagAnswers_[size_t(o->tag_)].membersGone = true;
    for (auto& c : o->components_) {
      c->StopAllRoutines();
      if (c->live_) Disable(*c);
      if (c->created_) Guard(*c, "destroy", [&] { c->OnDestroy(); });
    }
  }
  if (GameObject* p = root.node_.parent_) std::erase(p->node_.children_, &root);
  for (GameObject* o : subtree) {
    Slot& slot = slots_[o->slot_];
    slot.object = nullptr;
    ++slot.generation;
    freeSlots_.push_back(o->slot_);
    o->slot_ = 0;  // marks it for removal below
    destroyedSince_.push_back(o->creationIndex_);
  }
  objectsDestroyed_ += subtree.size();
  anyDestroyed_ = true;
  --destroyDepth_;
}

void World::EndOfFrame() {
  if (!pendingDestroys_.empty()) {
    destroysDue_.clear();
    size_t later = 0;
    for (size_t i = 0; i < pendingDestroys_.size(); ++i) {
      const PendingDestroy& d = pendingDestroys_[i];
      if (!d.object) continue;  // already gone with a parent
      if (time_.time - d.requestedAt >= double(d.delay) - detail::kTimeEpsilon)
        destroysDue_.push_back(d.object);
      else
        pendingDestroys_[later++] = d;
    }
    pendingDestroys_.resize(later);
    for (const ObjectRef& ref : destroysDue_)
      if (GameObject* o = ref.TryGet()) DestroyNow(*o);
    destroysDue_.clear();
  }
  if (anyDestroyed_) {
    anyDestroyed_ = false;
    DropDestroyed();
  }
  if (!pendingScene_.empty()) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(name);
  }
}

// The lists are in creation order and the destroyed are known by creation index: each list is
// closed up from its first destroyed entry on, without a look at the objects before it or at any
// object kept.
void World::DropDestroyed() {
  auto gone = [](const Component* c) { return c->object_->slot_ == 0; };
  std::erase_if(pendingFirstFrame_, gone);
  for (TagAnswer& answer : tagAnswers_) {
    if (!answer.membersGone) continue;
    answer.membersGone = false;
    std::erase_if(answer.members, [](const GameObject* o) { return o->slot_ == 0; });
  }
  std::vector<uint64_t>& dead = destroyedSince_;
  std::sort(dead.begin(), dead.end());
  dead.erase(std::unique(dead.begin(), dead.end()), dead.end());
  // `creation(list[i])` rises with i; keeps the entries whose creation is not in `dead`.
  auto drop = [&](auto& list, auto creation) {
    if (dead.empty()) return;
    auto from = std::partition_point(list.begin(), list.end(),
                                     [&](const auto& e) { return creation(e) < dead.front(); });
    auto out = from;
    auto next = dead.begin();
    for (auto it = from; it != list.end(); ++it) {
      uint64_t c = creation(*it);
      while (next != dead.end() && *next < c)
        ++next;
      if (next != dead.end() && *next == c) continue;
      if (out != it) *out = std::move(*it);
      ++out;
    }
    list.erase(out, list.end());
  };
  for (auto* list : {&physicsSteps_, &frameSteps_, &screenUISteps_})
    drop(*list, [](const StepEntry& e) { return e.creation; });
  // The world's list: each destroyed object is found by halving, and the kept ones between are
  // moved up without being looked at.
  size_t out = 0, read = 0;
  bool found = true;
  auto before = [](const std::unique_ptr<GameObject>& o, uint64_t c) {
    return o->creationIndex_ < c;
  };
  for (uint64_t c : dead) {
    auto at = std::lower_bound(objects_.begin() + std::ptrdiff_t(read), objects_.end(), c, before);
    if (at == objects_.end() || (*at)->creationIndex_ != c || (*at)->slot_ != 0) {
      found = false;
      break;
    }
    size_t position = size_t(at - objects_.begin());
    if (out != read)
      std::move(objects_.begin() + std::ptrdiff_t(read), at,
                objects_.begin() + std::ptrdiff_t(out));
    out += position - read;
    read = position + 1;
  }
  if (found) {
    std::move(objects_.begin() + std::ptrdiff_t(read), objects_.end(),
              objects_.begin() + std::ptrdiff_t(out));
    out += objects_.size() - read;
    objects_.resize(out);
  } else {
    // Not where it should be (never expected): the slow walk that looks at every object.
    std::erase_if(objects_,
                  [](const std::unique_ptr<GameObject>& o) { return !o || o->slot_ == 0; });
  }
  dead.clear();
}

void World::ClearScene() {
  for (auto& o : objects_)
    if (o->slot_ != 0 && !o->node_.parent_) DestroyNow(*o);
  objects_.clear();
  pendingFirstFrame_.clear();
  physicsSteps_.clear();
  frameSteps_.clear();
  screenUISteps_.clear();
  tagAnswers_.clear();
  pendingDestroys_.clear();
  destroyedSince_.clear();
  anyDestroyed_ = false;
  for (auto& s : services_)
    s->OnSceneCleared();
}

}  // namespace kale
