// Animation controller files, read as the game reads them: from a content folder, by name.
#include <string>

#include "engine/animation/animator_controller.h"
#include "engine/content.h"
#include "engine/log.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  fuzz::WriteFile(fuzz::ScratchDir() / "animators" / "fuzz.json", fuzz::Text(data, size));
  ContentLibrary library(fuzz::ScratchDir());  // fresh: assets are cached per library
  LogCapture quiet;
  std::string error;
  auto controller = AnimatorController::Load(library, "animators/fuzz", error);
  fuzz::Expect(bool(controller) == error.empty(), "a controller or an error", error);
  return 0;
}
