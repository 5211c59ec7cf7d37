#include "engine/render/render_world.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/virtual_camera.h"

namespace kale {

namespace {
bool Older(const Component* a, const Component* b) {
  return a->gameObject().creationIndex() < b->gameObject().creationIndex();
}
}  // namespace

Camera* RenderWorld::mainCamera() const {
  Camera* flagged = nullptr;
  Camera* first = nullptr;
  for (Camera* c : cameras_) {
    if (!c->isActiveAndEnabled()) continue;
    if (!first || Older(c, first)) first = c;
    if (c->isMain && (!flagged || Older(c, flagged))) flagged = c;
  }
  return flagged ? flagged : first;
}

void RenderWorld::Add(VirtualCamera& v) {
  v.activation_ = ++activations_;
  virtualCameras_.push_back(&v);
}

void RenderWorld::Remove(VirtualCamera& v) {
  std::erase(virtualCameras_, &v);
  if (live_ == &v) live_ = nullptr;
}

VirtualCamera* RenderWorld::PickLive() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : virtualCameras_) {
    if (!v->isActiveAndEnabled()) continue;
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->activation_ > best->activation_))
      best = v;
  }
  return best;
}

void RenderWorld::RunRig(float dt) {
  VirtualCamera* live = PickLive();
  // A camera that has just gone live cuts to its place; damping smooths only a running shot.
  bool cut = live != live_;
  live_ = live;
  if (!live) return;
  Node& node = live->node();
  if (GameObject* target = live->follow.TryGet()) {
    Vec3 goal = target->node().position() + live->followOffset;
    if (cut || live->damping <= 0) {
      node.SetPosition(goal);
    } else {
      float k = 1.0f - std::exp(-dt / live->damping);
      node.SetPosition(node.position() + (goal - node.position()) * k);
    }
  }
  if (GameObject* target = live->lookAt.TryGet()) node.LookAt(target->node().position());
  Camera* camera = mainCamera();
  if (!camera || &camera->gameObject() == &live->gameObject()) return;
  camera->node().SetPosition(node.position());
  camera->node().SetRotation(node.rotation());
}

void RenderWorld::Gather() {
  list_.frame = world_.time().frameCount;
  list_.batches.clear();

  list_.camera = CameraView{};
  if (Camera* camera = mainCamera()) {
    CameraView& view = list_.camera;
    const Input& input = world_.input();
    view.present = true;
    view.position = camera->node().position();
    view.rotation = camera->node().rotation();
    view.fieldOfView = camera->fieldOfView;
    view.nearClip = camera->nearClip;
    view.farClip = camera->farClip;
    view.aspect =
        input.screenHeight() > 0 ? float(input.screenWidth()) / float(input.screenHeight()) : 1.0f;
    view.background = camera->background;
    view.view = Matrix4::View(view.position, view.rotation);
    view.projection =
        Matrix4::Perspective(view.fieldOfView, view.aspect, view.nearClip, view.farClip);
  }

  std::vector<MeshRenderer*> drawn = renderers_;  // registered only while shown
  std::stable_sort(drawn.begin(), drawn.end(), Older);
  for (MeshRenderer* r : drawn) {
    auto batch = std::find_if(list_.batches.begin(), list_.batches.end(), [&](const MeshBatch& b) {
      return b.mesh == r->mesh && b.material == r->material;
    });
    if (batch == list_.batches.end()) {
      list_.batches.push_back({r->mesh, r->material, {}});
      batch = list_.batches.end() - 1;
    }
    batch->transforms.push_back(WorldMatrix(r->node()));
  }
  std::stable_sort(list_.batches.begin(), list_.batches.end(),
                   [](const MeshBatch& a, const MeshBatch& b) {
                     if (a.mesh != b.mesh) return a.mesh < b.mesh;
                     return a.material.name < b.material.name;
                   });
}

void RenderWorld::PresentationAdvance(float dt) {
  RunRig(dt);
  Gather();
}

void RenderWorld::OnSceneCleared() {
  renderers_.clear();
  cameras_.clear();
  virtualCameras_.clear();
  live_ = nullptr;
  list_ = RenderList{};
}

}  // namespace kale
