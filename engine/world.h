// The world: every scene object, the frame loop, creation and destruction, searches, timed
// routines, and the services (physics, navigation, animation, ...) that hook into the frame.
//
// One frame, with dt the frame length in game seconds (capped at 0.333 s):
//   1. input is latched;
//   2. first-frame steps that are due;
//   3. physics steps: the accumulator gains dt; while it holds 0.02 s: every component's physics
//      step, then each service's physics advance (which delivers trigger enters);
//   4. services' navigation advance;
//   5. frame steps, in creation order of the objects, then in component order;
//   6. timed routines resume, in the order in which they began waiting;
//   7. services' animation advance;
//   8. services' presentation advance (camera rig, rendering), then the screen UI pass;
//   9. destroys that are due take effect; a requested scene load takes place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/content.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/settings.h"
#include "engine/template.h"

namespace kale {

constexpr float kFixedStep = 0.02f;
constexpr float kMaxFrame = 0.333f;

struct TimeInfo {
  float deltaTime = 0;                // length of this frame, game seconds (capped)
  float unscaledDeltaTime = 0;        // length of this frame, real seconds
  float fixedDeltaTime = kFixedStep;  // length of one physics step
  double time = 0;                    // game seconds since the world began
  double realTime = 0;                // real seconds since the world began
  uint64_t frameCount = 0;            // frames begun so far
  int physicsStepsThisFrame = 0;
};

// A service hooks into the frame; the world owns one of each type, made on first use.
class Service {
 public:
  virtual ~Service() = default;
  virtual void PhysicsAdvance(float /*step*/) {}
  virtual void NavigationAdvance(float /*dt*/) {}
  virtual void AnimationAdvance(float /*dt*/) {}
  virtual void PresentationAdvance(float /*dt*/) {}
  // Every object of the scene has just been destroyed.
  virtual void OnSceneCleared() {}
};

// The answer of FindWithTag: a snapshot that stays valid while it is kept, whatever changes
// after it was taken. The world keeps the last answer of each tag and hands out the same one
// until the tag's version changes, so asking again in a steady frame allocates nothing.
class TagList {
 public:
  TagList() = default;
  explicit TagList(std::shared_ptr<const std::vector<ObjectRef>> list) : list_(std::move(list)) {}
  auto begin() const { return items().begin(); }
  auto end() const { return items().end(); }
  size_t size() const { return items().size(); }
  bool empty() const { return items().empty(); }
  const ObjectRef& operator[](size_t i) const { return items()[i]; }
  operator std::vector<ObjectRef>() const { return items(); }
  friend bool operator==(const TagList& a, const std::vector<ObjectRef>& b) {
    return a.items() == b;
  }

 private:
  const std::vector<ObjectRef>& items() const {
    static const std::vector<ObjectRef> none;
    return list_ ? *list_ : none;
  }
  std::shared_ptr<const std::vector<ObjectRef>> list_;
};

// A failure that ended one step, call, contact or routine of a component: what tools hear
// through World::SetFailureHook, as the world logs it once per component and place.
struct StepFailure {
  std::string type;        // the component's registered type
  std::string step;        // "creation step", "frame step", "routine Name", ...
  std::string objectPath;  // "Arena/BlueBuilder"; "?" for a component on no object
  std::string what;        // the exception's message
  // The line the world logs for it.
  std::string Line() const;
};

struct WorldConfig {
  std::filesystem::path contentRoot;   // empty: the project's content folder
  std::filesystem::path settingsFile;  // empty: settings kept in memory only
  uint64_t seed = 1;
  // False when nothing draws this world's frames (the headless runner): the presentation pass
  // still runs the camera rig and the buttons, but gathers no draw lists.
  bool draws = true;
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- engine services ---
  const TimeInfo& time() const { return time_; }
  Input& input() { return input_; }
  Settings& settings() { return settings_; }
  Random& random() { return random_; }
  ContentLibrary& content() { return content_; }
  bool draws() const { return draws_; }

  template <class S>
  S& GetService() {
    auto key = std::type_index(typeid(S));
    auto it = serviceIndex_.find(key);
    if (it != serviceIndex_.end()) return static_cast<S&>(*services_[it->second]);
    services_.push_back(std::make_unique<S>(*this));
    serviceIndex_[key] = services_.size() - 1;
    return static_cast<S&>(*services_.back());
  }
  template <class S>
  S* FindService() const {
    auto it = serviceIndex_.find(std::type_index(typeid(S)));
    return it == serviceIndex_.end() ? nullptr : static_cast<S*>(services_[it->second].get());
  }

  // --- the frame ---
  // Runs one frame of `realSeconds` (game time gets at most 0.333 s of it).
  void Tick(double realSeconds);
  // The app is quitting: the quit step of every component of an active object.
  void Quit();
  // The app goes to the background (true) or comes back (false): the pause step of every
  // component of an active object, once per change. Going away cancels every finger and lets go
  // of the joystick. While paused, Tick does nothing; the first frame after coming back is as
  // long as the last one before, not the time spent away.
  void Pause(bool paused);
  bool paused() const { return paused_; }

  // --- creation ---
  // A new empty object (for code and tests); active, at the origin.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Copies a template at its authored placement (a live source: where it stands), at a
  // placement, or as a child of a node.
  ObjectRef Copy(const Template& t);
  ObjectRef Copy(const Template& t, const Vec3& position, const Quat& rotation);
  ObjectRef CopyAsChild(const Template& t, GameObject& parent);
  // Due at the end of the frame, or at the end of the first frame in which `delay` seconds of
  // game time have passed.
  void Destroy(ObjectRef object, float delaySeconds = 0);
  // Takes effect at the end of this frame.
  void LoadScene(std::string_view name);
  // Replaces the scene now (start-up, tests); false when the scene cannot be loaded.
  bool LoadSceneNow(std::string_view name);
  // Scene names map to files; "1" is the app scene.
  void SetSceneFile(std::string name, std::filesystem::path file);
  std::string pendingScene() const { return pendingScene_; }
  // Every copy or scene load from now on sets `field` of each `type` component it creates to
  // `value` (as text), after the authored values and before the creation steps. The runner's
  // --level uses this; an unknown type or field is ignored.
  void AddLoadOverride(std::string type, std::string field, std::string value);
  int scenesLoaded() const { return scenesLoaded_; }
  // Where the last frame's CPU time went, in milliseconds, while timing is on (off, nothing is
  // timed and all read 0): the first-frame steps, the physics steps with the physics world's,
  // the navigation, the frame steps, the routines, the animation and presentation services, and
  // the end of the frame (destructions and a scene load). For finding what a dear frame did.
  struct FramePhases {
    double firstFrame = 0, physics = 0, navigation = 0, frameSteps = 0, routines = 0, animation = 0,
           endOfFrame = 0;
  };
  void TimeFramePhases(bool on) { timePhases_ = on; }
  const FramePhases& framePhases() const { return phases_; }
  // Objects created so far, by code, copies and scene loads (it never goes down): a frame that
  // leaves it as it was created nothing.
  uint64_t objectsCreated() const { return nextCreationIndex_ - 1; }
  uint64_t objectsDestroyed() const { return objectsDestroyed_; }
  // The level template "N" (content/levels/N.json); none, with a log line, for anything else.
  Template LoadResource(std::string_view name);
  // As LoadResource, but quiet: on failure `error` says why and nothing is logged.
  Template TryLoadResource(std::string_view name, std::string& error);

  // --- searches ---
  // Active objects with exactly this tag, in creation order.
  TagList FindWithTag(std::string_view tag) const;
  // Changes whenever the answer of FindWithTag may change: an object with the tag is created,
  // destroyed, retagged, or switched on or off in the hierarchy. While it stays the same, an
  // answer kept from earlier is still the answer (an undeclared tag reads 0).
  uint64_t tagVersion(int tagId) const {
    return tagId >= 0 && size_t(tagId) < tagVersions_.size() ? tagVersions_[size_t(tagId)] : 0;
  }
  uint64_t tagVersion(std::string_view tag) const;
  // The first component of type T, in creation order, on an object active in the hierarchy.
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& o : objects_)
      if (o->activeInHierarchy())
        if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  Component* FindComponentOfType(const TypeInfo& type) const;
  // The first object with this name in creation order, active or not.
  GameObject* FindByName(std::string_view name) const;
  // Every live object in creation order (including those whose destroy is pending).
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // --- calls into game code, with the missing-reference boundary ---
  // Runs `f` as step `step` of component `c`: a missing reference (or any other failure) ends
  // only this call and is logged once per component and step.
  template <class F>
  void Guard(Component& c, const char* step, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      ReportFailure(c, step, e);
    }
  }
  void DeliverContact(Component& c, const Contact& contact);
  void ReportFailure(const Component& c, std::string_view step, const std::exception& e);
  // Every failure the world reports from now on also reaches `hook` (the content checker reads
  // them this way, not from the log's text). An empty hook stops it.
  void SetFailureHook(std::function<void(const StepFailure&)> hook) {
    failureHook_ = std::move(hook);
  }

  int waitingRoutines() const { return int(waiting_.size() + fresh_.size()); }
  // Changes whenever a node changes parent (services keep what they found up the tree).
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void HierarchyChanged() { ++hierarchyVersion_; }

 private:
  // Object slots, activation, components and routine scheduling: reached by handles, objects
  // and components through WorldAccess (engine/world_access.h), not by game code.
  friend struct WorldAccess;
  void StartRun(std::unique_ptr<RoutineRun> run);
  // A fresh record for a run: one that ended, or a new one when none is spare.
  std::unique_ptr<RoutineRun> NewRun();
  void OnActiveChanged(GameObject& root, bool active);
  void AttachComponent(GameObject& object, std::unique_ptr<Component> component);
  // The members of a tag may have changed; `who`, when known, is the object concerned. A change
  // to an object newer than a tag's last answer leaves that answer's members as they were, so
  // the next search only looks at the objects made since.
  void TagMembershipChanged(int tagId, const GameObject* who = nullptr);
  // A copy has just given a new object its tag.
  void TagGiven(GameObject& o);

  using Slot = ObjectSlot;
  struct PendingDestroy {
    ObjectRef object;
    double requestedAt;
    float delay;
  };

  GameObject& NewObject(std::string name);
  std::vector<GameObject*> Build(const PrefabDesc& desc, const std::vector<int>& roots,
                                 GameObject* parent);
  ObjectRef CloneLive(GameObject& source, GameObject* parent, const Vec3* position,
                      const Quat* rotation);
  ObjectRef Instantiate(const Template& t, GameObject* parent, const Vec3* position,
                        const Quat* rotation);
  void RunCreation(const std::vector<GameObject*>& created);
  void Enable(Component& c);
  void Disable(Component& c);
  // The started components whose type overrides a step, in creation order of the objects, then
  // in component order: the order in which the step is called.
  struct StepEntry {
    uint64_t creation;
    size_t position;  // in its object's component list
    Component* component;
  };
  void AddToStepLists(Component& c);
  template <class F>
  void RunStepList(const std::vector<StepEntry>& list, const char* step, F&& call);
  void RunFirstFrameSteps();
  void RunPhysicsSteps();
  void RunFrameSteps();
  // Times the parts of a frame into `into`, or nothing when it is null, on the clock of the
  // thread's CPU time, as the frame itself is timed: a frame the machine lent to something else
  // meanwhile shows no part dearer than the whole.
  class PhaseLaps {
   public:
    explicit PhaseLaps(FramePhases* into);
    void Lap(double FramePhases::*part);

   private:
    FramePhases* into_;
    double mark_ = 0;  // milliseconds of the thread's CPU time
  };
  void ResumeRoutines();
  void RunScreenUI();
  void EndOfFrame();
  void DestroyNow(GameObject& object);
  void ClearScene();
  bool Resume(RoutineRun& run);
  void FinishRun(std::unique_ptr<RoutineRun> run);
  bool Due(const RoutineRun& run) const;

  TimeInfo time_;
  Input input_;
  Settings settings_;
  Random random_;
  ContentLibrary content_;
  double physicsAccumulator_ = 0;
  bool paused_ = false;
  bool comingBack_ = false;  // the next frame is the first after coming back
  bool draws_ = true;
  uint64_t hierarchyVersion_ = 0;
  uint64_t objectsDestroyed_ = 0;

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  uint64_t nextCreationIndex_ = 1;
  std::vector<Component*> pendingFirstFrame_;
  std::vector<Component*> firstFrameDue_;  // kept between frames, as are the other scratch lists
  std::vector<StepEntry> physicsSteps_, frameSteps_, screenUISteps_;
  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<ObjectRef> destroysDue_;
  std::vector<GameObject*> destroyScratch_;  // the subtree being destroyed
  // The creation indexes of the objects destroyed since the lists were last cleared of them.
  std::vector<uint64_t> destroyedSince_;
  // Takes the destroyed objects out of the world's list and the step lists, keeping the order.
  void DropDestroyed();
  int destroyDepth_ = 0;
  // Scratch lists of OnActiveChanged, one per nesting level (a creation step may switch objects).
  std::vector<std::unique_ptr<std::vector<GameObject*>>> activeScratch_;
  size_t activeDepth_ = 0;
  bool anyDestroyed_ = false;
  std::string pendingScene_;
  std::unordered_map<std::string, std::filesystem::path> sceneFiles_;
  struct LoadOverride {
    std::string type, field, value;
  };
  std::vector<LoadOverride> loadOverrides_;
  int scenesLoaded_ = 0;
  bool timePhases_ = false;
  FramePhases phases_;

  std::vector<std::unique_ptr<RoutineRun>> waiting_;
  std::vector<std::unique_ptr<RoutineRun>> fresh_;
  std::vector<std::unique_ptr<RoutineRun>> resuming_;
  std::vector<std::unique_ptr<RoutineRun>> spareRuns_;  // ended, kept for the next start

  std::vector<std::unique_ptr<Service>> services_;
  std::unordered_map<std::type_index, size_t> serviceIndex_;
  std::set<std::pair<uint64_t, std::string>> reportedFailures_;
  std::function<void(const StepFailure&)> failureHook_;
  std::vector<uint64_t> tagVersions_;  // by tag id
  struct TagAnswer {
    uint64_t version = ~uint64_t(0);
    std::shared_ptr<std::vector<ObjectRef>> list;
    // The answer before, kept to be refilled once its last holder lets it go: a holder that keeps
    // one answer across a change makes the two take turns instead of a new list each time.
    std::shared_ptr<std::vector<ObjectRef>> spare;
    // The answer covers the objects created before this; `onlyNewer` while every change since
    // concerned a later one (the usual change: a copy made).
    uint64_t coveredBelow = 0;
    bool onlyNewer = false;
    // Every object of the world's list with the tag, active or not, in the list's order, so that
    // an answer looks at the tag's objects only. Unknown after a retag until the next search;
    // `membersGone` when some were destroyed and leave with the world's list at the frame's end.
    std::vector<GameObject*> members;
    bool membersKnown = false;
    bool membersGone = false;
  };
  mutable std::vector<TagAnswer> tagAnswers_;  // by tag id: the last answer of FindWithTag
};

}  // namespace kale
