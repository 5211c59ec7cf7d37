/*
 * Copies the main camera's rotation each frame; without a main camera the object keeps its own.
 */
#include "scenery/face_camera.h"

#include "engine/registry.h"
#include "engine/render/camera.h"
#include "engine/world.h"

namespace kale {

void FaceCamera::OnFrame() {
  if (Camera* camera = Camera::Main(world())) node().SetRotation(camera->node().rotation());
}

KALE_COMPONENT(FaceCamera);

}  // namespace kale
