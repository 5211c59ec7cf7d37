// The content loader on one scene or template file. Prefabs it names come from the shipped
// content folder, so a mutated scene still reaches deep into real templates.
#include <string>

#include "engine/content.h"
#include "engine/log.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  static ContentLibrary library(KALE_SHIPPED_CONTENT);
  LogCapture quiet;
  ContentLibrary::Result r = library.LoadText(fuzz::Text(data, size), "fuzz.json");
  // Either a template, or the reason it is refused; never both, never neither.
  fuzz::Expect(bool(r.value) == r.error.empty(), "a load ends in a template or in an error",
               r.error);
  return 0;
}
