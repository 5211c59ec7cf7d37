// The inspector's panel, drawn with Dear ImGui. Every change it makes goes through Inspector's
// edit entry points (SetField, Call, SetActive, SetPlacement), as the tests' edits do.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/kale/object_panel.h"
#include "engine/registry.h"
#include "engine/render/render_world.h"
#include "engine/render/selection_outline.h"
#include "engine/world.h"

#ifdef KALE_HAS_IMGUI
#include <imgui.h>
#endif

namespace kale {

#ifdef KALE_HAS_IMGUI

namespace {

const ImVec4 kInactive{0.55f, 0.55f, 0.55f, 1};
const ImVec4 kError{1, 0.45f, 0.4f, 1};

// Nine significant digits are enough for a float to survive the trip through text and back
// unchanged: 0.1f becomes "0.100000001", which parses to the same float.
std::string Exact(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

// Reads text of the form "(1, 2.5, -3)". With fewer than three numbers, as in "(1, 2)", it returns
// false and may already have written part of `out`, so the values count only when it returns true.
bool ParseVector(const std::string& text, float out[3]) {
  return std::sscanf(text.c_str(), " (%f , %f , %f )", &out[0], &out[1], &out[2]) == 3;
}

// A text field that shows the live value and applies what was typed on Enter.
bool TextEdit(const char* label, const std::string& live, std::string& typed) {
  // The buffer is filled from the live value every frame. While the field is being typed in, ImGui
  // shows its own copy of the text, so this refill does not wipe out the typing.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s", live.c_str());
  // With this flag InputText returns true only on Enter, so a half-typed value never reaches the
  // caller.
  if (!ImGui::InputText(label, buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue))
    return false;
  typed = buffer;
  return true;
}

// Whether `inner` is `outer` or lies below it.
bool Contains(const GameObject& outer, const GameObject& inner) {
  // The walk starts at `inner` itself, so an object contains itself; it ends at a root, whose
  // parent is null.
  for (const GameObject* o = &inner; o; o = o->node().parent())
    if (o == &outer) return true;
  return false;
}

}  // namespace

// Sets the window's place and size anew each frame, so the panel follows the game's width. The
// tree is drawn before the selection, so an object clicked in the list has its details shown in
// the same frame, while its outline, drawn first, appears one frame later.
void Inspector::DrawPanel(float gameWidth, float panelWidth, float height, float pixelScale) {
  DrawOutline(gameWidth, height, pixelScale);
  ImGui::SetNextWindowPos(ImVec2(gameWidth, 0));
  ImGui::SetNextWindowSize(ImVec2(panelWidth, height));
  ImGui::Begin("Inspector", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
  DrawTime();
  ImGui::Separator();
  // The list takes 30% of the height; the zero size of the second child lets it fill whatever is
  // left.
  ImGui::BeginChild("objects", ImVec2(0, height * 0.3f), true);
  DrawTree();
  ImGui::EndChild();
  ImGui::BeginChild("selection", ImVec2(0, 0), true);
  DrawSelection();
  ImGui::EndChild();
  ImGui::End();
}

void Inspector::DrawTime() {
  const TimeInfo& t = world_->time();
  ImGui::Text("game %.2f s   frame %llu", t.time, static_cast<unsigned long long>(t.frameCount));
  if (ImGui::Button(paused_ ? "Play" : "Pause")) SetPaused(!paused_);
  ImGui::SameLine();
  // Read after the Pause button has acted, so the step buttons follow the new state at once. The
  // Begin and End calls must stay paired whether or not the block is disabled.
  ImGui::BeginDisabled(!paused_);
  if (ImGui::Button("Step frame")) StepFrame();
  ImGui::SameLine();
  if (ImGui::Button("Step physics")) StepPhysics();
  ImGui::EndDisabled();
  for (double s : kSpeeds) {
    char label[16];
    std::snprintf(label, sizeof label, "%gx", s);
    // The first speed starts a new row and the others join it.
    if (s != kSpeeds[0]) ImGui::SameLine();
    if (ImGui::RadioButton(label, speed_ == s)) SetSpeed(s);
  }
}

void Inspector::DrawTree() {
  // Roots in creation order, each with its children in hierarchy order. By index: an edit made
  // on the way (switching an object on runs its creation steps) may create objects.
  const auto& objects = world_->objects();
  for (size_t i = 0; i < objects.size(); ++i)
    if (!objects[i]->node().parent()) DrawTreeNode(*objects[i]);
  // Cleared only after the whole tree has been walked, so a new selection forces its branches open
  // for one frame and the user can fold them again afterwards.
  reveal_ = false;
}

void Inspector::DrawTreeNode(GameObject& object) {
  // Each row uses the same labels, "##active" and "node", so the object's address is what keeps
  // their ImGui state apart, even for objects that share a name.
  ImGui::PushID(&object);
  bool active = object.activeSelf();
  if (ImGui::Checkbox("##active", &active)) SetActive(object, active);
  ImGui::SameLine();
  // Only the arrow, or a double click by ImGui's default being replaced here, would unfold a row;
  // OpenOnArrow leaves a click on the name free to select.
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (object.node().children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected() == &object) flags |= ImGuiTreeNodeFlags_Selected;
  // An object that is switched on under an inactive parent is dimmed although its box is ticked.
  bool dim = !object.activeInHierarchy() || object.destroyRequested();
  if (dim) ImGui::PushStyleColor(ImGuiCol_Text, kInactive);
  // A new selection opens the branches down to it, and the list scrolls to it.
  if (reveal_ && selected() && selected() != &object && Contains(object, *selected()))
    ImGui::SetNextItemOpen(true);
  bool expanded = ImGui::TreeNodeEx("node", flags, "%s", object.name().c_str());
  // This and the click test below refer to the last item submitted, so no other widget may come
  // between them and the tree node.
  if (reveal_ && selected() == &object) ImGui::SetScrollHereY();
  if (dim) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) Select(&object);
  if (expanded) {
    const auto& children = object.node().children();
    for (size_t i = 0; i < children.size(); ++i)
      DrawTreeNode(*children[i]);
    // TreePop matches a node that reported itself open; calling it for a closed one would
    // unbalance ImGui's stack.
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void Inspector::DrawSelection() {
  GameObject* o = selected();
  if (!o) {
    ImGui::TextDisabled("Select an object in the list above.");
    return;
  }
  ImGui::Text("%s", o->Path().c_str());
  ImGui::TextDisabled("tag %s%s", o->tag().c_str(),
                      o->activeInHierarchy() ? "" : "   (inactive in the hierarchy)");
  if (!lastError_.empty()) ImGui::TextColored(kError, "%s", lastError_.c_str());
  Node& node = o->node();
  struct Row {
    const char* label;
    Placement part;
    Vec3 value;
  };
  // The three values are read before any row is drawn, so an edit in one row does not change what
  // the later rows show in this frame.
  const Row rows[] = {{"position", Placement::Position, node.localPosition()},
                      {"rotation", Placement::Rotation, node.localEulerAngles()},
                      {"scale", Placement::Scale, node.localScale()}};
  for (const Row& row : rows) {
    float v[3] = {row.value.x, row.value.y, row.value.z};
    // Dragging ten pixels changes a rotation by 5 and a position or scale by 0.2. An edit of one
    // axis sends all three numbers, the other two as they were read.
    if (ImGui::DragFloat3(row.label, v, row.part == Placement::Rotation ? 0.5f : 0.02f))
      SetPlacement(*o, row.part, {v[0], v[1], v[2]});
  }
  // By index: an operation may add a component.
  const auto& components = o->components();
  for (size_t i = 0; i < components.size(); ++i)
    DrawComponent(*components[i], int(i));
}

void Inspector::DrawComponent(Component& c, int index) {
  // The index keeps two components of the same type on one object from sharing widget state.
  ImGui::PushID(index);
  const char* type = c.typeInfo() ? c.typeInfo()->name().c_str() : "component";
  if (ImGui::CollapsingHeader(type, ImGuiTreeNodeFlags_DefaultOpen)) {
    if (!c.enabled()) ImGui::TextDisabled("(disabled)");
    for (const FieldInfo* field : FieldsOf(c))
      DrawField(c, *field);
    for (const OperationInfo* op : OperationsOf(c)) {
      if (ImGui::Button(op->name.c_str())) Call(c, *op);
      // Each button asks for the next one on its line, and the NewLine after both loops ends that
      // row.
      ImGui::SameLine();
    }
    for (const std::string& routine : RoutinesOf(c)) {
      if (ImGui::Button((routine + " (routine)").c_str())) StartRoutine(c, routine);
      ImGui::SameLine();
    }
    ImGui::NewLine();
  }
  ImGui::PopID();
}

void Inspector::DrawField(Component& c, const FieldInfo& field) {
  // Keeps fields of the same name apart, such as one in a type and one in its base, and also the
  // "follow" arrows, which share a label.
  ImGui::PushID(&field);
  const char* name = field.name().c_str();
  // Every widget below starts from this printed text and hands text back to SetField, so one path
  // serves all kinds of field.
  std::string live = field.Print(c);
  switch (KindOf(field)) {
    case FieldKind::Boolean: {
      bool v = live == "true";
      if (ImGui::Checkbox(name, &v)) SetField(c, field, v ? "true" : "false");
      break;
    }
    case FieldKind::Integer: {
      int v = std::atoi(live.c_str());
      if (ImGui::DragInt(name, &v, 0.1f)) SetField(c, field, std::to_string(v));
      break;
    }
    case FieldKind::Number: {
      float v = std::strtof(live.c_str(), nullptr);
      // Equal limits of 0 and 0 mean no limits to ImGui.
      if (ImGui::DragFloat(name, &v, 0.01f, 0, 0, "%.3f")) SetField(c, field, Exact(v));
      break;
    }
    case FieldKind::Enumeration: {
      if (ImGui::BeginCombo(name, live.c_str())) {
        for (const std::string& option : EnumNames(field))
          if (ImGui::Selectable(option.c_str(), option == live)) SetField(c, field, option);
        ImGui::EndCombo();
      }
      break;
    }
    case FieldKind::Vector: {
      float v[3];
      // Text that does not parse as three numbers draws no widget. An edit is sent back in the
      // same bracketed form that ParseVector reads.
      if (ParseVector(live, v) && ImGui::DragFloat3(name, v, 0.02f))
        SetField(c, field, "(" + Exact(v[0]) + ", " + Exact(v[1]) + ", " + Exact(v[2]) + ")");
      break;
    }
    case FieldKind::Reference: {
      // By the target's object name; the arrow selects the target.
      FieldTarget target = field.Follow(c);
      // A reference to a component leads to the object that owns it, since objects are what the
      // panel selects.
      GameObject* to = target.object      ? target.object
                       : target.component ? &target.component->gameObject()
                                          : nullptr;
      std::string typed;
      ImGui::BeginDisabled(!to);
      if (ImGui::ArrowButton("follow", ImGuiDir_Right)) Select(to);
      ImGui::EndDisabled();
      ImGui::SameLine();
      if (TextEdit(name, live, typed))
        SetField(c, field, typed == "none" || typed.empty() ? "none" : "#" + typed);
      break;
    }
    case FieldKind::Text: {
      std::string typed;
      if (TextEdit(name, live, typed)) SetField(c, field, typed);
      break;
    }
    case FieldKind::Other: {
      // Templates, lists and values of the game's own types: shown as probes print them, and
      // set from text as the runner's `set` takes it.
      std::string typed;
      if (TextEdit(name, live, typed)) SetField(c, field, typed);
      // The hover test is about the text field just drawn, so it must directly follow it.
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", field.typeName().c_str());
      break;
    }
  }
  ImGui::PopID();
}

void Inspector::DrawOutline(float gameWidth, float height, float pixelScale) {
  GameObject* o = selected();
  auto* render = world_->FindService<RenderWorld>();
  if (!o || !render) return;
  // The main view may leave a HUD's band above it: the outline is laid out in the view's rect.
  const CameraView& view = render->renderList().camera;
  // The viewport is given as fractions of the game's area. With a height of 960 and a view from
  // 0.1 to 1, the top is 96 and the view is 864 high.
  float left = view.viewportMin.x * gameWidth, top = view.viewportMin.y * height;
  float viewWidth = (view.viewportMax.x - view.viewportMin.x) * gameWidth;
  float viewHeight = (view.viewportMax.y - view.viewportMin.y) * height;
  // The background list is drawn behind ImGui's windows, so the outline lies over the game but
  // never over the panel.
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  draw->PushClipRect(ImVec2(left, top), ImVec2(left + viewWidth, top + viewHeight));
  for (const OutlineSegment& s :
       SelectionOutline(*o, view, viewWidth * pixelScale, viewHeight * pixelScale)) {
    // The outline was computed in pixels of the view, while ImGui draws in window units: at a
    // scale of 2, pixel 300 lands at left + 150.
    ImVec2 a(left + s.a.x / pixelScale, top + s.a.y / pixelScale),
        b(left + s.b.x / pixelScale, top + s.b.y / pixelScale);
    // The dark line is drawn first and twice as wide, leaving an edge of one unit on both sides of
    // the yellow one.
    draw->AddLine(a, b, IM_COL32(20, 20, 20, 160), 4);
    draw->AddLine(a, b, IM_COL32(255, 210, 40, 255), 2);
  }
  draw->PopClipRect();
}

#else

void Inspector::DrawPanel(float, float, float, float) {}

#endif

}  // namespace kale
