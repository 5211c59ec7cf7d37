// The inspector: a panel beside the game (F1, or kale --inspector) for looking into a running
// match and nudging it. It lists the scene's objects in creation order with their active flags;
// shows the selected object's placement and every registered field of its components, read
// afresh each frame and editable (numbers, booleans, enumerations by name; references by object
// name); calls their operations by button; and runs the game paused, a frame or one physics step
// at a time, or at 0.25x to 4x. The selected object is outlined in the 3D view.
//
// It knows components only through the registry, so a newly registered component shows up in it
// without a line of inspector code. Every change the panel makes goes through the edit entry
// points below, which are also what the tests drive.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace kale {

class Component;
class DebugUI;
class FieldInfo;
class GameObject;
class Renderer;
class TypeInfo;
class Window;
class World;
struct OperationInfo;

// What the inspector makes of a registered field: how the panel shows and edits it.
enum class FieldKind { Boolean, Integer, Number, Enumeration, Vector, Text, Reference, Other };

// The registry as the inspector reads it. These few adapters are the only places that know how
// the registry describes a field; everything else goes through them.
FieldKind KindOf(const FieldInfo& field);
// The names of an enumeration field's values, in their declared order (empty for other kinds).
std::vector<std::string> EnumNames(const FieldInfo& field);
// Every field, operation and routine of a component: its own type's first, then its bases'.
std::vector<const FieldInfo*> FieldsOf(const Component& c);
std::vector<const OperationInfo*> OperationsOf(const Component& c);
std::vector<std::string> RoutinesOf(const Component& c);

// The parts of an object's placement the panel edits, all local (relative to the parent).
enum class Placement { Position, Rotation, Scale };

class Inspector {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;
  static constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4};

  explicit Inspector(World& world) : world_(&world) {}

  // --- time ---
  bool paused() const { return paused_; }
  void SetPaused(bool paused);
  double speed() const { return speed_; }
  // One of kSpeeds; "" or why not.
  std::string SetSpeed(double speed);
  // While paused: the next frame runs for one frame's time (1/60 s), or for exactly one physics
  // step (0.02 s: the frame runs one physics step, whatever the accumulator held).
  void StepFrame();
  void StepPhysics();
  // How long the world's next frame is for `wallSeconds` of the wall clock: scaled by the speed;
  // while paused nothing (no frame) unless a step was asked for.
  std::optional<double> FrameLength(double wallSeconds);
  // Back to 1x and running: what the player sees once the panel is closed.
  void ResetTime();

  // --- selection ---
  // Held weakly: a destroyed object reads as no selection.
  void Select(const GameObject* object);
  GameObject* selected() const { return selected_.TryGet(); }
  // The first object of that name; "" or why not.
  std::string SelectByName(std::string_view name);
  // After the scene was loaded anew: selects the object of the old selection's name, if any.
  void SceneReloaded();

  // --- the edits, as the panel's widgets make them ---
  // Sets a field from text as it is shown ("3", "true", "Idle", "#BlueBuilder"); "" or why not.
  std::string SetField(Component& c, const FieldInfo& field, std::string_view text);
  // Calls an operation, with the engine's missing-reference boundary around it.
  void Call(Component& c, const OperationInfo& operation);
  void StartRoutine(Component& c, std::string_view routine);
  void SetActive(GameObject& object, bool active);
  void SetPlacement(GameObject& object, Placement part, const Vec3& value);
  // The last refused edit, shown in the panel until the next edit.
  const std::string& lastError() const { return lastError_; }

  // --- the panel ---
  // Draws the panel into the current ImGui frame, at the right of the window beside a game of
  // `gameWidth` x `height` window units (the drawable area is `pixelScale` times as large), and
  // the selection's outline over the game. Does nothing in a build without Dear ImGui.
  void DrawPanel(float gameWidth, float panelWidth, float height, float pixelScale);

 private:
  void DrawTime();
  void DrawTree();
  void DrawTreeNode(GameObject& object);
  void DrawSelection();
  void DrawComponent(Component& c, int index);
  void DrawField(Component& c, const FieldInfo& field);
  void DrawOutline(float gameWidth, float height, float pixelScale);

  World* world_;
  bool paused_ = false;
  double speed_ = 1;
  std::optional<double> step_;
  ObjectRef selected_;
  std::string selectedName_;
  bool reveal_ = false;  // the tree opens down to a new selection
  std::string lastError_;
};

// The inspector in the window: the panel beside the game, opened and closed by F1, with Dear
// ImGui's frame around it. Closed, the window and the game are as they are without it.
class InspectorWindow {
 public:
  static constexpr int kPanelWidth = 460;  // window units

  InspectorWindow(World& world, Window& window);
  ~InspectorWindow();

  Inspector& inspector() { return inspector_; }
  bool open() const { return ui_ != nullptr; }
  // Opens the panel (widening the window) or closes it; "" or why it cannot open.
  std::string SetOpen(bool open);
  // Draws the frame the renderer holds into the window beside the panel, then the panel.
  void Present(const Renderer& renderer);
  // The whole window as drawn by the last Present, RGB, top row first.
  std::vector<uint8_t> ReadWindow() const;

 private:
  Inspector inspector_;
  Window* window_;
  std::unique_ptr<DebugUI> ui_;
};

}  // namespace kale
