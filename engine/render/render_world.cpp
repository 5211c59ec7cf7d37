/*
 * Keeps the registered cameras, virtual cameras and renderers and turns them into one frame's draw
 * data. PresentationAdvance drives it: RunRig places the live virtual camera and the main camera,
 * then Gather builds the list from those placements. The renderer list stays sorted by object age,
 * with null slots where renderers went; `gaps_` counts the slots and each renderer's `shownAt_`
 * gives its own. Gather depends on that order and closes the gaps before it reads.
 */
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
  // Cameras are listed in the order they were enabled, not created, so the whole list is compared
  // by age.
  for (Camera* c : cameras_) {
    if (!c->isActiveAndEnabled() || c->isInset()) continue;
    if (!first || Older(c, first)) first = c;
    if (c->isMain && (!flagged || Older(c, flagged))) flagged = c;
  }
  return flagged ? flagged : first;
}

void RenderWorld::Add(VirtualCamera& v) {
  // Enabling again draws a higher number, so a re-enabled camera wins ties of priority.
  v.activation_ = ++activations_;
  virtualCameras_.push_back(&v);
}

void RenderWorld::Remove(VirtualCamera& v) {
  std::erase(virtualCameras_, &v);
  // Keeps `live_` from pointing at a camera that has left; if it comes back and is picked, it
  // cuts.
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
  // Set before the early return, so that a frame with no live camera makes the next one cut.
  live_ = live;
  if (!live) return;
  Node& node = live->node();
  if (GameObject* target = live->follow.TryGet()) {
    Vec3 goal = target->node().position() + live->followOffset;
    if (cut || live->damping <= 0) {
      node.SetPosition(goal);
    } else {
      // With a still goal the result does not depend on the frame rate: when dt equals damping, k
      // is 1 - 1/e, about 0.63, and two half steps leave the same remainder.
      float k = 1.0f - std::exp(-dt / live->damping);
      node.SetPosition(node.position() + (goal - node.position()) * k);
    }
  }
  // Turns after the move, so the aim is taken from the new position.
  if (GameObject* target = live->lookAt.TryGet()) node.LookAt(target->node().position());
  Camera* camera = mainCamera();
  // On a shared object the main camera already has this placement.
  if (!camera || &camera->gameObject() == &live->gameObject()) return;
  camera->node().SetPosition(node.position());
  camera->node().SetRotation(node.rotation());
}

CameraView RenderWorld::ViewOf(const Camera& camera) const {
  CameraView view;
  const Input& input = world_.input();
  view.present = true;
  view.order = camera.gameObject().creationIndex();
  view.position = camera.node().position();
  view.rotation = camera.node().rotation();
  view.fieldOfView = camera.fieldOfView;
  view.nearClip = camera.nearClip;
  view.farClip = camera.farClip;
  view.viewportMin = camera.viewportMin;
  view.viewportMax = camera.viewportMax;
  // The aspect is that of the viewport's rect: the left half of a 1920 x 1080 screen gives 960 /
  // 1080, about 0.89. An empty or reversed rect counts as zero size and falls back to 1.
  float w =
      float(input.screenWidth()) * std::max(0.0f, camera.viewportMax.x - camera.viewportMin.x);
  float h =
      float(input.screenHeight()) * std::max(0.0f, camera.viewportMax.y - camera.viewportMin.y);
  view.aspect = h > 0 && w > 0 ? w / h : 1.0f;
  view.background = camera.background;
  view.view = Matrix4::View(view.position, view.rotation);
  view.projection =
      camera.orthographicSize > 0
          ? Matrix4::Orthographic(camera.orthographicSize, view.aspect, view.nearClip, view.farClip)
          : Matrix4::Perspective(view.fieldOfView, view.aspect, view.nearClip, view.farClip);
  return view;
}

void RenderWorld::Gather() {
  list_.frame = world_.time().frameCount;

  list_.camera = CameraView{};
  if (Camera* camera = mainCamera()) list_.camera = ViewOf(*camera);
  list_.insets.clear();
  for (Camera* c : cameras_)
    if (c->isActiveAndEnabled() && c->isInset()) list_.insets.push_back(ViewOf(*c));
  std::sort(list_.insets.begin(), list_.insets.end(),
            [](const CameraView& a, const CameraView& b) { return a.order < b.order; });

  // Batches stay from frame to frame with their buffers; one that draws nothing goes. Each
  // batch is ordered as if made afresh: by mesh, then material name, then by its first renderer.
  CloseGaps();
  auto& batches = list_.batches;
  for (MeshBatch& b : batches)
    b.transforms.clear();
  // The list's size stands for no renderer yet, as it is past every valid index.
  firstRenderer_.assign(batches.size(), renderers_.size());
  for (size_t i = 0; i < renderers_.size(); ++i) {  // registered only while shown
    MeshRenderer* r = renderers_[i];
    auto holds = [&](const MeshBatch& b) { return b.mesh == r->mesh && b.material == r->material; };
    // A crowd's renderers mostly go where they went last frame: that batch is tried first.
    auto batch = r->batchHint < batches.size() && holds(batches[r->batchHint])
                     ? batches.begin() + std::ptrdiff_t(r->batchHint)
                     : std::find_if(batches.begin(), batches.end(), holds);
    if (batch == batches.end()) {
      batches.push_back({r->mesh, r->material, {}});
      firstRenderer_.push_back(i);
      batch = batches.end() - 1;
    }
    size_t index = size_t(batch - batches.begin());
    // This index is from before the sort below, so it may name another batch next frame; `holds`
    // catches that.
    r->batchHint = index;
    // Renderers are visited in ascending order, so the first to join has the batch's lowest index.
    if (batch->transforms.empty()) firstRenderer_[index] = i;
    batch->transforms.push_back(WorldMatrix(r->node()));
  }
  size_t kept = 0;
  for (size_t i = 0; i < batches.size(); ++i) {
    if (batches[i].transforms.empty()) continue;
    if (kept != i) {
      // Swapping moves empty batches to the tail, where the resize drops them, while the kept ones
      // hold on to their buffers.
      std::swap(batches[kept], batches[i]);
      firstRenderer_[kept] = firstRenderer_[i];
    }
    ++kept;
  }
  batches.resize(kept);
  // Insertion sort: no buffer, and few batches.
  auto before = [&](size_t a, size_t b) {
    if (batches[a].mesh != batches[b].mesh) return batches[a].mesh < batches[b].mesh;
    if (batches[a].material.name != batches[b].material.name)
      return batches[a].material.name < batches[b].material.name;
    // Two materials can share a name yet differ in colour; they are separate batches, ordered
    // here.
    return firstRenderer_[a] < firstRenderer_[b];
  };
  for (size_t i = 1; i < batches.size(); ++i)
    for (size_t k = i; k > 0 && before(k, k - 1); --k) {
      std::swap(batches[k], batches[k - 1]);
      std::swap(firstRenderer_[k], firstRenderer_[k - 1]);
    }
}

void RenderWorld::Add(MeshRenderer& r) {
  // The usual newcomer is the newest: it goes at the end, gaps or not.
  size_t last = renderers_.size();
  while (last > 0 && !renderers_[last - 1])
    --last;
  if (last == 0 || !Older(&r, renderers_[last - 1])) {
    // Closing gaps changes the size, so the slot is read only afterwards.
    if (renderers_.size() == renderers_.capacity()) CloseGaps();  // room before growth
    r.shownAt_ = renderers_.size();
    renderers_.push_back(&r);
    return;
  }
  // Older dereferences its arguments, so the search needs a list without nulls. The upper bound
  // puts a newcomer after renderers of the same object.
  CloseGaps();
  auto at = std::upper_bound(renderers_.begin(), renderers_.end(), &r, Older);
  at = renderers_.insert(at, &r);
  for (size_t i = size_t(at - renderers_.begin()); i < renderers_.size(); ++i)
    renderers_[i]->shownAt_ = i;
}

void RenderWorld::Remove(MeshRenderer& r) {
  size_t at = r.shownAt_;
  // The stored slot is only trusted if it holds this renderer; one that is not listed, as after a
  // scene clear, leaves `gaps_` untouched.
  if (at >= renderers_.size() || renderers_[at] != &r) {
    auto it = std::find(renderers_.begin(), renderers_.end(), &r);
    if (it == renderers_.end()) return;
    at = size_t(it - renderers_.begin());
  }
  renderers_[at] = nullptr;
  ++gaps_;
  // In a list of 100 slots, 25 gaps stay and the 26th closes them all.
  if (gaps_ * 4 > renderers_.size()) CloseGaps();
}

void RenderWorld::CloseGaps() {
  if (gaps_ == 0) return;
  size_t kept = 0;
  for (size_t i = 0; i < renderers_.size(); ++i) {
    MeshRenderer* r = renderers_[i];
    if (!r) continue;
    r->shownAt_ = kept;
    // `kept` never passes `i`, so no unread slot is overwritten.
    renderers_[kept++] = r;
  }
  renderers_.resize(kept);
  gaps_ = 0;
}

void RenderWorld::PresentationAdvance(float dt) {
  RunRig(dt);
  if (world_.draws()) Gather();
}

void RenderWorld::OnSceneCleared() {
  renderers_.clear();
  gaps_ = 0;
  cameras_.clear();
  virtualCameras_.clear();
  live_ = nullptr;
  list_ = RenderList{};
}

}  // namespace kale
