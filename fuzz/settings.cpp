// The stored settings file: whatever a damaged or edited file holds, reading it gives values
// that a save writes back and a second read gives again.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kale;
  std::filesystem::path file = fuzz::ScratchDir() / "settings.json";
  fuzz::WriteFile(file, fuzz::Text(data, size));
  LogCapture quiet;
  Settings first(file);
  // The keys the file may hold, read here on our own.
  std::vector<std::string> keys{"level", "sound"};
  auto doc = nlohmann::json::parse(fuzz::Text(data, size), nullptr, /*allow_exceptions=*/false);
  if (doc.is_object())
    for (auto it = doc.begin(); it != doc.end(); ++it)
      keys.push_back(it.key());
  // A value is read only as the integer the file holds, never wrapped into another.
  if (doc.is_object())
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (!first.HasKey(it.key())) continue;
      const auto& v = it.value();
      int read = first.GetInt(it.key());
      bool same = v.is_number_unsigned()  ? read >= 0 && v.get<uint64_t>() == uint64_t(read)
                  : v.is_number_integer() ? v.get<int64_t>() == read
                                          : false;
      fuzz::Expect(same, "a stored integer reads as itself", it.key() + ": " + v.dump());
    }
  fuzz::Expect(first.Save(), "settings that were read can be saved");
  Settings second(file);
  for (const std::string& key : keys) {
    fuzz::Expect(first.HasKey(key) == second.HasKey(key), "a saved key reads back", key);
    fuzz::Expect(first.GetInt(key) == second.GetInt(key), "a saved value reads back", key);
  }
  return 0;
}
