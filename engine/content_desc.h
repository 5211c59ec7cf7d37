// What a loaded content file is: the descriptions of its objects, their components and the
// checked field values, from which the world builds copies. Only the loader, the world's copying
// and the object-property table read these; world.h does not include this (nor the JSON library).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content.h"
#include "engine/math.h"

namespace kale {

class FieldInfo;
class TypeInfo;

struct FieldInit {
  const FieldInfo* field = nullptr;
  nlohmann::json value;  // as checked, with references resolved to node indices
};

struct ComponentDesc {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<FieldInit> fields;
};

struct ObjectDesc {
  std::string name;
  int tag = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::One();
  int parent = -1;
  std::vector<int> children;
  std::vector<ComponentDesc> components;
};

struct PrefabDesc {
  std::string name;  // content name, or the file path for files loaded by path
  std::string file;  // for messages
  std::vector<ObjectDesc> nodes;
  std::vector<int> roots;
  int depth = 0;  // levels of objects, the roots' own included
};

}  // namespace kale
