// Rendering data and the camera rig. Every frame's presentation pass first runs the rig (the
// live virtual camera places itself and the main camera copies it), then, when the world draws
// (not in the headless runner), gathers the renderers of active objects into the frame's
// RenderList for the window. The list keeps its buffers from frame to frame.
//
// Cameras, virtual cameras and renderers register here while they are enabled on active
// objects (OnEnable to OnDisable).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_list.h"
#include "engine/world.h"

namespace kale {

class Camera;
class MeshRenderer;
class VirtualCamera;

class RenderWorld : public Service {
 public:
  explicit RenderWorld(World& world) : world_(world) {
    // Room for a busy scene, so that a renderer switched on in a frame grows no list.
    renderers_.reserve(4096);
  }

  // The draw list gathered in the last presentation pass.
  const RenderList& renderList() const { return list_; }
  // The main camera now (see camera.h), or nullptr.
  Camera* mainCamera() const;
  // The virtual camera that drove the main camera in the last pass, or nullptr.
  VirtualCamera* liveVirtualCamera() const { return live_; }

  void PresentationAdvance(float dt) override;
  void OnSceneCleared() override;

  // Renderers are kept in creation order of their objects (then in the order they came). One
  // that goes leaves a gap, closed up when the list is next read or a renderer comes in before
  // the last, or when gaps are a quarter of the list: a death costs no walk of the crowd's.
  void Add(MeshRenderer& r);
  void Remove(MeshRenderer& r);
  void Add(Camera& c) { cameras_.push_back(&c); }
  void Remove(Camera& c) { std::erase(cameras_, &c); }
  void Add(VirtualCamera& v);
  void Remove(VirtualCamera& v);

 private:
  VirtualCamera* PickLive() const;
  void RunRig(float dt);
  void Gather();
  CameraView ViewOf(const Camera& camera) const;
  // Closes the gaps left by renderers that went, keeping the order.
  void CloseGaps();

  World& world_;
  std::vector<MeshRenderer*> renderers_;  // null where one went
  size_t gaps_ = 0;
  std::vector<Camera*> cameras_;
  std::vector<VirtualCamera*> virtualCameras_;
  VirtualCamera* live_ = nullptr;
  uint64_t activations_ = 0;
  RenderList list_;
  std::vector<size_t> firstRenderer_;  // per batch of list_, while gathering
};

}  // namespace kale
