/*
 * Reads components through the registry's type chain, keeps the inspector's clock, selection and
 * edits, and ties them to a panel beside the game. The main loop asks FrameLength how long the
 * next world frame is, and no value means the world stands still. Edits apply to the live objects
 * at once and clear the last error first, so the panel shows the newest refusal. The window half
 * owns the debug UI, whose existence is what counts as open, and closing it puts time back to
 * normal.
 */
#include "apps/kale/object_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/registry.h"
#include "engine/window/debug_ui.h"
#include "engine/window/renderer.h"
#include "engine/window/window.h"
#include "engine/world.h"

namespace kale {

// --- the registry as the inspector reads it ---

FieldKind KindOf(const FieldInfo& field) {
  const std::string& type = field.typeName();
  if (type == "bool") return FieldKind::Boolean;
  if (type == "int") return FieldKind::Integer;
  if (type == "float") return FieldKind::Number;
  if (type == "vector") return FieldKind::Vector;
  if (type == "object" || type == "component") return FieldKind::Reference;
  if (type == "string") return FieldKind::Text;
  // Names that match no built-in type are looked up as enumerations, and what is unknown there too
  // becomes Other.
  if (FindEnumInfo(type)) return FieldKind::Enumeration;
  return FieldKind::Other;
}

std::vector<std::string> EnumNames(const FieldInfo& field) {
  std::vector<std::string> names;
  if (const EnumInfo* info = FindEnumInfo(field.typeName()))
    for (const auto& [name, value] : info->values)
      names.push_back(name);
  return names;
}

std::vector<const FieldInfo*> FieldsOf(const Component& c) {
  std::vector<const FieldInfo*> fields;
  // The pointers collected here belong to the type descriptions, and a component without type info
  // gives an empty list.
  for (const TypeInfo* t = c.typeInfo(); t; t = t->base())
    for (const auto& f : t->fields())
      fields.push_back(f.get());
  return fields;
}

std::vector<const OperationInfo*> OperationsOf(const Component& c) {
  std::vector<const OperationInfo*> operations;
  for (const TypeInfo* t = c.typeInfo(); t; t = t->base())
    for (const OperationInfo& op : t->operations())
      operations.push_back(&op);
  return operations;
}

std::vector<std::string> RoutinesOf(const Component& c) {
  std::vector<std::string> routines;
  for (const TypeInfo* t = c.typeInfo(); t; t = t->base())
    for (const RoutineInfo& r : t->routines())
      routines.push_back(r.name);
  return routines;
}

// --- time ---

void Inspector::SetPaused(bool paused) {
  paused_ = paused;
  // A step still waiting is dropped, so it can't run after a later pause.
  step_.reset();
}

std::string Inspector::SetSpeed(double speed) {
  for (double s : kSpeeds)
    if (s == speed) {
      // Exact comparison works because the listed speeds are exact in binary; 0.3 is refused and
      // the old speed stays.
      speed_ = speed;
      return "";
    }
  return "the game runs at 0.25x, 0.5x, 1x, 2x or 4x";
}

void Inspector::StepFrame() {
  // A second request before the next frame replaces the first, so the two don't add up.
  if (paused_) step_ = kFrameStep;
}

void Inspector::StepPhysics() {
  if (paused_) step_ = double(kFixedStep);
}

std::optional<double> Inspector::FrameLength(double wallSeconds) {
  if (!paused_) return wallSeconds * speed_;
  std::optional<double> step = step_;
  // Taking the step clears it, so one request gives one frame and the next call returns nothing.
  step_.reset();
  return step;
}

void Inspector::ResetTime() {
  paused_ = false;
  speed_ = 1;
  step_.reset();
}

// --- selection ---

void Inspector::Select(const GameObject* object) {
  selected_ = object ? object->ref() : ObjectRef();
  // The name is kept beside the weak reference because SceneReloaded needs it once the object is
  // gone.
  selectedName_ = object ? object->name() : "";
  reveal_ = object != nullptr;
}

void Inspector::SceneReloaded() {
  // A selection that survived is left alone, and a cleared one has no name to search for.
  if (selected() || selectedName_.empty()) return;
  if (GameObject* o = world_->FindByName(selectedName_)) selected_ = o->ref();
}

std::string Inspector::SelectByName(std::string_view name) {
  GameObject* o = world_->FindByName(name);
  if (!o) return "no object named \"" + std::string(name) + "\" in the scene";
  Select(o);
  return "";
}

// --- edits ---

std::string Inspector::SetField(Component& c, const FieldInfo& field, std::string_view text) {
  lastError_.clear();
  if (!field.Parse(c, text, *world_))
    lastError_ = c.gameObject().name() + "/" + (c.typeInfo() ? c.typeInfo()->name() : "?") + "." +
                 field.name() + ": \"" + std::string(text) + "\" is no " + field.typeName();
  return lastError_;
}

void Inspector::Call(Component& c, const OperationInfo& operation) {
  lastError_.clear();
  world_->Guard(c, "inspector call", [&] { operation.call(c); });
}

void Inspector::StartRoutine(Component& c, std::string_view routine) {
  lastError_.clear();
  world_->Guard(c, "inspector routine", [&] { c.StartRoutine(routine); });
}

void Inspector::SetActive(GameObject& object, bool active) {
  lastError_.clear();
  object.SetActive(active);
}

void Inspector::SetPlacement(GameObject& object, Placement part, const Vec3& value) {
  lastError_.clear();
  Node& node = object.node();
  switch (part) {
    case Placement::Position:
      node.SetLocalPosition(value);
      break;
    case Placement::Rotation:
      node.SetLocalEulerAngles(value);
      break;
    case Placement::Scale:
      node.SetLocalScale(value);
      break;
  }
}

// --- the window ---

InspectorWindow::InspectorWindow(World& world, Window& window)
    : inspector_(world), window_(&window) {}

InspectorWindow::~InspectorWindow() {
  SetOpen(false);
}

std::string InspectorWindow::SetOpen(bool open) {
  // Closing a closed panel must not reach ResetTime.
  if (open == this->open()) return "";
  if (!open) {
    ui_.reset();
    window_->SetSidePanel(0);
    // Without this, a game paused in the panel would stay frozen after it closes.
    inspector_.ResetTime();
    return "";
  }
  std::string error;
  ui_ = DebugUI::Create(*window_, error);
  // The window widens only once the UI exists, so a failure leaves its size alone.
  if (!ui_) return "the inspector cannot open: " + error;
  window_->SetSidePanel(kPanelWidth);
  return "";
}

void InspectorWindow::Present(const Renderer& renderer) {
  int height = window_->drawableHeight();
  if (!ui_) {
    renderer.Present(window_->drawableWidth(), height);
    return;
  }
  ui_->ClearWindow();
  renderer.Present(window_->gameWidth(), height);
  ui_->BeginFrame();
  // Drawable pixels per window unit, guarded against a zero width. With 2000 pixels over 1000
  // units the scale is 2, so a game 1080 pixels wide takes 540 units and the panel 460.
  float scale = float(window_->drawableWidth()) / float(std::max(1, window_->windowWidth()));
  float game = float(window_->gameWidth()) / scale;
  inspector_.DrawPanel(game, float(window_->windowWidth()) - game, float(height) / scale, scale);
  ui_->EndFrame();
}

std::vector<uint8_t> InspectorWindow::ReadWindow() const {
  return ui_ ? ui_->ReadWindow() : std::vector<uint8_t>();
}

}  // namespace kale
