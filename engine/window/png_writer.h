// PNG files of the window's frames (screenshots), written without a compression library: the
// image data goes into stored (uncompressed) deflate blocks, which every PNG reader accepts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kale {

// `rgb` holds width * height pixels of three bytes, top row first. False when the file cannot be
// written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgb);

}  // namespace kale
