// A template: what the world copies into the scene. Either a prefab (an immutable description
// of an object hierarchy loaded from a content file) or a live scene object, whose hierarchy and
// registered field values are cloned as they stand at the time of the copy.
#pragma once

#include <memory>
#include <string>

#include "engine/handle.h"

namespace kale {

struct PrefabDesc;

class Template {
 public:
  Template() = default;
  explicit Template(std::shared_ptr<const PrefabDesc> desc) : desc_(std::move(desc)) {}
  explicit Template(ObjectRef source) : source_(source) {}

  // A live source that has been destroyed reads as none.
  explicit operator bool() const { return desc_ != nullptr || bool(source_); }
  bool operator==(const Template& o) const { return desc_ == o.desc_ && source_ == o.source_; }
  // The name it was loaded under ("prefabs/builder", "1"), or the source object's name.
  std::string name() const;
  const PrefabDesc* desc() const { return desc_.get(); }
  const ObjectRef& source() const { return source_; }

 private:
  std::shared_ptr<const PrefabDesc> desc_;
  ObjectRef source_;
};

}  // namespace kale
