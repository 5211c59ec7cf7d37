// The world: its frame, the failure boundary, and the searches. The object lifecycle, copying
// and the routine scheduler are world_objects.cpp, world_copy.cpp and world_routines.cpp.
#include "engine/world.h"

#include <algorithm>

#include "engine/cpu_clock.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/tags.h"
#include "engine/world_internal.h"

namespace kale {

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
  destroyScratch_.reserve(256);
  destroyedSince_.reserve(4096);
  freeSlots_.reserve(1024);
  // A switch-on or -off that switches others inside it (a hint that puts itself away as its
  // screen comes on) takes the next list: a few depths are made now, not in a frame.
  for (int depth = 0; depth < 4; ++depth) {
    activeScratch_.push_back(std::make_unique<std::vector<GameObject*>>());
    activeScratch_.back()->reserve(256);
  }
  for (auto* runs : {&waiting_, &fresh_, &resuming_, &spareRuns_})
    runs->reserve(256);
  for (auto* steps : {&physicsSteps_, &frameSteps_, &screenUISteps_})
    steps->reserve(1024);
  // Records and frames for the routines of a busy frame, made before the first one.
  for (int i = 0; i < 256; ++i) {
    spareRuns_.push_back(std::make_unique<RoutineRun>());
    spareRuns_.back()->name.reserve(31);
  }
  detail::ReserveRoutineFrames();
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
  PhaseLaps laps(timePhases_ ? &phases_ : nullptr);
  RunFirstFrameSteps();
  laps.Lap(&FramePhases::firstFrame);
  RunPhysicsSteps();
  laps.Lap(&FramePhases::physics);
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i]->NavigationAdvance(time_.deltaTime);
  laps.Lap(&FramePhases::navigation);
  RunFrameSteps();
  laps.Lap(&FramePhases::frameSteps);
  ResumeRoutines();
  laps.Lap(&FramePhases::routines);
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i]->AnimationAdvance(time_.deltaTime);
  for (size_t i = 0; i < services_.size(); ++i)
    services_[i]->PresentationAdvance(time_.deltaTime);
  // Labels are drawing: with nothing to draw them, the screen UI pass is skipped.
  if (draws_) RunScreenUI();
  laps.Lap(&FramePhases::animation);
  EndOfFrame();
  laps.Lap(&FramePhases::endOfFrame);
}

World::PhaseLaps::PhaseLaps(FramePhases* into) : into_(into) {
  if (into_) mark_ = ThreadCpuMilliseconds();
}

void World::PhaseLaps::Lap(double FramePhases::*part) {
  if (!into_) return;
  double now = ThreadCpuMilliseconds();
  into_->*part = now - mark_;
  mark_ = now;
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
  input_.Notify({paused ? InputEvent::Kind::Pause : InputEvent::Kind::Resume, 0, {}, {}, 0, 0});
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

// --- searches ---

TagList World::FindWithTag(std::string_view tag) const {
  int id = FindTag(tag);
  if (id < 0) return {};
  if (size_t(id) >= tagAnswers_.size()) tagAnswers_.resize(size_t(id) + 1);
  TagAnswer& answer = tagAnswers_[size_t(id)];
  uint64_t version = tagVersion(id);
  if (answer.list && answer.version == version) return TagList(answer.list);
  // A tag's objects are kept as they come and go; the untagged, nearly every object, are not:
  // their answer walks the world's list.
  if (id != 0 && !answer.membersKnown) {
    answer.members.clear();
    for (const auto& o : objects_)
      if (o->tag_ == id) answer.members.push_back(o.get());
    answer.membersKnown = true;
    answer.membersGone = anyDestroyed_;
  }
  // The old answer is refilled in place when no one holds it any more.
  const bool extend = answer.list && answer.onlyNewer;
  if (!answer.list || answer.list.use_count() > 1) {
    std::shared_ptr<std::vector<ObjectRef>> kept = answer.list;
    std::swap(answer.list, answer.spare);
    if (!answer.list || answer.list.use_count() > 1) {
      answer.list = std::make_shared<std::vector<ObjectRef>>();
      answer.list->reserve(64);  // a tag's members come and go without growing it
    }
    if (extend) *answer.list = *kept;  // within its room
  }
  std::vector<ObjectRef>& found = *answer.list;
  if (!extend) found.clear();
  // Objects are kept in creation order: when only objects newer than the answer changed, the
  // answer stands and the newer ones are looked at, not all of them.
  auto collect = [&](const auto& from) {
    auto it = from.begin();
    if (extend)
      it = std::partition_point(from.begin(), from.end(), [&](const auto& o) {
        return o->creationIndex_ < answer.coveredBelow;
      });
    for (; it != from.end(); ++it) {
      const GameObject& o = **it;
      if (o.tag_ == id && o.activeInHierarchy()) found.push_back(o.ref());
    }
  };
  if (id == 0)
    collect(objects_);
  else
    collect(answer.members);
  answer.version = version;
  answer.coveredBelow = nextCreationIndex_;
  answer.onlyNewer = true;
  return TagList(answer.list);
}

uint64_t World::tagVersion(std::string_view tag) const {
  return tagVersion(FindTag(tag));
}

void World::TagMembershipChanged(int tagId, const GameObject* who) {
  if (tagId < 0) return;
  if (size_t(tagId) >= tagVersions_.size()) tagVersions_.resize(size_t(tagId) + 1, 0);
  ++tagVersions_[size_t(tagId)];
  // The tag's answer is made with its first member (a frame that makes objects), so that the
  // first search for it, however much later, allocates nothing.
  if (size_t(tagId) >= tagAnswers_.size()) tagAnswers_.resize(size_t(tagId) + 1);
  TagAnswer& answer = tagAnswers_[size_t(tagId)];
  if (!answer.list) {
    answer.list = std::make_shared<std::vector<ObjectRef>>();
    answer.list->reserve(64);
    answer.members.reserve(64);
  }
  if (!who || who->creationIndex_ < answer.coveredBelow) answer.onlyNewer = false;
  if (!who) answer.membersKnown = false;  // a retag: who is not known
}

void World::TagGiven(GameObject& o) {
  TagMembershipChanged(o.tag_, &o);
  if (o.tag_ <= 0) return;
  TagAnswer& answer = tagAnswers_[size_t(o.tag_)];
  if (!answer.membersKnown) return;
  auto at = std::upper_bound(answer.members.begin(), answer.members.end(), &o,
                             [](const GameObject* a, const GameObject* b) {
                               return a->creationIndex_ < b->creationIndex_;
                             });
  answer.members.insert(at, &o);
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

}  // namespace kale
