// The animation controller of a scene object: plays an authored controller (its `controller`
// field names the content file), keeps its parameters, and poses the object and its
// descendants in the simulation, so that an animated weapon is a moving collider.
//
//   animator->SetBool("walk", true);
//   animator->SetTrigger("v");
//
// Every frame, in the animation step, each layer first takes at most one transition (parameters
// as they stand then; a trigger stays set until a transition consumes it), then its state's clip
// advances by the frame's game time, the clip events crossed fire, and the pose is written.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/component.h"
#include "engine/field_traits.h"
#include "engine/object.h"
#include "engine/prefetch.h"

namespace kale {

// A field that names a controller file; checked (loaded) when the content that sets it loads.
class AnimatorControllerRef {
 public:
  const std::string& name() const { return name_; }
  const AnimatorController* get() const { return controller_.get(); }
  const std::shared_ptr<const AnimatorController>& shared() const { return controller_; }
  explicit operator bool() const { return controller_ != nullptr; }

  // Loads `name` through `library`; on failure nothing changes and `error` says why.
  bool Load(ContentLibrary& library, std::string_view name, std::string& error);
  void Clear();

 private:
  // The controller first: the animation step reads it every frame, the name hardly ever.
  std::shared_ptr<const AnimatorController> controller_;
  std::string name_;
};

class Animator : public Component {
  // What the animation step reads of an animator every frame comes first, next to the
  // component's own flags, so that a crowd's step reads a few neighbouring cache lines of each
  // animator and nothing else of it: the controller playing, the parameters as bits, and the
  // state of the first layer with the nodes its clip poses. A parameter set by game code reads
  // and writes the first two only, which share a cache line with the component's flags.
  //
  // The controller playing while it is still the one the `controller` field names (null once
  // the field names another, until the next step or parameter starts that one).
  const AnimatorController* playing_ = nullptr;
  uint64_t bits_ = 0;  // the first 64 parameters: a bool's value, or whether a trigger is set

 public:
  // The `controller` field as content, `set` and copies write it: the ref, and room in the
  // per-object state for that controller, so that its creation step (when the object is first
  // switched on) and a later switch-on allocate nothing.
  const AnimatorControllerRef& controllerField() const { return controller_; }
  void SetControllerField(const AnimatorControllerRef& ref);

  // Plays the controller file `name` from its default states; false (and a log line) when it
  // cannot be loaded, and the animator keeps what it had.
  bool SetController(std::string_view name);

  // Parameters. A name the controller lacks (or of the other kind) is logged once per animator
  // and name, and ignored; GetBool then reads false. GetBool on a trigger tells whether it is set.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  // What each layer plays, for the window and for tests. Layers are numbered in authored order.
  int layerCount() const;
  // "" without a controller or for a layer it lacks.
  std::string_view CurrentStateName(int layer = 0) const;
  // Seconds into the clip: wrapped for a looping clip, held at the end for one that plays once.
  float ClipTime(int layer = 0) const;
  // Time in the state over the clip's length, not wrapped (1.5 is half-way through the second
  // loop); a state without a clip reads 1.
  float NormalizedTime(int layer = 0) const;

  // The animation step; AnimationWorld calls it once per frame for every enabled animator on an
  // active object.
  void Advance(float dt);

  // Sets up the controller's state at creation, so that switching the animator on later
  // allocates nothing.
  void OnCreate() override { Prepare(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // How many tracks of a layer's clip keep their node at hand in the layer itself.
  static constexpr size_t kTargetsAtHand = 2;
  struct LayerRun {
    int state = 0;
    // The last look at the state's transitions kept the state: until a parameter they read
    // differs from `seen` or the time reaches `exitAt` (the first exit time still ahead), the
    // next look would keep it too.
    bool quiet = false;
    // Quiet in a state without a clip (no length, events or tracks): its time is read nowhere,
    // so a step that would keep the state leaves the layer as it is.
    bool resting = false;
    // The state's clip and the parameters its leaving transitions read (as bits), at hand for
    // the step; both belong to the running controller.
    const AnimationClip* clip = nullptr;
    uint64_t reads = 0;
    double time = 0;  // seconds since the state was entered
    uint64_t seen = 0;
    double exitAt = 0;
    // No clip event of the state lies before this time that has not fired: a frame that ends
    // there or earlier fires none.
    double nextEvent = -kForever;
    // The loops of a looping clip the last pose counted: a hint for the next one, checked
    // before use.
    double loops = 0;
    // The nodes the first tracks of the clip pose, as their bindings found them (none until the
    // first pose of the state, or once gone): a pose reads these, not the bindings.
    ObjectRef targets[kTargetsAtHand];
  };
  static constexpr double kForever = std::numeric_limits<double>::infinity();
  // A node property the controller animates, as found on this animator's hierarchy.
  struct Bound {
    ObjectRef node;
    Vec3 restVector;
    Quat restRotation;
    bool missingReported = false;
  };

  // Brings the per-object state in line with the controller (fresh parameters and default
  // states when it changed); false without a controller.
  bool Prepare() { return Prepared() || Rebuild(); }
  // Starts the per-object state afresh from `controller`.
  bool Rebuild();
  bool Prepared() const { return playing_ != nullptr; }
  // Follows a change of the `controller` field: the running controller plays on only while it is
  // the one named.
  void Named() {
    playing_ = running_ && running_ == controller_.shared() ? running_.get() : nullptr;
  }
  int FindParameter(std::string_view name, ParameterKind kind, const char* action);
  // The parameter `name` of `kind` of the running controller, or -1 when there is none (the
  // caller then goes the way that reports it).
  int QuickParameter(std::string_view name, ParameterKind kind) const {
    if (!Prepared()) return -1;
    int p = playing_->FindParameter(name);
    return p >= 0 && playing_->parameters[size_t(p)].kind == kind ? p : -1;
  }
  void ReportOnce(const std::string& key, const std::string& text);
  // Parameter values: the first 64 as bits, the rest (if a controller has more) in `values_`.
  bool Value(size_t parameter) const {
    return parameter < 64 ? (bits_ >> parameter) & 1 : bool(values_[parameter - 64]);
  }
  void Store(size_t parameter, bool value) {
    if (parameter < 64) {
      uint64_t bit = uint64_t(1) << parameter;
      bits_ = value ? bits_ | bit : bits_ & ~bit;
    } else {
      values_[parameter - 64] = value;
    }
  }
  LayerRun& Run(size_t layer) { return layer == 0 ? first_ : moreLayers_[layer - 1]; }
  const LayerRun& Run(size_t layer) const { return layer == 0 ? first_ : moreLayers_[layer - 1]; }
  size_t runCount() const { return layerRuns_; }
  // Sets layer `layer` in `state`'s clip and reads.
  void Place(int layer, int state);
  void TakeTransition(int layer);
  void Enter(int layer, int state);
  // False when an event switched the animator off or replaced its controller.
  bool FireEvents(int layer, double from, double to);
  void FireEvent(const std::string& operation);
  // Poses what `clip`, the layer's state's, animates.
  void WritePose(LayerRun& run, const AnimationClip& clip);
  // ClipTime of a looping clip, worked out from the loops counted at the last pose.
  static float LoopTime(LayerRun& run, double length);
  // The node a binding poses; found by its path the first time (and again once it is gone).
  GameObject* Resolve(int binding) {
    if (GameObject* o = bound_[size_t(binding)].node.TryGet()) return o;
    return Bind(binding);
  }
  GameObject* Bind(int binding);
  void Restore(int binding);

  // For AnimationWorld's walk: asks for what the step reads of this animator, and (once that is
  // near) for its object's flags and the nodes its first layer poses.
  void PrefetchStep() const {
    const char* begin = reinterpret_cast<const char*>(this);
    PrefetchBytes(begin, size_t(reinterpret_cast<const char*>(&layerRuns_ + 1) - begin));
  }
  void PrefetchPose() const {
    const char* object = reinterpret_cast<const char*>(&gameObject());
    __builtin_prefetch(object);
    __builtin_prefetch(object + 63);
    if (layerRuns_ > 1) __builtin_prefetch(moreLayers_.data());
    for (const ObjectRef& target : first_.targets)
      if (const GameObject* o = target.TryGet()) {
        __builtin_prefetch(&o->node().localPosition());
        o->node().Prefetch();
      }
  }

  friend class AnimationWorld;
  LayerRun first_;
  uint32_t layerRuns_ = 0;  // the layers of the running controller (0 without one)
  // Where AnimationWorld keeps this animator in its list while it is signed in, or -1.
  int animationIndex_ = -1;
  // Whether every parameter has its bit, so that an unchanged state may skip its transitions.
  bool allInBits_ = false;
  // The controller playing (kept alive by the animator), and the one the field names.
  std::shared_ptr<const AnimatorController> running_;
  AnimatorControllerRef controller_;
  // Read less often: the parameters past the first 64, the layers after the first, the rest
  // poses of what the controller animates, and what was reported.
  std::vector<char> values_;
  std::vector<LayerRun> moreLayers_;
  // Changes whenever Prepare starts the layers afresh (an event may do it mid-step).
  uint64_t preparedCount_ = 0;
  std::vector<Bound> bound_;
  std::set<std::string> reported_;

 public:
  // The `controller` field as it stands, for reading (it is written through the field's setter
  // or SetController).
  const AnimatorControllerRef& controller = controller_;
};

template <>
struct FieldTraits<AnimatorControllerRef> {
  static std::string TypeName() { return "animation controller"; }
  // Loads the controller now, so a missing or damaged file refuses the content that names it.
  static std::string Check(nlohmann::json& v, const LoadScope& scope);
  static void Read(const nlohmann::json& v, const InstanceScope& scope, AnimatorControllerRef& out);
  static std::string Print(const AnimatorControllerRef& v) { return v ? v.name() : "none"; }
  static bool Parse(std::string_view t, World& world, AnimatorControllerRef& out);
  static FieldTarget Follow(const AnimatorControllerRef&) { return {}; }
};

}  // namespace kale
