/*
 * Holds authored numbers against a fixed table of limits and lists the files a content tree lacks.
 * CheckRanges walks an object and its descendants: the rows of RangeRules that match a component's
 * type or one of its bases pick a field, Numbers splits that field's printed text, and InRange
 * judges each part. Scale, and a base's life against its full life, are compared outside the
 * table. These results go into the caller's Findings, while CheckTree looks at paths alone and
 * returns a list of its own.
 */
#include "apps/check/ranges.h"

#include <cmath>
#include <sstream>

#include "engine/parse.h"
#include "engine/registry.h"
#include "engine/world.h"

namespace kale::check {

namespace {

// The limit itself passes, since InRange takes the upper end as inclusive.
constexpr double kHuge = 1e6;

// Default stream formatting keeps messages short, with six significant digits and no trailing
// zeros: 2.5 gives "2.5" and 1 gives "1".
std::string Plain(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// The numbers of a printed value: "3", "2.5", "(1, 2, 3)"; empty when it is not numbers.
std::vector<double> Numbers(const std::string& printed) {
  std::vector<double> out;
  std::string part;
  // Runs one step past the end and reads a comma there, so the last part is flushed like the
  // others. "(1, 2, 3)" drops the brackets and spaces, pushes 1 and 2 at the commas inside, and 3
  // at the added one.
  for (size_t i = 0; i <= printed.size(); ++i) {
    char c = i < printed.size() ? printed[i] : ',';
    if (c == '(' || c == ')' || c == ' ') continue;
    if (c != ',') {
      part += c;
      continue;
    }
    double v = 0;
    // The infinite bounds leave judging size to InRange. One part that is refused discards the
    // whole list, so a caller never sees half a vector.
    if (!ParseNumber(part, -HUGE_VAL, HUGE_VAL, v).empty()) return {};
    out.push_back(v);
    part.clear();
  }
  return out;
}

// With min 0 and aboveMin, 0 fails and 0.5 passes; with min 1 and no aboveMin, 1 passes. NaN fails
// either way, because its comparisons are false.
bool InRange(double v, const RangeRule& r) {
  return (r.aboveMin ? v > r.min : v >= r.min) && v <= r.max;
}

void CheckObject(const GameObject& o, Findings& findings) {
  Vec3 s = o.node().localScale();
  // Written as a negated test so that a NaN axis is reported too; "s.x <= 0" would let it through.
  if (!(s.x > 0 && s.y > 0 && s.z > 0))
    findings.At(o, "",
                "scale (" + Plain(s.x) + ", " + Plain(s.y) + ", " + Plain(s.z) +
                    ") is not above 0 on every axis; the object and its children fold flat or "
                    "turn inside out");
  for (const auto& c : o.components()) {
    const TypeInfo* type = &c->type();
    if (!type) continue;
    for (const RangeRule& r : RangeRules()) {
      bool matches = false;
      // Climbs the base types, so a row written for a base type also covers components derived
      // from it.
      for (const TypeInfo* t = type; t && !matches; t = t->base())
        matches = t->name() == r.type;
      if (!matches) continue;
      const FieldInfo* field = type->FindField(std::string(r.field));
      if (!field) continue;
      std::string printed = field->Print(*c);
      std::vector<double> values = Numbers(printed);
      // Text that holds no readable numbers counts as out of range. For a vector each part must
      // pass: a BoxCollider size of (1, 0, 2) is reported because of its middle 0.
      bool ok = !values.empty();
      for (double v : values)
        ok = ok && InRange(v, r);
      if (!ok)
        findings.At(o, std::string(r.type) + "." + std::string(r.field),
                    "is " + printed + ", not " + RangeText(r.min, r.max, !r.aboveMin) + "; " +
                        std::string(r.why));
    }
  }
  // A base that starts with no life is lost before the match begins; one past its full life
  // overfills its bar.
  for (const auto& c : o.components()) {
    const TypeInfo* type = &c->type();
    if (!type || type->name() != "Nexus") continue;
    const FieldInfo* life = type->FindField("life");
    const FieldInfo* full = type->FindField("baseLife");
    if (!life || !full) continue;
    std::vector<double> l = Numbers(life->Print(*c)), f = Numbers(full->Print(*c));
    // Equal values pass: life 100 with baseLife 100 is a full bar, and 101 is reported. Both
    // fields must print as a single number to be compared.
    if (l.size() == 1 && f.size() == 1 && l[0] > f[0])
      findings.At(o, "Nexus.life",
                  "is " + Plain(l[0]) + ", more than its full life Nexus.baseLife " + Plain(f[0]) +
                      "; the base's bar cannot show it");
  }
  // Children are visited whether or not they are switched on, after their parent's own findings.
  for (const GameObject* child : o.node().children())
    CheckObject(*child, findings);
}

}  // namespace

// Built on the first call and kept for the rest of the run. The string_view members point at
// literals, so a row made from a temporary string would dangle. Row order decides the order of
// findings within one component.
const std::vector<RangeRule>& RangeRules() {
  static const std::vector<RangeRule> rules = {
      // Lives.
      {"Nexus", "life", 0, true, kHuge,
       "a base with no life is lost before the match begins, and one with more than a million "
       "never falls to soldiers' blows, so the level cannot be won"},
      {"Nexus", "baseLife", 0, true, kHuge, "the base's bar shows its life against it"},
      {"Tower", "life", 1, false, 1000, "a tower comes down after that many strikes"},
      {"Tower", "baseLife", 1, false, 1000, "regrowth gives a tower back this life"},
      {"CornermanManager", "life", 1, false, 1000000,
       "a soldier with no life falls at the first blow"},
      // Counts.
      {"AIManager", "numOfSpawnPoints", 1, false, 1000, "soldiers are made at that many pads"},
      {"AIYedek", "numOfSpawnPoints", 1, false, 1000, "soldiers are made at that many pads"},
      {"PlayerManager", "numOfSpawnPoints", 1, false, 1000, "soldiers are made at that many pads"},
      {"AIManager", "meleeCount", 0, false, 100000, "the count of soldiers made"},
      {"AIManager", "rangedCount", 0, false, 100000, "the count of soldiers made"},
      {"PlayerManager", "meleeCount", 0, false, 100000, "the count of soldiers made"},
      {"PlayerManager", "rangedCount", 0, false, 100000, "the count of soldiers made"},
      // Sizes.
      {"BoxCollider", "size", 0, true, kHuge, "a box with no size has nothing to touch"},
      {"SphereCollider", "radius", 0, true, kHuge, "a sphere with no radius has nothing to touch"},
      {"CapsuleCollider", "radius", 0, true, kHuge,
       "a capsule with no radius has nothing to touch"},
      {"CapsuleCollider", "height", 0, false, kHuge, "a capsule's height cannot be negative"},
      {"NavAgent", "radius", 0, true, kHuge, "an agent with no radius walks through others"},
      {"NavAgent", "speed", 0, false, kHuge, "an agent walks at that speed"},
      {"NavSurface", "size", 0, true, kHuge, "the walkable area has no extent"},
      {"Text", "fontSize", 0, true, 10000, "text of no size cannot be read"},
      {"Canvas", "scale", 0, true, kHuge, "a canvas of no scale shows nothing"},
  };
  return rules;
}

void CheckRanges(const GameObject& root, Findings& findings) {
  CheckObject(root, findings);
}

std::vector<Problem> CheckTree(const std::filesystem::path& content) {
  std::vector<Problem> problems;
  std::vector<std::filesystem::path> needed{content / "scenes" / "1.json"};
  for (int level = 1; level <= 5; ++level)
    needed.push_back(content / "levels" / (std::to_string(level) + ".json"));
  for (const auto& file : needed) {
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is listed as
    // missing as well.
    if (!std::filesystem::is_regular_file(file, ec))
      problems.push_back(
          {file.string(), "",
           "missing: the game loads " +
               std::string(file.parent_path().filename() == "scenes" ? "the app scene"
                                                                     : "every level from 1 to 5") +
               " from here"});
  }
  return problems;
}

}  // namespace kale::check
