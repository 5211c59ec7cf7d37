// How the window paints UI: the draw list's images, texts and input fields, the immediate
// labels, and its own overlay, as shapes and glyphs in a UIBatch. The look is the game's:
// rounded corners on everything that is not a full-screen wash, a soft drop shadow under light
// text so it reads over the scene.
#pragma once

#include <vector>

#include "engine/ui/screen_ui.h"
#include "engine/ui/ui_world.h"
#include "engine/window/font_atlas.h"
#include "engine/window/renderer.h"
#include "engine/window/ui_batch.h"

namespace kale {

// A base-hit flash playing on an image: its animator is in the "flash" state, and the image shows
// white fading out over the state's normalised time.
struct ImageFlash {
  ScreenRect rect;     // where the image lies on its screen canvas
  float strength = 0;  // 1 at the hit, 0 at the end
};

std::vector<ImageFlash> FindFlashes(World& world);

class UIPainter {
 public:
  explicit UIPainter(FontAtlas& font) : font_(font) {}

  // One element of the draw list. `screen` is the whole screen for an element of a screen
  // canvas (an image that covers it keeps square corners, and flashes apply), null on a world
  // canvas.
  void Element(UIBatch& batch, const UIElement& e, const ScreenRect* screen,
               const std::vector<ImageFlash>& flashes);
  void Label(UIBatch& batch, const ScreenLabel& label);
  void Overlay(UIBatch& batch, const FrameOverlay& overlay, int width, int height);

 private:
  // `outline` is the width of the ring round each glyph, in the rect's units (0 for none).
  void Text(UIBatch& batch, FontFace face, std::string_view text, const ScreenRect& rect,
            float size, Color color, TextAlignment alignment, float outline = 0,
            Color outlineColor = {});

  FontAtlas& font_;
};

}  // namespace kale
