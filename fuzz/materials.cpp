// The materials file, read as the game reads it when a component names a material.
#include <string>

#include "engine/content.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  fuzz::WriteFile(fuzz::ScratchDir() / "materials.json", fuzz::Text(data, size));
  ContentLibrary library(fuzz::ScratchDir());  // fresh: assets are cached per library
  LogCapture quiet;
  for (const char* name : {"blueTeam", "greenTeam", "ground"}) {
    std::string error;
    FindMaterial(library, name, error);
  }
  return 0;
}
