// What a component's validation function (registered with `.validate`) sees while the content
// checker walks loaded content: where to report a problem, whether the component runs as it
// stands, and the roots of the templates it names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/template.h"

namespace kale {

class Component;
class GameObject;
class TypeInfo;

class Validation {
 public:
  virtual ~Validation() = default;
  // True while the object runs in the game as it stands: placed in a level or scene, and on at
  // load or switched on by the start of the match. A template checked on its own, or a stored
  // record, answers only for what it sets itself.
  virtual bool placed() const = 0;
  // A problem at `object`, or at one of its fields (`field` as "Type.field" or "Type.list[2]").
  virtual void At(const GameObject& object, std::string_view field, std::string what) = 0;
  // A problem of the file as a whole.
  virtual void Add(std::string what) = 0;
  // The root of `t` as the game would make it: null when `t` is none, or (with `error`) when it
  // is named but cannot be had.
  virtual const GameObject* Root(const Component& owner, const Template& t, std::string& error) = 0;
};

// Helpers for the messages and searches of validation functions.
std::string Quoted(std::string_view s);
std::string QuotedList(const std::vector<std::string>& names);
// "Type.field" for a field of the component's registered type.
std::string FieldPath(const Component& c, std::string_view field);
// "Type.field[i]".
std::string FieldPath(const Component& c, std::string_view field, size_t index);
// The first component of `object` of `type` or a subtype.
const Component* FindOfType(const GameObject& object, const TypeInfo& type);
// True when a component of `receiver` has the operation (or, with `routines`, the routine)
// "Name"; "Type.Name" asks only components of that type.
bool AnswersCall(const GameObject& receiver, std::string_view operation, bool routines);

}  // namespace kale
