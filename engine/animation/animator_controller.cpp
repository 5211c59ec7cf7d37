/*
 * Turns the JSON of an animation controller into a checked, read-only AnimatorController and
 * samples its tracks. A ControllerParser reads parameters first, then each layer's states, then
 * that layer's transitions, because later parts name earlier ones and are stored as indices into
 * them. A broken rule ends in Refuse, which throws with the place in the document, so a half-read
 * controller is never returned. While reading, rotation keys get their blend to the next key
 * worked out, and each state gets a list of the transitions that can leave it. At play time the
 * two Sample methods find the keys around a time and blend between them.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/content.h"

namespace kale {

namespace {

using nlohmann::json;

// An empty `where` stands for the document itself, so the message then carries no prefix. Being
// noreturn matters to callers: FindState and the property choice in ReadTrack end in this call
// without giving a value.
[[noreturn]] void Refuse(const std::string& where, const std::string& what) {
  throw std::runtime_error(where.empty() ? what : where + ": " + what);
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// Also establishes that `j` is an object, so the readers call it before they look up a key. A
// "comment" key is accepted in each object checked here.
void CheckKeys(const json& j, std::initializer_list<const char*> allowed,
               const std::string& where) {
  if (!j.is_object()) Refuse(where, "expected {...}");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = it.key() == "comment";
    for (const char* k : allowed)
      known = known || it.key() == k;
    if (!known) Refuse(where, "unknown key " + Quoted(it.key()));
  }
}

// The pointer leads into the document and is valid only while that lives. A key whose value is
// JSON null counts as present, so the caller's type check refuses it.
const json* Optional(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

float ReadNumber(const json& j, const char* key, const std::string& where) {
  const json* v = Optional(j, key);
  if (!v) Refuse(where, std::string("needs \"") + key + "\"");
  if (!v->is_number()) Refuse(where, std::string(key) + ": expected a number");
  float f = v->get<float>();
  // Tested after the conversion to float: 1e39 is a proper JSON number but lies beyond the range
  // of a float.
  if (!std::isfinite(f)) Refuse(where, std::string(key) + ": expected a finite number");
  return f;
}

std::string ReadName(const json& j, const char* key, const std::string& where) {
  const json* v = Optional(j, key);
  if (!v) Refuse(where, std::string("needs \"") + key + "\"");
  if (!v->is_string() || v->get<std::string>().empty())
    Refuse(where, std::string(key) + ": expected a non-empty name");
  return v->get<std::string>();
}

// Prepares the blend from `a` to `b`, both expected to be unit quaternions, so that their dot
// product is the cosine of the angle between them.
RotationSpan Span(const Quat& a, Quat b) {
  RotationSpan span;
  span.ready = true;
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negation are the same rotation. With a dot of -0.5 the blend would cross
  // 120 degrees between the quaternions; negating `b` makes it 0.5, which is 60 degrees.
  if (dot < 0) {  // the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  span.to = b;
  // Above this the angle is under about 0.032 radians and its sine is close to zero, so dividing
  // by it in Slerp would be imprecise. The angle and sine then stay 0, and Slerp does not read
  // them.
  span.straight = dot > 0.9995f;
  if (!span.straight) {
    span.angle = std::acos(std::min(dot, 1.0f));
    span.sine = std::sin(span.angle);
  }
  return span;
}

// `span` must have been made from this same `a`, as its angle and the sign of its target depend on
// it. At t = 0 the weights are 1 and 0, at t = 1 they are 0 and 1; halfway through 60 degrees both
// are sin 30 / sin 60, about 0.577.
Quat Slerp(const Quat& a, const RotationSpan& span, float t) {
  const Quat& b = span.to;
  if (span.straight) {
    Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
           a.w + (b.w - a.w) * t};
    return q.Normalized();
  }
  float theta = span.angle;
  float s = span.sine;
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .Normalized();
}

// The pair of keys around `time` and how far between them it lies.
struct KeySpan {
  const Keyframe* a;
  const Keyframe* b;
  float t;
};

// Needs at least one key, which ReadTrack ensures. Outside the keys both pointers name the same
// end key and t is 0, which SampleRotation uses to skip the blend.
KeySpan FindSpan(const std::vector<Keyframe>& keys, float time) {
  if (time <= keys.front().time) return {&keys.front(), &keys.front(), 0};
  if (time >= keys.back().time) return {&keys.back(), &keys.back(), 0};
  // Finds the first key strictly later than `time`. The two returns above rule out both ends, so
  // `after` and the key before it exist. With keys at 0, 0.3 and 0.6 and time 0.45, the pair is
  // 0.3 and 0.6 and t is 0.5. Key times increase strictly, so the divisor is not zero.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *after;
  const Keyframe& a = *(after - 1);
  return {&a, &b, (time - a.time) / (b.time - a.time)};
}

class ControllerParser {
 public:
  // Moves the finished controller out of the parser, so one parser serves one document. Parameters
  // must be read before layers, since ReadCondition resolves names against them.
  std::shared_ptr<const AnimatorController> Parse(const json& doc) {
    CheckKeys(doc, {"bools", "triggers", "layers"}, "");
    ReadParameters(doc);
    const json* layers = Optional(doc, "layers");
    if (!layers || !layers->is_array() || layers->empty())
      Refuse("", "\"layers\": expected a list of at least one layer");
    for (size_t i = 0; i < layers->size(); ++i)
      ReadLayer((*layers)[i], i);
    return std::make_shared<const AnimatorController>(std::move(c_));
  }

 private:
  // Bools and triggers share one set of names, so a trigger may not repeat a bool's name. The name
  // and its packed key are pushed together: FindParameter compares packed keys only while both
  // lists have the same size.
  void AddParameter(const std::string& name, ParameterKind kind, bool value) {
    if (name.empty()) Refuse("", "a parameter needs a non-empty name");
    if (c_.FindParameter(name) >= 0) Refuse("", "parameter " + Quoted(name) + " is declared twice");
    c_.parameters.push_back({name, kind, value});
    c_.parameterKeys.push_back(AnimatorController::ShortNameKey(name));
  }

  // Bools take the first indices and triggers follow in authored order. The json type keeps object
  // keys sorted, so bools are numbered by name and not by their place in the file; which
  // parameters fall among the first 64 depends on this.
  void ReadParameters(const json& doc) {
    if (const json* bools = Optional(doc, "bools")) {
      if (!bools->is_object()) Refuse("", "\"bools\": expected {\"name\": default, ...}");
      for (auto it = bools->begin(); it != bools->end(); ++it) {
        if (!it.value().is_boolean())
          Refuse("", "bool " + Quoted(it.key()) + ": expected true or false as its default");
        AddParameter(it.key(), ParameterKind::Bool, it.value().get<bool>());
      }
    }
    if (const json* triggers = Optional(doc, "triggers")) {
      if (!triggers->is_array()) Refuse("", "\"triggers\": expected a list of names");
      for (const json& t : *triggers) {
        if (!t.is_string()) Refuse("", "\"triggers\": expected a list of names");
        AddParameter(t.get<std::string>(), ParameterKind::Trigger, false);
      }
    }
  }

  // Until the layer's own name is read, messages call it by its index. All states are read before
  // the default and the transitions, which may name any of them, including later ones.
  void ReadLayer(const json& j, size_t index) {
    AnimatorLayer layer;
    layer.name = "layer " + std::to_string(index);
    CheckKeys(j, {"name", "default", "states", "transitions"}, layer.name);
    if (Optional(j, "name")) layer.name = ReadName(j, "name", layer.name);
    std::string where = "layer " + Quoted(layer.name);
    const json* states = Optional(j, "states");
    if (!states || !states->is_array() || states->empty())
      Refuse(where, "\"states\": expected a list of at least one state");
    for (const json& s : *states) {
      layer.states.push_back(ReadState(s, where));
      const std::string& name = layer.states.back().name;
      // The new state is already in the list, so the loop stops short of it; otherwise each state
      // would clash with itself.
      for (size_t i = 0; i + 1 < layer.states.size(); ++i)
        if (layer.states[i].name == name)
          Refuse(where + ", state " + Quoted(name), "the state name is used twice in this layer");
    }
    // Without this key the default stays 0, the first authored state.
    if (Optional(j, "default")) {
      std::string name = ReadName(j, "default", where);
      layer.defaultState = FindState(layer, name, where + ", default");
    }
    if (const json* transitions = Optional(j, "transitions")) {
      if (!transitions->is_array()) Refuse(where, "\"transitions\": expected a list");
      for (size_t i = 0; i < transitions->size(); ++i)
        layer.transitions.push_back(ReadTransition((*transitions)[i], layer, where, i));
    }
    // Both lists get one entry per state, even for a state nothing leaves, so they can be indexed
    // by state number. Conditions on parameters 0 and 3 give the bits 1 and 8, so `reads` is 9.
    // Parameters from index 64 on leave no bit, as shifting a 64-bit value that far is undefined.
    layer.leaving.resize(layer.states.size());
    layer.reads.assign(layer.states.size(), 0);
    for (size_t s = 0; s < layer.states.size(); ++s)
      for (size_t t = 0; t < layer.transitions.size(); ++t)
        if (AnimatorLayer::Leaves(layer.transitions[t], int(s))) {
          layer.leaving[s].push_back(int(t));
          for (const TransitionCondition& c : layer.transitions[t].conditions)
            if (c.parameter < 64) layer.reads[s] |= uint64_t(1) << c.parameter;
        }
    c_.layers.push_back(std::move(layer));
  }

  static int FindState(const AnimatorLayer& layer, const std::string& name,
                       const std::string& where) {
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == name) return int(i);
    Refuse(where, "no state named " + Quoted(name) + " in this layer");
  }

  AnimatorState ReadState(const json& j, const std::string& layerWhere) {
    AnimatorState state;
    CheckKeys(j, {"name", "clip"}, layerWhere + ", a state");
    state.name = ReadName(j, "name", layerWhere + ", a state");
    std::string where = layerWhere + ", state " + Quoted(state.name);
    // ReadSources takes the plain string "any" as a wildcard, so a state of that name could not be
    // told apart from it.
    if (state.name == "any") Refuse(where, "\"any\" is reserved for transitions from any state");
    if (const json* clip = Optional(j, "clip")) ReadClip(*clip, state, where + ", clip");
    return state;
  }

  // The length is read first because key and event times are checked against it. It must be above
  // 0, which also keeps a real clip distinct from the 0 of a state without one.
  void ReadClip(const json& j, AnimatorState& state, const std::string& where) {
    CheckKeys(j, {"length", "loop", "tracks", "events"}, where);
    AnimationClip& clip = state.clip;
    clip.length = ReadNumber(j, "length", where);
    if (clip.length <= 0) Refuse(where, "length: expected more than 0 seconds");
    if (const json* loop = Optional(j, "loop")) {
      if (!loop->is_boolean()) Refuse(where, "loop: expected true or false");
      clip.loop = loop->get<bool>();
    }
    if (const json* tracks = Optional(j, "tracks")) {
      if (!tracks->is_array()) Refuse(where, "tracks: expected a list");
      for (size_t i = 0; i < tracks->size(); ++i)
        clip.tracks.push_back(
            ReadTrack((*tracks)[i], clip.length, where + ", track " + std::to_string(i)));
    }
    for (const AnimationTrack& t : clip.tracks) {
      // Bind gives equal path and property the same index, so comparing indices is enough to find
      // two tracks that would write the same value.
      if (std::count(state.bindings.begin(), state.bindings.end(), t.binding))
        Refuse(where, "two tracks animate " + Describe(c_.bindings[size_t(t.binding)]));
      state.bindings.push_back(t.binding);
    }
    if (const json* events = Optional(j, "events")) {
      if (!events->is_array()) Refuse(where, "events: expected a list");
      for (size_t i = 0; i < events->size(); ++i) {
        std::string ew = where + ", event " + std::to_string(i);
        const json& e = (*events)[i];
        CheckKeys(e, {"time", "operation"}, ew);
        ClipEvent ev{ReadNumber(e, "time", ew), ReadName(e, "operation", ew)};
        if (ev.time < 0 || ev.time > clip.length)
          Refuse(ew, "time " + Number(ev.time) + " lies outside the clip (0 to " +
                         Number(clip.length) + " s)");
        clip.events.push_back(std::move(ev));
      }
      // Events may be authored in any order; those with equal times keep their authored order,
      // which a plain sort would not promise.
      std::stable_sort(clip.events.begin(), clip.events.end(),
                       [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
  }

  // Shortens a number for messages: 0.5 prints as "0.500000" and becomes "0.5", while 2 becomes
  // "2." and then "2".
  static std::string Number(float f) {
    std::string s = std::to_string(f);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  static std::string Describe(const TrackBinding& b) {
    // Indexed by the enum's value, so the order must match AnimatedProperty.
    const char* names[] = {"position", "rotation", "scale"};
    return std::string("the ") + names[int(b.property)] + " of " +
           (b.path.empty() ? "the animator's object" : Quoted(b.path));
  }

  // Bindings are shared by the whole controller: tracks in different states or layers that animate
  // the same property get one index. Entries are only appended during parsing, so indices already
  // handed out stay right.
  int Bind(const std::string& path, AnimatedProperty property) {
    for (size_t i = 0; i < c_.bindings.size(); ++i)
      if (c_.bindings[i].path == path && c_.bindings[i].property == property) return int(i);
    c_.bindings.push_back({path, property});
    return int(c_.bindings.size() - 1);
  }

  AnimationTrack ReadTrack(const json& j, float length, const std::string& where) {
    CheckKeys(j, {"path", "property", "keys"}, where);
    std::string path;
    if (const json* p = Optional(j, "path")) {
      if (!p->is_string()) Refuse(where, "path: expected a child path like \"Body/Axe\"");
      path = p->get<std::string>();
      // Refuses "/Body", "Body/" and "Body//Axe"; the empty path is allowed and means the
      // animator's own object.
      if (!path.empty() &&
          (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos))
        Refuse(where, "path: " + Quoted(path) + " has an empty part");
    }
    std::string prop = ReadName(j, "property", where);
    AnimatedProperty property;
    if (prop == "position")
      property = AnimatedProperty::Position;
    else if (prop == "rotation")
      property = AnimatedProperty::Rotation;
    else if (prop == "scale")
      property = AnimatedProperty::Scale;
    else
      Refuse(where, "property: " + Quoted(prop) + " is not position, rotation or scale");
    AnimationTrack track;
    track.binding = Bind(path, property);
    track.property = property;
    const json* keys = Optional(j, "keys");
    if (!keys || !keys->is_array() || keys->empty())
      Refuse(where, "keys: expected a list of [time, [x, y, z]]");
    for (const json& k : *keys) {
      if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_array() ||
          k[1].size() != 3 || !k[1][0].is_number() || !k[1][1].is_number() || !k[1][2].is_number())
        Refuse(where, "keys: expected a list of [time, [x, y, z]]");
      Keyframe key;
      key.time = k[0].get<float>();
      key.value = {k[1][0].get<float>(), k[1][1].get<float>(), k[1][2].get<float>()};
      // Worked out for position and scale keys too, where it goes unused because SampleVector
      // reads only `value`.
      key.rotation = Quat::Euler(key.value);
      // The key time and the length are both converted to float, so a key authored at exactly the
      // clip's length compares equal and is accepted.
      if (key.time < 0 || key.time > length)
        Refuse(where, "key at " + Number(key.time) + " s lies outside the clip (0 to " +
                          Number(length) + " s)");
      // Equal times are refused as well, since FindSpan divides by the gap between neighbouring
      // keys.
      if (!track.keys.empty() && key.time <= track.keys.back().time)
        Refuse(where, "key times must increase");
      track.keys.push_back(key);
    }
    // Must wait until all keys are in, as each span is built from the key that follows it.
    track.PrepareSpans();
    return track;
  }

  // With `any` set the returned list is empty. Inside a list "any" is no wildcard: it is looked up
  // as a state and refused, since no state may bear that name.
  std::vector<int> ReadSources(const json& from, const AnimatorLayer& layer, bool& any,
                               const std::string& where) {
    std::vector<int> sources;
    any = false;
    if (from.is_string() && from.get<std::string>() == "any") {
      any = true;
    } else if (from.is_string()) {
      sources.push_back(FindState(layer, from.get<std::string>(), where + ", from"));
    } else if (from.is_array() && !from.empty()) {
      for (const json& s : from) {
        if (!s.is_string()) Refuse(where, "from: expected a state name, a list of them or \"any\"");
        sources.push_back(FindState(layer, s.get<std::string>(), where + ", from"));
      }
    } else {
      Refuse(where, "from: expected a state name, a list of them or \"any\"");
    }
    return sources;
  }

  AnimatorTransition ReadTransition(const json& j, const AnimatorLayer& layer,
                                    const std::string& layerWhere, size_t index) {
    std::string where = layerWhere + ", transition " + std::to_string(index);
    CheckKeys(j, {"from", "to", "when", "exitTime", "toSelf"}, where);
    AnimatorTransition t;
    const json* from = Optional(j, "from");
    if (!from) Refuse(where, "needs \"from\"");
    t.from = ReadSources(*from, layer, t.fromAny, where);
    std::string to = ReadName(j, "to", where);
    t.to = FindState(layer, to, where + ", to");
    where += " (to " + Quoted(to) + ")";
    if (const json* when = Optional(j, "when")) {
      if (!when->is_array())
        Refuse(where, "when: expected a list of conditions like [\"walk\", \"!chop\", \"v\"]");
      for (const json& cj : *when)
        t.conditions.push_back(ReadCondition(cj, where));
    }
    if (Optional(j, "exitTime")) {
      t.exitTime = ReadNumber(j, "exitTime", where);
      // No upper limit is set, because the time is normalised: 1 is one full length of the source
      // state, and 2.5 is accepted.
      if (*t.exitTime < 0) Refuse(where, "exitTime: expected 0 or more");
    }
    if (const json* self = Optional(j, "toSelf")) {
      if (!self->is_boolean()) Refuse(where, "toSelf: expected true or false");
      // AnimatorLayer::Leaves ignores this flag for named sources. Such a transition can still
      // restart its state by listing its target in "from".
      if (!t.fromAny) Refuse(where, "toSelf applies only to transitions from \"any\"");
      t.toSelf = self->get<bool>();
    }
    if (t.conditions.empty() && !t.exitTime)
      Refuse(where, "needs a condition (\"when\") or an exit time, or it would fire every frame");
    return t;
  }

  // "walk" becomes its index with true expected, "!walk" the same index with false. A lone "!" is
  // refused because it leaves no name to look up.
  TransitionCondition ReadCondition(const json& cj, const std::string& where) {
    if (!cj.is_string() || cj.get<std::string>().empty() || cj.get<std::string>() == "!")
      Refuse(where, "when: expected a list of conditions like [\"walk\", \"!chop\", \"v\"]");
    std::string text = cj.get<std::string>();
    bool negated = text[0] == '!';
    std::string name = negated ? text.substr(1) : text;
    int p = c_.FindParameter(name);
    if (p < 0)
      Refuse(where,
             "condition " + Quoted(text) + ": " + Quoted(name) + " is not a declared parameter");
    if (negated && c_.parameters[size_t(p)].kind == ParameterKind::Trigger)
      Refuse(where, "condition " + Quoted(text) + ": a trigger can only be tested for being set");
    return {p, !negated};
  }

  AnimatorController c_;
};

}  // namespace

Vec3 AnimationTrack::SampleVector(float time) const {
  KeySpan s = FindSpan(keys, time);
  return s.a->value + (s.b->value - s.a->value) * s.t;
}

// The last key has no span, but the early return means it is never asked for one. A span that was
// not prepared is worked out on the spot with the same result, so a track built without
// PrepareSpans still samples correctly, at more cost.
Quat AnimationTrack::SampleRotation(float time) const {
  KeySpan s = FindSpan(keys, time);
  if (s.a == s.b) return s.a->rotation;
  const RotationSpan& span = s.a->toNext;
  return Slerp(s.a->rotation, span.ready ? span : Span(s.a->rotation, s.b->rotation), s.t);
}

// Each span holds a copy of the next rotation, so this must run again if a key is changed
// afterwards. The bound is written as i + 1 so that an empty track does not wrap around.
void AnimationTrack::PrepareSpans() {
  for (size_t i = 0; i + 1 < keys.size(); ++i)
    keys[i].toNext = Span(keys[i].rotation, keys[i + 1].rotation);
}

// The slower path of FindParameter, for names over seven bytes or a controller whose packed keys
// were not filled.
int AnimatorController::FindParameterByName(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int(i);
  return -1;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const nlohmann::json& doc) {
  return ControllerParser().Parse(doc);
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(ContentLibrary& library,
                                                                   std::string_view name,
                                                                   std::string& error) {
  return library.LoadAsset<AnimatorController>(name, error, &AnimatorController::Parse);
}

}  // namespace kale
