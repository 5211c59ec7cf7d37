#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animation_world.h"
#include "engine/animation/animator_checks.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale {

// --- the controller field ---

bool AnimatorControllerRef::Load(ContentLibrary& library, std::string_view name,
                                 std::string& error) {
  // Loaded into a local first, so that the name and the controller change together or not at all.
  auto loaded = AnimatorController::Load(library, name, error);
  if (!loaded) return false;
  name_ = std::string(name);
  controller_ = std::move(loaded);
  return true;
}

void AnimatorControllerRef::Clear() {
  name_.clear();
  controller_.reset();
}

// Null is accepted and means no controller. For a name the load itself is the test: its result is
// dropped and only the error text is handed on.
std::string FieldTraits<AnimatorControllerRef>::Check(nlohmann::json& v, const LoadScope& scope) {
  if (v.is_null()) return "";
  if (!v.is_string()) return "expected a controller name like \"animators/builder\" or null";
  std::string error;
  if (!AnimatorController::Load(scope.library(), v.get<std::string>(), error)) return error;
  return "";
}

void FieldTraits<AnimatorControllerRef>::Read(const nlohmann::json& v, const InstanceScope& scope,
                                              AnimatorControllerRef& out) {
  if (v.is_null()) {
    out.Clear();
    return;
  }
  std::string error;
  // A failed load is logged and leaves `out` as it was.
  if (!out.Load(scope.library(), v.get<std::string>(), error)) LogError(error);
}

bool FieldTraits<AnimatorControllerRef>::Parse(std::string_view t, World& world,
                                               AnimatorControllerRef& out) {
  // "none" is what Print writes for an empty field, so printed text reads back to the same value.
  if (t == "none" || t == "null") {
    out.Clear();
    return true;
  }
  std::string error;
  return out.Load(world.content(), t, error);
}

// --- parameters ---

bool Animator::SetController(std::string_view name) {
  std::string error;
  if (!controller_.Load(world().content(), name, error)) {
    LogError("animator of \"", gameObject().Path(), "\": ", error);
    return false;
  }
  Named();
  Prepare();
  return true;
}

void Animator::SetControllerField(const AnimatorControllerRef& ref) {
  controller_ = ref;
  Named();
  if (const AnimatorController* c = controller_.get()) {
    values_.reserve(c->parameters.size() > 64 ? c->parameters.size() - 64 : 0);
    moreLayers_.reserve(c->layers.size() > 1 ? c->layers.size() - 1 : 0);
    bound_.reserve(c->bindings.size());
  }
}

bool Animator::Rebuild() {
  running_ = controller_.shared();
  playing_ = running_.get();
  values_.clear();
  first_ = LayerRun();
  moreLayers_.clear();
  layerRuns_ = 0;
  bound_.clear();
  bits_ = 0;
  ++preparedCount_;
  if (!running_) return false;
  size_t parameters = playing_->parameters.size();
  values_.resize(parameters > 64 ? parameters - 64 : 0);
  allInBits_ = parameters <= 64;
  for (size_t p = 0; p < parameters; ++p)
    Store(p, playing_->parameters[p].defaultValue);
  for (const AnimatorLayer& layer : playing_->layers) {
    if (layerRuns_ > 0) moreLayers_.emplace_back();
    ++layerRuns_;
    Place(int(layerRuns_ - 1), layer.defaultState);
  }
  bound_.resize(playing_->bindings.size());
  return true;
}

// The keys are kept when the controller changes, so a name reported under one controller stays
// silent under the next.
void Animator::ReportOnce(const std::string& key, const std::string& text) {
  if (reported_.insert(key).second) LogWarning("animator of \"", gameObject().Path(), "\": ", text);
}

int Animator::FindParameter(std::string_view name, ParameterKind kind, const char* action) {
  if (!Prepare()) {
    ReportOnce(std::string(name),
               "no controller; " + std::string(action) + " \"" + std::string(name) + "\" ignored");
    return -1;
  }
  int p = playing_->FindParameter(name);
  if (p < 0) {
    ReportOnce(std::string(name), "controller \"" + controller_.name() + "\" has no parameter \"" +
                                      std::string(name) + "\"; " + action + " ignored");
    return -1;
  }
  if (playing_->parameters[size_t(p)].kind != kind) {
    bool isBool = playing_->parameters[size_t(p)].kind == ParameterKind::Bool;
    ReportOnce(std::string(name), "\"" + std::string(name) + "\" is a " +
                                      (isBool ? "bool" : "trigger") + " of controller \"" +
                                      controller_.name() + "\"; " + action + " ignored");
    return -1;
  }
  return p;
}

void Animator::SetBool(std::string_view name, bool value) {
  int p = QuickParameter(name, ParameterKind::Bool);
  if (p < 0) p = FindParameter(name, ParameterKind::Bool, "setting a bool");
  if (p >= 0) Store(size_t(p), value);
}

bool Animator::GetBool(std::string_view name) {
  if (Prepare()) {
    int p = playing_->FindParameter(name);
    if (p >= 0) return Value(size_t(p));
  }
  FindParameter(name, ParameterKind::Bool, "reading a bool");
  return false;
}

void Animator::SetTrigger(std::string_view name) {
  int p = QuickParameter(name, ParameterKind::Trigger);
  if (p < 0) p = FindParameter(name, ParameterKind::Trigger, "setting a trigger");
  if (p >= 0) Store(size_t(p), true);
}

void Animator::ResetTrigger(std::string_view name) {
  int p = FindParameter(name, ParameterKind::Trigger, "resetting a trigger");
  if (p >= 0) Store(size_t(p), false);
}

// --- what plays ---

int Animator::layerCount() const {
  return controller_ ? int(controller_.get()->layers.size()) : 0;
}

std::string_view Animator::CurrentStateName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return "";
  const AnimatorLayer& l = controller_.get()->layers[size_t(layer)];
  int state = Prepared() ? Run(size_t(layer)).state : l.defaultState;
  return l.states[size_t(state)].name;
}

float Animator::ClipTime(int layer) const {
  if (!Prepared() || layer < 0 || layer >= layerCount()) return 0;
  const LayerRun& run = Run(size_t(layer));
  const AnimationClip& clip = playing_->layers[size_t(layer)].states[size_t(run.state)].clip;
  if (clip.length <= 0) return 0;
  if (clip.loop) return float(std::fmod(run.time, double(clip.length)));
  return float(std::min(run.time, double(clip.length)));
}

float Animator::NormalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  if (!Prepared()) return 0;
  const LayerRun& run = Run(size_t(layer));
  const AnimationClip& clip = playing_->layers[size_t(layer)].states[size_t(run.state)].clip;
  return clip.length > 0 ? float(run.time / clip.length) : 1.0f;
}

// --- the animation step ---

void Animator::OnEnable() {
  world().GetService<AnimationWorld>().Register(*this);
}
void Animator::OnDisable() {
  world().GetService<AnimationWorld>().Unregister(*this);
}
void Animator::OnDestroy() {
  // After OnDisable has signed the animator out, this second call finds no entry and returns.
  world().GetService<AnimationWorld>().Unregister(*this);
}

void Animator::Advance(float dt) {
  if (!Prepare()) return;
  for (size_t l = 0; l < runCount(); ++l) {
    LayerRun& run = Run(l);
    bool unchanged = ((bits_ ^ run.seen) & run.reads) == 0;
    if (unchanged && run.resting) continue;
    if (!unchanged || !run.quiet || !(run.time < run.exitAt)) TakeTransition(int(l));
    // Most layers rest in a state without events or tracks (a builder's icons): looked at here,
    // without a call.
    const AnimationClip& clip = *run.clip;
    double from = run.time;
    run.time += std::max(dt, 0.0f);
    // Until the time passes the next event still to come, a frame fires nothing.
    if (!clip.events.empty() && !(run.time <= run.nextEvent) && !FireEvents(int(l), from, run.time))
      return;
    if (!clip.tracks.empty()) WritePose(run, clip);
  }
}

void Animator::TakeTransition(int layer) {
  const AnimatorLayer& l = playing_->layers[size_t(layer)];
  LayerRun& run = Run(size_t(layer));
  const AnimationClip& clip = l.states[size_t(run.state)].clip;
  double exitAt = kForever;
  // Without the source check an any-state transition on a bool would restart its state every
  // frame.
  auto take = [&](const AnimatorTransition& t) {
    if (!AnimatorLayer::Leaves(t, run.state)) return false;
    if (t.exitTime && clip.length > 0) {
      double at = double(*t.exitTime) * clip.length;
      if (run.time < at) {
        exitAt = std::min(exitAt, at);
        return false;
      }
    }
    for (const TransitionCondition& c : t.conditions)
      if (Value(size_t(c.parameter)) != c.expected) return false;
    for (const TransitionCondition& c : t.conditions)
      if (playing_->parameters[size_t(c.parameter)].kind == ParameterKind::Trigger)
        Store(size_t(c.parameter), false);
    Enter(layer, t.to);
    return true;
  };
  if (l.leaving.size() == l.states.size()) {
    for (int i : l.leaving[size_t(run.state)])
      if (take(l.transitions[size_t(i)])) return;
    // Nothing was taken: nor will it be while the parameters read and the exit times stand.
    run.quiet = allInBits_ && l.reads.size() == l.states.size();
    run.resting = run.quiet && clip.length <= 0 && clip.events.empty() && clip.tracks.empty();
    run.seen = bits_;
    run.exitAt = exitAt;
    return;
  }
  // A layer put together without its lists: every transition is looked at.
  for (const AnimatorTransition& t : l.transitions)
    if (take(t)) return;
}

void Animator::Enter(int layer, int state) {
  LayerRun& run = Run(size_t(layer));
  const AnimatorLayer& l = playing_->layers[size_t(layer)];
  const std::vector<int>& before = l.states[size_t(run.state)].bindings;
  const std::vector<int>& after = l.states[size_t(state)].bindings;
  // What the old clip moved and the new one does not goes back to where it rested, so an
  // interrupted swing does not leave the weapon raised.
  for (int b : before)
    if (std::find(after.begin(), after.end(), b) == after.end()) Restore(b);
  Place(layer, state);
  run.time = 0;
  run.quiet = false;
  run.resting = false;
  run.nextEvent = -kForever;
  run.loops = 0;
}

void Animator::Place(int layer, int state) {
  LayerRun& run = Run(size_t(layer));
  const AnimatorLayer& l = playing_->layers[size_t(layer)];
  run.state = state;
  run.clip = &l.states[size_t(state)].clip;
  run.reads = size_t(state) < l.reads.size() ? l.reads[size_t(state)] : ~uint64_t(0);
  // The new clip's tracks find their nodes through their bindings at its first pose.
  for (ObjectRef& target : run.targets)
    target = ObjectRef();
}

bool Animator::FireEvents(int layer, double from, double to) {
  const LayerRun& run = Run(size_t(layer));
  const AnimationClip& clip = playing_->layers[size_t(layer)].states[size_t(run.state)].clip;
  if (clip.events.empty() || to <= from || to <= run.nextEvent) return true;
  // An event may replace the controller; the one playing (and this clip) stays alive until the
  // events are through, and the step ends there when it did.
  std::shared_ptr<const AnimatorController> playing = running_;
  uint64_t prepared = preparedCount_;
  auto fire = [&](const ClipEvent& e) {
    FireEvent(e.operation);
    return isActiveAndEnabled() && controller_.get() == playing.get();
  };
  // The earliest time of an event still to come; later frames look again only once past it.
  double next = kForever;
  if (!clip.loop) {
    for (const ClipEvent& e : clip.events) {
      if (from <= e.time && e.time < to) {
        if (!fire(e)) return false;
      } else if (e.time >= to) {
        next = std::min(next, double(e.time));
      }
    }
  } else {
    // Each loop crossed fires the clip's events once, in time order, also when one long frame
    // crosses several loops.
    double length = clip.length;
    double n = std::floor(from / length);
    for (; n * length < to; n += 1) {
      for (const ClipEvent& e : clip.events) {
        double t = n * length + e.time;
        if (from <= t && t < to) {
          if (!fire(e)) return false;
        } else if (t >= to) {
          next = std::min(next, t);
        }
      }
    }
    // The loops not yet reached start no earlier than the first of them.
    next = std::min(next, n * length + clip.events.front().time);
  }
  if (preparedCount_ == prepared) Run(size_t(layer)).nextEvent = next;
  return true;
}

void Animator::FireEvent(const std::string& operation) {
  bool received = false;
  GameObject& self = gameObject();
  // Goes by index and reads the size anew each turn, since the code called may change the
  // component list and would invalidate an iterator.
  for (size_t i = 0; i < self.components().size(); ++i) {
    Component& c = *self.components()[i];
    // The call stands before the `||`, so that a component is still asked after an earlier one has
    // answered.
    received = c.RespondTo(operation) || received;
  }
  if (!received)
    ReportOnce("event:" + operation, "no component registers the operation or routine \"" +
                                         operation + "\" of a clip event");
}

void Animator::WritePose(LayerRun& run, const AnimationClip& clip) {
  float time = clip.length <= 0 ? 0.0f
               : clip.loop      ? LoopTime(run, double(clip.length))
                                : float(std::min(run.time, double(clip.length)));
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    const AnimationTrack& track = clip.tracks[i];
    GameObject* o;
    if (i < kTargetsAtHand) {
      // What the binding found stays at hand while it lives; the binding is asked again (and
      // finds the node anew) only once it is gone.
      o = run.targets[i].TryGet();
      if (!o && (o = Resolve(track.binding))) run.targets[i] = bound_[size_t(track.binding)].node;
    } else {
      o = Resolve(track.binding);
    }
    if (!o) continue;
    switch (track.property) {
      case AnimatedProperty::Position:
        o->node().SetLocalPosition(track.SampleVector(time));
        break;
      case AnimatedProperty::Rotation:
        o->node().SetLocalRotation(track.SampleRotation(time));
        break;
      case AnimatedProperty::Scale:
        o->node().SetLocalScale(track.SampleVector(time));
        break;
    }
  }
}

// The time into the loop is what fmod gives, time - loops * length: while the loop count is a
// whole number below 2^29 and the length a float, the product is exact, and so is the difference
// once the count is right (the remainder is exact), to the bit. A frame mostly stays in the loop
// of the last one or enters the next; any other count is worked out afresh by fmod.
float Animator::LoopTime(LayerRun& run, double length) {
  constexpr double kMostLoops = 1 << 28;
  double time = run.time;
  for (int next = 0; next < 2 && run.loops < kMostLoops; ++next, run.loops += 1) {
    double start = run.loops * length;
    if (start > time) break;
    if (time - start < length) return float(time - start);
  }
  double rest = std::fmod(time, length);
  double loops = (time - rest) / length;
  run.loops = loops < kMostLoops ? loops : 0;
  return float(rest);
}

GameObject* Animator::Bind(int binding) {
  Bound& b = bound_[size_t(binding)];
  const TrackBinding& tb = playing_->bindings[size_t(binding)];
  GameObject* o = &gameObject();
  std::string_view path = tb.path;
  while (o && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    GameObject* found = nullptr;
    for (GameObject* child : o->node().children())
      if (child->name() == part) {
        found = child;
        break;
      }
    o = found;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  if (!o) {
    if (!b.missingReported)
      LogWarning("animator of \"", gameObject().Path(), "\": controller \"", controller_.name(),
                 "\" animates \"", tb.path, "\", which is not a child path of the object");
    b.missingReported = true;
    return nullptr;
  }
  // The rest pose is what the node held when the animator first reached it.
  b.node = o->ref();
  b.restVector = tb.property == AnimatedProperty::Position ? o->node().localPosition()
                                                           : o->node().localScale();
  b.restRotation = o->node().localRotation();
  return o;
}

void Animator::Restore(int binding) {
  Bound& b = bound_[size_t(binding)];
  GameObject* o = b.node.TryGet();
  if (!o) return;  // never posed (or gone): nothing to put back
  switch (playing_->bindings[size_t(binding)].property) {
    case AnimatedProperty::Position:
      o->node().SetLocalPosition(b.restVector);
      break;
    case AnimatedProperty::Rotation:
      o->node().SetLocalRotation(b.restRotation);
      break;
    case AnimatedProperty::Scale:
      o->node().SetLocalScale(b.restVector);
      break;
  }
}

KALE_COMPONENT(Animator)
    .property("controller", &Animator::controllerField, &Animator::SetControllerField)
    .validate(CheckAnimatorEvents);

// Every component that registers the parameters it sets is checked against its object's
// Animator.
[[maybe_unused]] const bool kDrivenParametersChecked =
    (Registry::Get().DeclareComponentRule(CheckDrivenParameters), true);

}  // namespace kale
