#include "engine/world.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/registry.h"
#include "engine/tags.h"

namespace kale {

namespace {
// Waits and delayed destroys compare accumulated frame times; this absorbs the rounding of
// summing many frame lengths (180 frames of 1/60 s are 3 s).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

World::World(WorldConfig config)
    : settings_(config.settingsFile),
      random_(config.seed),
      content_(config.contentRoot.empty() ? ContentLibrary::DefaultRoot() : config.contentRoot),
      draws_(config.draws) {
  slots_.resize(1);  // slot 0 is never used: a zero handle reads as none
  // Room for what a busy frame queues, so that steady frames never grow these lists.
  pendingDestroys_.reserve(256);
  destroysDue_.reserve(256);
  pendingFirstFrame_.reserve(256);
  firstFrameDue_.reserve(256);
}

World::~World() {
  ClearScene();
  services_.clear();
}

// --- frame ---

void World::Tick(double realSeconds) {
  if (paused_) return;
  if (comingBack_) {
    comingBack_ = false;
    realSeconds = time_.unscaledDeltaTime > 0 ? time_.unscaledDeltaTime
                                              : std::min(realSeconds, double(kFixedStep));
  }
  if (realSeconds < 0) realSeconds = 0;
  ++time_.frameCount;
  time_.unscaledDeltaTime = float(realSeconds);
  time_.deltaTime = float(std::min(realSeconds, double(kMaxFrame)));
  time_.time += time_.deltaTime;
  time_.realTime += realSeconds;

  input_.Latch();
  RunFirstFrameSteps();
  RunPhysicsSteps();
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i]->NavigationAdvance(time_.deltaTime);
  RunFrameSteps();
  ResumeRoutines();
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i]->AnimationAdvance(time_.deltaTime);
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i]->PresentationAdvance(time_.deltaTime);
  // Labels are drawing: with nothing to draw them, the screen UI pass is skipped.
  if (draws_) RunScreenUI();
  EndOfFrame();
}

namespace {
// Calls `step` for every component of the objects that existed when the pass began (objects
// created during the pass wait for the next one), while their object is active.
template <class F>
void ForEachComponentOfActiveObjects(const std::vector<std::unique_ptr<GameObject>>& objects,
                                     F&& step) {
  size_t count = objects.size();
  for (size_t i = 0; i < count; ++i) {
    GameObject& o = *objects[i];
    for (size_t k = 0; k < o.components().size(); ++k)
      if (o.activeInHierarchy()) step(*o.components()[k]);
  }
}

bool Before(const uint64_t creation, const size_t position, const uint64_t otherCreation,
            const size_t otherPosition) {
  return creation != otherCreation ? creation < otherCreation : position < otherPosition;
}
}  // namespace

// A component joins the lists of the steps its type overrides when its first-frame step is due,
// which is when it starts taking steps; it leaves them when its object is destroyed. Entries are
// only added at the start of a frame and only removed at its end, so no pass sees a list change.
void World::AddToStepLists(Component& c) {
  unsigned steps = c.type_ ? c.type_->steps() : ~0u;
  GameObject& o = *c.object_;
  size_t position = 0;
  while (position < o.components_.size() && o.components_[position].get() != &c)
    ++position;
  StepEntry entry{o.creationIndex_, position, &c};
  auto insert = [&](std::vector<StepEntry>& list) {
    auto at = std::upper_bound(list.begin(), list.end(), entry, [](const auto& a, const auto& b) {
      return Before(a.creation, a.position, b.creation, b.position);
    });
    list.insert(at, entry);
  };
  if (steps & StepBits::kPhysicsStep) insert(physicsSteps_);
  if (steps & StepBits::kFrame) insert(frameSteps_);
  if (steps & StepBits::kScreenUI) insert(screenUISteps_);
}

template <class F>
void World::RunStepList(const std::vector<StepEntry>& list, const char* step, F&& call) {
  // A scene replaced from inside a step empties the list.
  for (size_t i = 0; i < list.size(); ++i) {
    Component& c = *list[i].component;
    if (c.enabled_ && c.object_->activeInHierarchy_) Guard(c, step, [&] { call(c); });
  }
}

void World::RunFirstFrameSteps() {
  if (pendingFirstFrame_.empty()) return;
  // Components created during this step wait for the next frame.
  firstFrameDue_.clear();
  size_t later = 0;
  for (Component* c : pendingFirstFrame_) {
    if (c->isActiveAndEnabled())
      firstFrameDue_.push_back(c);
    else
      pendingFirstFrame_[later++] = c;
  }
  pendingFirstFrame_.resize(later);
  for (Component* c : firstFrameDue_) {
    c->started_ = true;
    AddToStepLists(*c);
    Guard(*c, "first-frame step", [&] { c->OnFirstFrame(); });
  }
  firstFrameDue_.clear();
}

void World::RunPhysicsSteps() {
  time_.physicsStepsThisFrame = 0;
  physicsAccumulator_ += time_.deltaTime;
  while (physicsAccumulator_ >= kFixedStep - 1e-9) {
    RunStepList(physicsSteps_, "physics step", [](Component& c) { c.OnPhysicsStep(); });
    for (size_t i = 0; i < services_.size(); ++i)
      services_[i]->PhysicsAdvance(kFixedStep);
    physicsAccumulator_ -= kFixedStep;
    ++time_.physicsStepsThisFrame;
  }
}

void World::RunFrameSteps() {
  RunStepList(frameSteps_, "frame step", [](Component& c) { c.OnFrame(); });
}

void World::RunScreenUI() {
  RunStepList(screenUISteps_, "screen UI", [](Component& c) { c.OnScreenUI(); });
}

void World::Quit() {
  ForEachComponentOfActiveObjects(objects_, [&](Component& c) {
    if (c.enabled_ && c.created_) Guard(c, "quit step", [&] { c.OnQuit(); });
  });
}

void World::Pause(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  comingBack_ = !paused;
  if (paused) input_.CancelPointers();
  ForEachComponentOfActiveObjects(objects_, [&](Component& c) {
    if (c.enabled_ && c.created_) Guard(c, "pause step", [&] { c.OnPause(paused); });
  });
}

// --- failures ---

void World::ReportFailure(const Component& c, std::string_view step, const std::exception& e) {
  uint64_t who = c.attached() ? c.gameObject().creationIndex() : 0;
  std::string place =
      (c.type_ ? c.type_->name() : std::string("component")) + " " + std::string(step);
  // Several components of one type on one object share a place; that is fine for a log.
  if (!reportedFailures_.insert({who, place}).second) return;
  StepFailure failure{c.type_ ? c.type_->name() : std::string("component"), std::string(step),
                      c.attached() ? c.gameObject().Path() : "?", e.what()};
  LogError(failure.Line());
  if (failureHook_) failureHook_(failure);
}

std::string StepFailure::Line() const {
  return what + " in " + type + " " + step + " of \"" + objectPath + "\"";
}

void World::DeliverContact(Component& c, const Contact& contact) {
  if (c.type_ && !(c.type_->steps() & StepBits::kTriggerEnter)) return;
  if (!c.enabled_ || !c.created_ || !c.gameObject().activeInHierarchy()) return;
  Guard(c, "trigger contact", [&] { c.OnTriggerEnter(contact); });
}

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
  TagMembershipChanged(0);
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
  if (c.enabled_ && !c.live_ && object.activeInHierarchy()) Enable(c);
}

void World::Enable(Component& c) {
  c.live_ = true;
  Guard(c, "enable", [&] { c.OnEnable(); });
}

void World::Disable(Component& c) {
  c.live_ = false;
  Guard(c, "disable", [&] { c.OnDisable(); });
}

namespace {
// The objects of a subtree whose own flags are on, depth-first (the root's own flag is not
// asked when `anyRoot`: it has just been switched off).
void CollectActive(GameObject& o, std::vector<GameObject*>& out, bool anyRoot = false) {
  if (!anyRoot && !o.activeSelf()) return;
  out.push_back(&o);
  for (GameObject* child : o.node().children())
    CollectActive(*child, out);
}
}  // namespace

void World::RunCreation(const std::vector<GameObject*>& objects) {
  // Creation steps first, for the whole set, so that each can find every object of the copy;
  // then the enables, for what is still active and enabled.
  for (GameObject* o : objects) {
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
  if (activeDepth_ == activeScratch_.size())
    activeScratch_.push_back(std::make_unique<std::vector<GameObject*>>());
  std::vector<GameObject*>& affected = *activeScratch_[activeDepth_++];
  affected.clear();
  CollectActive(root, affected, /*anyRoot=*/!active);
  for (GameObject* o : affected)
    TagMembershipChanged(o->tag_);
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

// --- copies ---

namespace {
class CopyScope : public InstanceScope {
 public:
  CopyScope(const std::vector<GameObject*>& objects, ContentLibrary& content)
      : objects_(objects), content_(content) {}
  GameObject* Object(int node) const override {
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
      TagMembershipChanged(d.tag);
      o.activeSelf_ = d.active;
      o.node_.localPosition_ = d.position;
      o.node_.localRotation_ = d.rotation;
      o.node_.localScale_ = d.scale;
      GameObject* p = d.parent >= 0 ? byNode[size_t(d.parent)] : parent;
      if (p) {
        o.node_.parent_ = p;
        p->node_.children_.push_back(&o);
      }
      o.activeInHierarchy_ = o.activeSelf_ && (!p || p->activeInHierarchy_);
      byNode[size_t(n)] = &o;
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
  for (const auto& o : loadOverrides_)
    for (GameObject* object : byNode)
      if (object)
        for (auto& c : object->components_)
          if (c->type_->name() == o.type)
            if (const FieldInfo* f = c->type_->FindField(o.field)) f->Parse(*c, o.value, *this);
  return byNode;
}

namespace {
class LiveCloneMap : public CloneMap {
 public:
  std::unordered_map<GameObject*, GameObject*> clones;
  GameObject* Map(GameObject* original) const override {
    auto it = clones.find(original);
    return it == clones.end() ? original : it->second;
  }
};
}  // namespace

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
    TagMembershipChanged(o.tag_);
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
      copy->enabled_ = c->enabled_;
      clone->components_.push_back(std::move(copy));
    }
  }
  for (auto& [original, clone] : pairs)
    for (size_t k = 0; k < original->components_.size(); ++k)
      for (const TypeInfo* t = original->components_[k]->type_; t; t = t->base())
        for (const auto& field : t->fields())
          field->CopyValue(*original->components_[k], *clone->components_[k], map);
  std::vector<GameObject*> active;
  if (root.activeInHierarchy()) CollectActive(root, active);
  RunCreation(active);
  return root.ref();
}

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
  if (position) root.node_.SetPosition(*position);
  if (rotation) root.node_.SetRotation(*rotation);
  std::vector<GameObject*> active;
  if (root.activeInHierarchy()) CollectActive(root, active);
  RunCreation(active);
  return root.ref();
}

ObjectRef World::Copy(const Template& t) {
  return Instantiate(t, nullptr, nullptr, nullptr);
}

ObjectRef World::Copy(const Template& t, const Vec3& position, const Quat& rotation) {
  return Instantiate(t, nullptr, &position, &rotation);
}

ObjectRef World::CopyAsChild(const Template& t, GameObject& parent) {
  return Instantiate(t, &parent, nullptr, nullptr);
}

// --- destruction ---

void World::Destroy(ObjectRef object, float delaySeconds) {
  GameObject* o = object.TryGet();
  if (!o) return;
  if (delaySeconds <= 0) o->destroyRequested_ = true;
  pendingDestroys_.push_back({object, time_.time, std::max(delaySeconds, 0.0f)});
}

void World::DestroyNow(GameObject& root) {
  std::vector<GameObject*> subtree{&root};
  for (size_t i = 0; i < subtree.size(); ++i)
    for (GameObject* child : subtree[i]->node_.children_)
      subtree.push_back(child);
  for (GameObject* o : subtree) {
    TagMembershipChanged(o->tag_);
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
  }
  objectsDestroyed_ += subtree.size();
  anyDestroyed_ = true;
}

void World::EndOfFrame() {
  if (!pendingDestroys_.empty()) {
    destroysDue_.clear();
    size_t later = 0;
    for (size_t i = 0; i < pendingDestroys_.size(); ++i) {
      const PendingDestroy& d = pendingDestroys_[i];
      if (!d.object) continue;  // already gone with a parent
      if (time_.time - d.requestedAt >= double(d.delay) - kTimeEpsilon)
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
    auto gone = [](const Component* c) { return c->object_->slot_ == 0; };
    std::erase_if(pendingFirstFrame_, gone);
    for (auto* list : {&physicsSteps_, &frameSteps_, &screenUISteps_})
      std::erase_if(*list, [&](const StepEntry& e) { return gone(e.component); });
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->slot_ == 0; });
  }
  if (!pendingScene_.empty()) {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    LoadSceneNow(name);
  }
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
  anyDestroyed_ = false;
  for (auto& s : services_)
    s->OnSceneCleared();
}

// --- scenes and resources ---

void World::SetSceneFile(std::string name, std::filesystem::path file) {
  sceneFiles_[std::move(name)] = std::move(file);
}

void World::AddLoadOverride(std::string type, std::string field, std::string value) {
  loadOverrides_.push_back({std::move(type), std::move(field), std::move(value)});
}

void World::LoadScene(std::string_view name) {
  pendingScene_ = std::string(name);
}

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
  for (int root : desc.roots)
    CollectActive(*byNode[size_t(root)], active);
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

// --- searches ---

TagList World::FindWithTag(std::string_view tag) const {
  int id = FindTag(tag);
  if (id < 0) return {};
  if (size_t(id) >= tagAnswers_.size()) tagAnswers_.resize(size_t(id) + 1);
  TagAnswer& answer = tagAnswers_[size_t(id)];
  uint64_t version = tagVersion(id);
  if (answer.list && answer.version == version) return TagList(answer.list);
  // The old answer is refilled in place when no one holds it any more.
  if (!answer.list || answer.list.use_count() > 1)
    answer.list = std::make_shared<std::vector<ObjectRef>>();
  std::vector<ObjectRef>& found = *answer.list;
  found.clear();
  for (const auto& o : objects_)
    if (o->tag_ == id && o->activeInHierarchy()) found.push_back(o->ref());
  answer.version = version;
  return TagList(answer.list);
}

uint64_t World::tagVersion(std::string_view tag) const {
  return tagVersion(FindTag(tag));
}

void World::TagMembershipChanged(int tagId) {
  if (tagId < 0) return;
  if (size_t(tagId) >= tagVersions_.size()) tagVersions_.resize(size_t(tagId) + 1, 0);
  ++tagVersions_[size_t(tagId)];
}

Component* World::FindComponentOfType(const TypeInfo& type) const {
  for (const auto& o : objects_) {
    if (!o->activeInHierarchy()) continue;
    for (const auto& c : o->components_)
      if (type.Accepts(*c->type_)) return c.get();
  }
  return nullptr;
}

GameObject* World::FindByName(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->name_ == name && o->slot_ != 0) return o.get();
  return nullptr;
}

// --- routines ---

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  RoutineRun* run = promise->run;
  if (!run || !run->owner) return;  // stopped while running: the resumer ends it
  const TimeInfo& t = run->owner->world().time();
  run->wait = kind;
  run->waitSeconds = seconds;
  run->waitBeganGameTime = t.time;
  run->waitBeganRealTime = t.realTime;
  run->waitBeganFrame = t.frameCount;
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool World::Resume(RoutineRun& run) {
  run.running = true;
  run.handle.resume();
  run.running = false;
  auto& promise = run.handle.promise();
  if (promise.error) {
    std::exception_ptr error = promise.error;
    promise.error = nullptr;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      if (run.owner) ReportFailure(*run.owner, "routine " + run.name, e);
    } catch (...) {
    }
  }
  return !run.handle.done() && !run.cancelled;
}

void World::FinishRun(RoutineRun& run) {
  if (run.owner) std::erase(run.owner->runs_, &run);
  run.owner = nullptr;
  if (run.handle) {
    run.handle.destroy();
    run.handle = {};
  }
}

void World::StartRun(std::unique_ptr<RoutineRun> run) {
  if (Resume(*run))
    fresh_.push_back(std::move(run));
  else
    FinishRun(*run);
}

bool World::Due(const RoutineRun& run) const {
  if (time_.frameCount <= run.waitBeganFrame) return false;  // never in the frame it began
  switch (run.wait) {
    case WaitKind::None:
    case WaitKind::Frame:
      return true;
    case WaitKind::GameSeconds:
      return time_.time - run.waitBeganGameTime >= run.waitSeconds - kTimeEpsilon;
    case WaitKind::RealSeconds:
      return time_.realTime - run.waitBeganRealTime >= run.waitSeconds - kTimeEpsilon;
  }
  return true;
}

void World::ResumeRoutines() {
  // Runs still waiting go back to waiting_ as they are met, so it keeps their order.
  std::swap(resuming_, waiting_);
  for (auto& r : fresh_)
    resuming_.push_back(std::move(r));
  fresh_.clear();
  for (auto& run : resuming_) {
    if (run->cancelled || !run->owner || !run->handle) {
      FinishRun(*run);
      continue;
    }
    if (!Due(*run)) {
      waiting_.push_back(std::move(run));
      continue;
    }
    // A run resumed here that waits again goes behind every run still waiting.
    if (Resume(*run))
      fresh_.push_back(std::move(run));
    else
      FinishRun(*run);
  }
  resuming_.clear();
}

}  // namespace kale
