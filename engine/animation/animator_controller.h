// Animation controllers: authored state machines over bool and trigger parameters, loaded from
// content files ("animators/builder" is content/animators/builder.json). A controller is shared,
// read-only, by every animator that plays it; the per-object state lives in the Animator.
//
//   {"bools": {"walk": false}, "triggers": ["v"],
//    "layers": [{"name": "Body", "default": "idle",
//      "states": [{"name": "idle"},
//                 {"name": "walk", "clip": {"length": 0.6, "loop": true,
//                   "tracks": [{"path": "Body", "property": "position",
//                               "keys": [[0, [0, 0, 0]], [0.3, [0, 0.1, 0]], [0.6, [0, 0, 0]]]}],
//                   "events": [{"time": 0.3, "operation": "Step"}]}},
//                 {"name": "cheer", "clip": {"length": 1}}],
//      "transitions": [{"from": "idle", "to": "walk", "when": ["walk"]},
//                      {"from": "walk", "to": "idle", "when": ["!walk"]},
//                      {"from": ["idle", "walk"], "to": "cheer", "when": ["v"]},
//                      {"from": "cheer", "to": "idle", "exitTime": 1}]}]}
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace kale {

class ContentLibrary;

enum class ParameterKind { Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  ParameterKind kind = ParameterKind::Bool;
  bool defaultValue = false;  // bools only; a trigger starts unset
};

enum class AnimatedProperty { Position, Rotation, Scale };

// One node property that some clip of the controller animates: the node is found by its child
// path from the animator's object ("" is the object itself).
struct TrackBinding {
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
};

// The turn from one rotation key to the next as the spherical blend between them needs it,
// worked out once when the track is read instead of at every sample.
struct RotationSpan {
  bool ready = false;     // false: work it out at the sample
  bool straight = false;  // keys so close that the blend is a straight one, renormalised
  Quat to;                // the next key, negated when that is the short way round
  float angle = 0;        // the angle between the keys, and its sine
  float sine = 0;
};

struct Keyframe {
  float time = 0;
  Vec3 value;           // position or scale; Euler degrees for rotations
  Quat rotation;        // the rotation key, ready for interpolation
  RotationSpan toNext;  // towards the following key, once the track is read
};

struct AnimationTrack {
  int binding = 0;  // index into AnimatorController::bindings
  AnimatedProperty property = AnimatedProperty::Position;  // the binding's, at hand
  std::vector<Keyframe> keys;                              // by increasing time

  // Works out each key's span to the next one; the parser calls it once the keys are in.
  void PrepareSpans();

  // The value at `time`: linear between keys, held before the first and after the last.
  Vec3 SampleVector(float time) const;
  Quat SampleRotation(float time) const;
};

struct ClipEvent {
  float time = 0;
  std::string operation;
};

struct AnimationClip {
  float length = 0;  // 0 for a state without a clip
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<ClipEvent> events;  // by increasing time
};

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  std::vector<int> bindings;  // what this state's clip animates, for putting it back on leaving
};

struct TransitionCondition {
  int parameter = 0;
  bool expected = true;  // bools: the value wanted; triggers: always true (set)
};

struct AnimatorTransition {
  bool fromAny = false;
  std::vector<int> from;  // source states when not from any
  int to = 0;
  std::vector<TransitionCondition> conditions;
  std::optional<float> exitTime;  // normalised time of the source state that must have passed
  bool toSelf = false;            // from any: may re-enter (restart) the state it is in
};

struct AnimatorLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // in authored order
  // For each state, the transitions that may leave it (indices, in authored order), so that a
  // frame looks only at those; filled when the layer is read.
  std::vector<std::vector<int>> leaving;
  // For each state, the parameters (the first 64, as bits) that its leaving transitions read,
  // filled with `leaving`: while none of them changes, a state that kept nothing can keep
  // nothing again.
  std::vector<uint64_t> reads;

  // Whether transition t may be taken from `state` at all, whatever the parameters.
  static bool Leaves(const AnimatorTransition& t, int state) {
    if (t.fromAny) return t.to != state || t.toSelf;
    return std::find(t.from.begin(), t.from.end(), state) != t.from.end();
  }
};

struct AnimatorController {
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::vector<TrackBinding> bindings;

  // Each parameter's name packed into a number (ShortNameKey), filled when the controller is
  // read: a step that sets a short name by the frame finds it without a string compare.
  std::vector<uint64_t> parameterKeys;

  // Index of a parameter, or -1.
  int FindParameter(std::string_view name) const {
    uint64_t key = ShortNameKey(name);
    if (key != kLongName && parameterKeys.size() == parameters.size()) {
      for (size_t i = 0; i < parameterKeys.size(); ++i)
        if (parameterKeys[i] == key) return int(i);
      return -1;
    }
    return FindParameterByName(name);
  }
  // A name of at most seven bytes as its bytes and its length, one number per name (two names
  // are equal exactly when their numbers are); kLongName for a longer one.
  static constexpr uint64_t kLongName = ~uint64_t(0);
  static uint64_t ShortNameKey(std::string_view name) {
    if (name.size() > 7) return kLongName;
    uint64_t key = uint64_t(name.size()) << 56;
    for (size_t i = 0; i < name.size(); ++i)
      key |= uint64_t(uint8_t(name[i])) << (8 * i);
    return key;
  }
  int FindParameterByName(std::string_view name) const;

  // Builds a controller from its file's JSON; throws std::runtime_error saying what is wrong
  // (the layer, state or transition and the reason).
  static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& doc);
  // Loads (once per library) the controller file `name`; null with `error` set on failure.
  static std::shared_ptr<const AnimatorController> Load(ContentLibrary& library,
                                                        std::string_view name, std::string& error);
};

}  // namespace kale
