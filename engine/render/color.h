// Colours as content writes them: [r, g, b] or [r, g, b, a] with channels from 0 to 1, or
// "#rrggbb" / "#rrggbbaa". Probes print them as "#rrggbbaa"; the runner's `set` takes the hex
// forms.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/field_traits.h"

namespace kale {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  bool operator==(const Color&) const = default;
  // An order for grouping draws; it has no meaning beyond that.
  bool operator<(const Color& o) const {
    if (r != o.r) return r < o.r;
    if (g != o.g) return g < o.g;
    if (b != o.b) return b < o.b;
    return a < o.a;
  }

  // "#rrggbb" or "#rrggbbaa"; false for anything else.
  static bool FromHex(std::string_view text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; 1 + 2 * i < text.size(); ++i) {
      int value = 0;
      for (size_t k = 1 + 2 * i; k < 3 + 2 * i; ++k) {
        char c = text[k];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return false;
        value = value * 16 + digit;
      }
      channel[i] = float(value) / 255.0f;
    }
    out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
  }

  std::string ToHex() const {
    auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
    return buf;
  }
};

template <>
struct FieldTraits<Color> {
  static std::string TypeName() { return "colour"; }
  static std::string Check(nlohmann::json& v, const LoadScope&) {
    Color c;
    return FromJson(v, c) ? "" : "expected a colour: [r, g, b], [r, g, b, a] or \"#rrggbb\"";
  }
  static void Read(const nlohmann::json& v, const InstanceScope&, Color& out) { FromJson(v, out); }
  static std::string Print(const Color& v) { return v.ToHex(); }
  static bool Parse(std::string_view t, World&, Color& out) { return Color::FromHex(t, out); }
  static FieldTarget Follow(const Color&) { return {}; }

  // Channels outside 0..1 are refused rather than clamped: they are always a typing slip
  // (255 for 1).
  static bool FromJson(const nlohmann::json& v, Color& out) {
    if (v.is_string()) return Color::FromHex(v.get<std::string>(), out);
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    float channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      channel[i] = v[i].get<float>();
      if (!(channel[i] >= 0 && channel[i] <= 1)) return false;
    }
    out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
  }
};

}  // namespace kale
