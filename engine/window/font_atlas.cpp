/*
 * Turns UTF-8 text into textured quads for drawing. Find renders a glyph on first use as a signed
 * distance field into one square texture shared by both faces, and caches its metrics at the base
 * size. LineWidth and WrapLines measure with those metrics scaled to the font size, and Layout
 * places the wrapped lines in a rect. Measuring goes through Find as well, so it too can add
 * glyphs and mark the pixels as changed; TakeDirty reports that to whoever uses them.
 */
#include "engine/window/font_atlas.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "engine/log.h"

namespace kale {

namespace {

// The order must follow FontFace's values: Load fills faces_ by this index and Find reads it by
// int(which).
constexpr const char* kFontFiles[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

// The next code point of UTF-8 text; a broken sequence reads as U+FFFD, one byte at a time.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return uint8_t(text[k]); };
  uint8_t b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The leading bits give the number of continuation bytes: 110 one, 1110 two, 11110 three.
  // Anything else, such as a stray continuation byte, gives 0 and reads as broken.
  size_t extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return 0xfffd;
  }
  // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three extra bytes.
  // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
  uint32_t cp = uint32_t(b & (0x3f >> extra));
  for (size_t k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) {
      // Steps over the lead byte only, so a valid character right after it is still read.
      ++i;
      return 0xfffd;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  i += extra + 1;
  return cp;
}

}  // namespace

// Each face has a FreeType library of its own. The face must be released before its library, and
// the null checks let a half-loaded one be destroyed when Load fails.
struct FontAtlas::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  float ascender = 0, descender = 0, lineHeight = 0;  // base-size pixels; descender below 0
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::unique_ptr<FontAtlas> FontAtlas::Load(std::string& error) {
  std::unique_ptr<FontAtlas> atlas(new FontAtlas);
  for (int i = 0; i < 2; ++i) {
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0) {
      error = "FreeType cannot start";
      return nullptr;
    }
    if (FT_New_Face(face->library, kFontFiles[i], 0, &face->face) != 0) {
      error = std::string("cannot open the font ") + kFontFiles[i] +
              " (Debian package fonts-dejavu-core)";
      return nullptr;
    }
    // Fields reach kSpread texels either side of the outline (FreeType's default is 2), so
    // outlines and shadows can be drawn from the same glyph image.
    FT_Int spread = kSpread;
    FT_Property_Set(face->library, "sdf", "spread", &spread);
    FT_Set_Pixel_Sizes(face->face, 0, kBaseSize);
    const FT_Size_Metrics& m = face->face->size->metrics;
    // FreeType gives these metrics in 26.6 fixed point, 64 units to the pixel.
    face->ascender = float(m.ascender) / 64.0f;
    face->descender = float(m.descender) / 64.0f;
    face->lineHeight = float(m.height) / 64.0f;
    atlas->faces_[i] = std::move(face);
  }
  atlas->pixels_.assign(size_t(kSize) * kSize, 0);
  // Printable ASCII is rendered up front, so common text adds nothing to the atlas later.
  for (FontFace f : {FontFace::Bold, FontFace::Regular})
    for (uint32_t cp = 32; cp < 127; ++cp)
      atlas->Find(f, cp);
  return atlas;
}

FontAtlas::~FontAtlas() = default;

// Answers true once after a change and clears the flag, so the caller must act on it then.
bool FontAtlas::TakeDirty() {
  bool was = dirty_;
  dirty_ = false;
  return was;
}

const FontAtlas::Glyph& FontAtlas::Find(FontFace which, uint32_t codepoint) {
  auto key = std::make_pair(int(which), codepoint);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  // Entered before rendering, so a glyph that fails or finds no room is cached as not present and
  // is not tried again.
  Glyph& g = glyphs_[key];
  FT_Face face = faces_[int(which)]->face;
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  // Index 0 means the font lacks the character. The question mark is stored under the requested
  // code point.
  if (index == 0) index = FT_Get_Char_Index(face, '?');
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) return g;
  g.advance = float(face->glyph->advance.x) / 64.0f;
  if (face->glyph->outline.n_points == 0) return g;  // a space
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) != 0) return g;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  int w = int(bitmap.width), h = int(bitmap.rows);
  // Glyphs are packed left to right on shelves as high as their tallest glyph, with one texel
  // between neighbours so that filtered sampling does not pick up the next glyph.
  if (shelfX_ + w + 1 > kSize) {
    shelfX_ = 1;
    shelfY_ += shelfHeight_ + 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 1 > kSize) {
    if (!reportedFull_) LogWarning("window: the glyph atlas is full; some text is not drawn");
    reportedFull_ = true;
    // The advance is already set, so an undrawn glyph still leaves its space in the line.
    return g;
  }
  // Copied row by row, since the bitmap's pitch may differ from its width.
  for (int row = 0; row < h; ++row)
    std::memcpy(&pixels_[size_t(shelfY_ + row) * kSize + size_t(shelfX_)],
                bitmap.buffer + row * bitmap.pitch, size_t(w));
  g.present = true;
  g.x = shelfX_;
  g.y = shelfY_;
  g.width = w;
  g.height = h;
  g.left = float(face->glyph->bitmap_left);
  g.top = float(face->glyph->bitmap_top);
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  dirty_ = true;
  return g;
}

// In base-size pixels, like a glyph's advance; callers scale it.
float FontAtlas::Kerning(FontFace which, uint32_t left, uint32_t right) {
  FT_Face face = faces_[int(which)]->face;
  if (!FT_HAS_KERNING(face)) return 0;
  FT_Vector k{};
  FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                 FT_KERNING_UNFITTED, &k);
  return float(k.x) / 64.0f;
}

// Must add up advances and kerning just as Layout does, or centred and right-aligned lines would
// be off.
float FontAtlas::LineWidth(FontFace face, std::string_view line, float fontSize) {
  float pen = 0;
  uint32_t previous = 0;
  for (size_t i = 0; i < line.size();) {
    uint32_t cp = NextCodepoint(line, i);
    if (previous) pen += Kerning(face, previous, cp);
    pen += Find(face, cp).advance;
    previous = cp;
  }
  return pen * fontSize / float(kBaseSize);
}

// The lines are views into `text`, which must outlive them. There is at least one line even for
// empty text, and a final newline adds an empty one. A width of 0 or less turns wrapping off.
std::vector<std::string_view> FontAtlas::WrapLines(FontFace face, std::string_view text,
                                                   float fontSize, float width) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? end : end - start);
    // Greedy: as many words as fit; a word wider than the rect stands on its own line.
    while (width > 0 && LineWidth(face, paragraph, fontSize) > width) {
      size_t cut = std::string_view::npos;
      for (size_t space = paragraph.find(' '); space != std::string_view::npos;
           space = paragraph.find(' ', space + 1)) {
        // The first space is accepted even when the word before it is too wide; later ones only
        // while the line fits. If "aa bb" fits but "aa bb cc" does not, cut moves from 2 to 5,
        // leaving "cc" for the next round.
        if (cut != std::string_view::npos &&
            LineWidth(face, paragraph.substr(0, space), fontSize) > width)
          break;
        cut = space;
      }
      // With no space left the overlong word stays whole and sticks out of the rect.
      if (cut == std::string_view::npos) break;
      lines.push_back(paragraph.substr(0, cut));
      paragraph.remove_prefix(cut + 1);
    }
    lines.push_back(paragraph);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<GlyphQuad> FontAtlas::Layout(FontFace which, std::string_view text,
                                         const ScreenRect& rect, float fontSize,
                                         TextAlignment alignment) {
  std::vector<GlyphQuad> quads;
  if (text.empty() || fontSize <= 0) return quads;
  const Face& face = *faces_[int(which)];
  float scale = fontSize / float(kBaseSize);
  std::vector<std::string_view> lines = WrapLines(which, text, fontSize, rect.width);
  float ascender = face.ascender * scale, descender = -face.descender * scale;
  float lineHeight = face.lineHeight * scale;
  // Line height counts only between baselines: three lines take ascender, descender and two line
  // heights.
  float block = ascender + descender + lineHeight * float(lines.size() - 1);
  // Relies on the enum's order of three rows of three: MiddleRight is 5, so row 1 and column 2.
  int row = int(alignment) / 3, column = int(alignment) % 3;
  // A block taller than the rect is not clipped: 60 high in a rect of 40, a middle one starts 10
  // above it.
  float top = row == 0   ? rect.y
              : row == 1 ? rect.y + (rect.height - block) / 2
                         : rect.y + rect.height - block;
  float inv = 1.0f / float(kSize);
  for (size_t l = 0; l < lines.size(); ++l) {
    float baseline = top + ascender + lineHeight * float(l);
    float width = LineWidth(which, lines[l], fontSize);
    float pen = column == 0   ? rect.x
                : column == 1 ? rect.x + (rect.width - width) / 2
                              : rect.x + rect.width - width;
    uint32_t previous = 0;
    for (size_t i = 0; i < lines[l].size();) {
      uint32_t cp = NextCodepoint(lines[l], i);
      if (previous) pen += Kerning(which, previous, cp) * scale;
      previous = cp;
      const Glyph& g = Find(which, cp);
      if (g.present) {
        // `top` is measured upwards from the baseline while y grows downwards, hence the minus.
        float x0 = pen + g.left * scale, y0 = baseline - g.top * scale;
        quads.push_back({x0, y0, x0 + float(g.width) * scale, y0 + float(g.height) * scale,
                         float(g.x) * inv, float(g.y) * inv, float(g.x + g.width) * inv,
                         float(g.y + g.height) * inv});
      }
      pen += g.advance * scale;
    }
  }
  return quads;
}

}  // namespace kale
