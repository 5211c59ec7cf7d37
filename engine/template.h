// A template (prefab): an immutable description of an object hierarchy, loaded from a content
// file, that the world copies into the scene.
#pragma once

#include <memory>
#include <string>

namespace kale {

struct PrefabDesc;

class Template {
 public:
  Template() = default;
  explicit Template(std::shared_ptr<const PrefabDesc> desc) : desc_(std::move(desc)) {}

  explicit operator bool() const { return desc_ != nullptr; }
  bool operator==(const Template& o) const { return desc_ == o.desc_; }
  // The name it was loaded under ("prefabs/builder", "1"), empty for none.
  const std::string& name() const;
  const PrefabDesc* desc() const { return desc_.get(); }

 private:
  std::shared_ptr<const PrefabDesc> desc_;
};

}  // namespace kale
