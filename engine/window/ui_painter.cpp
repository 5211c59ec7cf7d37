/*
 * Turns the window's UI into shapes and glyphs added to a UIBatch in painting order, so a shadow
 * or panel goes in before what sits on it. FindFlashes gathers where a flash is playing and how
 * strong it is; Element takes that list with an image and lays fading white over it if the
 * rectangles match. Element and Label send their words through Text, which adds the shadow, while
 * Overlay lays out its own lines because its panels are sized from them.
 */
#include "engine/window/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace kale {

namespace {

constexpr float kCornerRound = 0.28f;  // corner radius over the shorter side
constexpr Color kShadow{0.04f, 0.07f, 0.2f, 0.4f};
constexpr Color kFieldText{0.11f, 0.17f, 0.3f, 1.0f};
constexpr Color kFieldPlaceholder{0.45f, 0.5f, 0.6f, 0.85f};

// The weights sum to 1, so white gives 1. kFieldText comes to about 0.17 and kFieldPlaceholder to
// about 0.5, both under the 0.55 above which Text adds a shadow.
float Luminance(Color c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Allows a difference just under 0.01 in each value, so that rounding between two separately
// computed rectangles does not keep a flash off its image.
bool SameRect(const ScreenRect& a, const ScreenRect& b) {
  auto near = [](float x, float y) { return std::abs(x - y) < 0.01f; };
  return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}

}  // namespace

std::vector<ImageFlash> FindFlashes(World& world) {
  std::vector<ImageFlash> flashes;
  UIWorld& ui = world.GetService<UIWorld>();
  for (const auto& o : world.objects()) {
    const Animator* animator = o->GetComponent<Animator>();
    if (!animator || !animator->enabled() || !o->GetComponent<Image>()) continue;
    if (!o->activeInHierarchy()) continue;
    for (int layer = 0; layer < animator->layerCount(); ++layer) {
      if (animator->CurrentStateName(layer) != "flash") continue;
      auto place = ui.Locate(*o);
      if (!place) continue;
      // A quarter of the way through the state gives 0.75. The clamp holds a state past its end at
      // 0, which is then left out.
      float strength = 1 - std::clamp(animator->NormalizedTime(layer), 0.0f, 1.0f);
      if (strength > 0) flashes.push_back({place->rect, strength});
    }
  }
  return flashes;
}

void UIPainter::Text(UIBatch& batch, FontFace face, std::string_view text, const ScreenRect& rect,
                     float size, Color color, TextAlignment alignment) {
  if (text.empty() || color.a <= 0) return;
  std::vector<GlyphQuad> glyphs = font_.Layout(face, text, rect, size, alignment);
  // Light text gets a soft shadow below it, so white reads over the bright ground.
  if (Luminance(color) > 0.55f)
    batch.Glyphs(glyphs, kShadow.WithAlpha(kShadow.a * color.a), 0.1f, 0.06f, {0, size * 0.06f});
  batch.Glyphs(glyphs, color);
}

void UIPainter::Element(UIBatch& batch, const UIElement& e, const ScreenRect* screen,
                        const std::vector<ImageFlash>& flashes) {
  switch (e.kind) {
    case UIElement::Kind::Image: {
      // Only the size is tested, not the position: on a 1000 by 2000 screen an image of at least
      // 980 by 1960 counts. A null screen gives no wash, so images on a world canvas stay rounded.
      bool wash = screen && e.rect.width >= 0.98f * screen->width &&
                  e.rect.height >= 0.98f * screen->height;
      float radius = wash ? 0 : std::min(e.rect.width, e.rect.height) * kCornerRound;
      batch.FilledRect(e.rect, e.color, radius, e.fillMethod, e.fillAmount);
      if (!screen) return;
      // An ImageFlash names no object, so two images sharing a rectangle both light up. The white
      // covers the whole rectangle even where the image is filled in part.
      for (const ImageFlash& f : flashes)
        if (SameRect(f.rect, e.rect))
          batch.RoundedRect(e.rect, Color::White().WithAlpha(0.85f * f.strength), radius);
      return;
    }
    case UIElement::Kind::Text:
      Text(batch, FontFace::Bold, e.text, e.rect, e.fontSize, e.color, e.alignment);
      return;
    case UIElement::Kind::InputField: {
      // A field has no colour of its own: typed text is dark, the placeholder grey, as on the
      // light box an input field sits on.
      float inset = e.rect.height * 0.2f;
      // A 200 by 40 field loses 8 at each side, leaving 184 for the text.
      ScreenRect inner{e.rect.x + inset, e.rect.y, e.rect.width - 2 * inset, e.rect.height};
      Color c = e.placeholder ? kFieldPlaceholder : kFieldText;
      Text(batch, e.placeholder ? FontFace::Regular : FontFace::Bold, e.text, inner, e.fontSize,
           c.WithAlpha(c.a * e.color.a), e.alignment);
      return;
    }
  }
}

void UIPainter::Label(UIBatch& batch, const ScreenLabel& label) {
  Text(batch, FontFace::Bold, label.text, label.rect, float(label.style.fontSize),
       label.style.color, label.style.alignment);
}

void UIPainter::Overlay(UIBatch& batch, const FrameOverlay& overlay, int width, int height) {
  if (overlay.joystickHeld) {
    float r = overlay.joystickRadius;
    float thickness = std::max(3.0f, r * 0.07f);
    batch.Ring(overlay.joystickOrigin, r + thickness * 0.5f, thickness * 2,
               kShadow.WithAlpha(0.18f));
    batch.Ring(overlay.joystickOrigin, r, thickness, Color::White().WithAlpha(0.7f));
    batch.Disc(overlay.joystickKnob, r * 0.42f, kShadow.WithAlpha(0.2f));
    batch.Disc(overlay.joystickKnob, r * 0.38f, Color::White().WithAlpha(0.85f));
  }
  if (!overlay.debugLines.empty()) {
    float size = std::max(12.0f, float(height) * 0.02f);
    float line = size * 1.3f;
    float widest = 0;
    for (const std::string& text : overlay.debugLines)
      widest = std::max(widest, font_.LineWidth(FontFace::Regular, text, size));
    // The widest line gets half a text size of padding at each side, and the panel stops at least
    // that far from the right edge: with size 20, x is 10 and the width at most the screen's less
    // 20.
    ScreenRect panel{size * 0.5f, float(height) * 0.03f,
                     std::min(widest + size, float(width) - size),
                     line * float(overlay.debugLines.size()) + size * 0.6f};
    batch.RoundedRect(panel, Color{0.05f, 0.08f, 0.18f, 0.65f}, size * 0.5f);
    for (size_t i = 0; i < overlay.debugLines.size(); ++i) {
      // Rows never wrap: a line too long for the screen runs off its edge.
      ScreenRect row{panel.x + size * 0.5f, panel.y + size * 0.3f + line * float(i), 0, line};
      batch.Glyphs(font_.Layout(FontFace::Regular, overlay.debugLines[i], row, size,
                                TextAlignment::MiddleLeft),
                   Color::White());
    }
  }
  if (!overlay.notice.empty()) {
    float size = std::max(12.0f, float(height) * 0.017f);
    float margin = size * 0.6f;
    ScreenRect text{margin * 2, 0, float(width) - margin * 4, float(height)};
    std::vector<GlyphQuad> glyphs =
        font_.Layout(FontFace::Regular, overlay.notice, text, size, TextAlignment::UpperLeft);
    // Starting from one text size gives the panel a usable height even when the layout yields no
    // glyphs.
    float bottom = size;
    for (const GlyphQuad& q : glyphs)
      bottom = std::max(bottom, q.y1);
    // Laid out from the top, then moved down to sit at the foot of the screen.
    float panelHeight = bottom + margin * 2;
    // This is the panel's top. With height 1000, margin 10 and bottom 40, the panel is 60 high,
    // from 930 to 990, and the text's foot lands at 980.
    float shift = float(height) - panelHeight - margin;
    for (GlyphQuad& q : glyphs) {
      q.y0 += shift + margin;
      q.y1 += shift + margin;
    }
    batch.RoundedRect({margin, shift, float(width) - margin * 2, panelHeight},
                      Color{0.55f, 0.05f, 0.05f, 0.88f}, size * 0.4f);
    batch.Glyphs(glyphs, Color::White());
  }
}

}  // namespace kale
