// Draws a world's frame with OpenGL (3.3 core, or ES 3.0 on phones): the RenderList's mesh
// batches, one instanced draw call each, lit by the scene's sun with soft blob shadows; the
// weapon trails; world canvases (the brick icons over the builders); then the screen UI, the
// immediate labels and the window's own overlay (the joystick ring, the debug readout).
//
// The frame is drawn off-screen (multisampled, then resolved), so the same frame can be shown in
// the window or read back for a screenshot. Needs the window's GL context to be current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render/matrix.h"

namespace kale {

class World;

// What the window draws over the game.
struct FrameOverlay {
  bool joystickHeld = false;
  Vec2 joystickOrigin, joystickKnob;    // screen pixels
  float joystickRadius = 0;             // full deflection, pixels
  std::vector<std::string> debugLines;  // empty: no debug readout
  // A problem the player (or the level designer) should see, across the foot of the screen in
  // red, wrapped at spaces; empty: none.
  std::string notice;
};

struct DrawStats {
  int drawCalls = 0;      // every draw call of the frame, shadows and UI included
  int meshBatches = 0;    // of the scene, in view or not
  int meshInstances = 0;  // of the scene, in view or not
  int blobs = 0;
  int trailSamples = 0;
};

// Whether a primitive mesh (it fills the unit cube about its origin) placed by `model` may show
// through the camera of `viewProjection`: false only when its bounding sphere lies wholly
// outside one of the view's six planes. A batch with no mesh in view costs no draw call.
bool MeshInView(const Matrix4& viewProjection, const Matrix4& model);

class Renderer {
 public:
  // Null, with `error` saying why, when the context lacks what the renderer needs, a shader does
  // not build, or the fonts are missing.
  static std::unique_ptr<Renderer> Create(std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the lists the world gathered in its last presentation pass, at width x height pixels.
  void Draw(World& world, int width, int height, const FrameOverlay& overlay);
  // Waits until the GPU has finished the frame (for timing it).
  void Finish() const;
  // Copies the last frame into the window's back buffer (of that size).
  void Present(int windowWidth, int windowHeight) const;
  // The last frame, RGB, top row first (width() * height() pixels).
  std::vector<uint8_t> ReadPixels() const;
  int width() const;
  int height() const;
  const DrawStats& stats() const;
  // "OpenGL ES 3.2 Mesa ..." as the driver names itself.
  std::string description() const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kale
