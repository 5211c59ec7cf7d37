// Text for the window: glyphs of the machine's DejaVu fonts, rasterised by FreeType as signed
// distance fields into one atlas, so that one glyph image serves every size (a label's pop
// changes its size every frame) and edges stay sharp from 12 to 300 pixels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace kale {

enum class FontFace { Bold, Regular };

// One glyph placed by a layout: its rect in the layout's units and its part of the atlas.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class FontAtlas {
 public:
  // Opens DejaVuSans-Bold.ttf and DejaVuSans.ttf; null (and `error`) when they are missing.
  static std::unique_ptr<FontAtlas> Load(std::string& error);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The atlas image: one byte per texel, 0.5 (128) on a glyph's outline, more inside.
  int size() const { return kSize; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // True once after glyphs were added since the last call (the texture needs an upload).
  bool TakeDirty();

  // Lays out `text` (UTF-8; "\n" breaks lines, and lines wider than the rect wrap at spaces) at
  // `fontSize` units in `rect` with the alignment; quads are in the rect's units.
  std::vector<GlyphQuad> Layout(FontFace face, std::string_view text, const ScreenRect& rect,
                                float fontSize, TextAlignment alignment);
  // Width of one line of text at `fontSize`.
  float LineWidth(FontFace face, std::string_view line, float fontSize);

  // The atlas edge in texels, and the size glyphs are rasterised at.
  static constexpr int kSize = 2048;
  static constexpr int kBaseSize = 64;
  // Texels from a glyph's outline to where its distance field ends (0 or 255).
  static constexpr int kSpread = 8;

 private:
  struct Glyph {
    bool present = false;  // false: nothing to draw (a space, or a glyph the atlas has no room for)
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas
    float left = 0, top = 0;                  // bitmap placement from the pen, base-size pixels
    float advance = 0;
  };
  struct Face;
  FontAtlas() = default;
  const Glyph& Find(FontFace face, uint32_t codepoint);
  float Kerning(FontFace face, uint32_t left, uint32_t right);
  std::vector<std::string_view> WrapLines(FontFace face, std::string_view text, float fontSize,
                                          float width);

  std::unique_ptr<Face> faces_[2];
  std::vector<uint8_t> pixels_;
  std::map<std::pair<int, uint32_t>, Glyph> glyphs_;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
  bool dirty_ = true;
  bool reportedFull_ = false;
};

}  // namespace kale
