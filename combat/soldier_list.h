// A soldier's view of a list of soldiers. Every soldier of a team sees the same ordered enemy
// list within a frame, so the list is shared: copying a view copies a pointer, and nobody can
// change a list that others are looking at. Authored and printed like any list of objects.
#pragma once

#include <memory>
#include <vector>

#include "engine/field_traits.h"

namespace kale {

class SoldierList {
 public:
  using Items = std::vector<ObjectRef>;

  SoldierList() = default;
  explicit SoldierList(Items items)
      : items_(items.empty() ? nullptr : std::make_shared<const Items>(std::move(items))) {}
  explicit SoldierList(std::shared_ptr<const Items> items) : items_(std::move(items)) {}

  size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const ObjectRef& operator[](size_t i) const { return (*items_)[i]; }
  const ObjectRef* begin() const { return items_ ? items_->data() : nullptr; }
  const ObjectRef* end() const { return items_ ? items_->data() + items_->size() : nullptr; }
  // Makes this view share `other`'s list (a view that already does is left alone).
  void Share(const SoldierList& other) {
    if (items_ != other.items_) items_ = other.items_;
  }
  // Two views that share one list, for tests of the sharing itself.
  bool SharesWith(const SoldierList& other) const { return items_ && items_ == other.items_; }

 private:
  std::shared_ptr<const Items> items_;
};

template <>
struct FieldTraits<SoldierList> {
  using Plain = FieldTraits<std::vector<ObjectRef>>;
  static std::string TypeName() { return Plain::TypeName(); }
  static std::string Check(nlohmann::json& v, const LoadScope& scope) {
    return Plain::Check(v, scope);
  }
  static void Read(const nlohmann::json& v, const InstanceScope& scope, SoldierList& out) {
    std::vector<ObjectRef> items;
    Plain::Read(v, scope, items);
    out = SoldierList(std::move(items));
  }
  static std::string Print(const SoldierList& v) {
    return Plain::Print(std::vector<ObjectRef>(v.begin(), v.end()));
  }
  static bool Parse(std::string_view, World&, SoldierList&) { return false; }
  static FieldTarget Follow(const SoldierList&) { return {}; }
};

// A copy of a live soldier gets its own list when some entry lies inside the copied hierarchy.
inline void RemapClone(SoldierList& v, const CloneMap& map) {
  std::vector<ObjectRef> items(v.begin(), v.end());
  bool changed = false;
  for (ObjectRef& item : items) {
    ObjectRef before = item;
    RemapClone(item, map);
    changed = changed || !(before == item);
  }
  if (changed) v = SoldierList(std::move(items));
}

}  // namespace kale
