// Materials: named entries of the materials file, checked when content names them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/probes.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/world.h"
#include "tests/engine/render/render_test_support.h"

namespace kale {
namespace {

using test::ContentAt;

// Puts small level texts and probe assignments through a world and checks how the material names
// in them resolve. Scene wraps the given renderer fields in a fixed tree, Base with child Roof
// holding one MeshRenderer, so error paths and probe paths are known in advance. The fields are
// spliced in after the mesh and therefore have to begin with a comma. Tests of refusals expect no
// loaded value and an error text; the others copy the loaded value into the world, or look
// materials up directly.
std::string Scene(const std::string& rendererFields) {
  return R"({"objects": [{"name": "Base", "children": [{"name": "Roof", "components": [)"
         R"({"type": "MeshRenderer", "mesh": "hexprism")" +
         rendererFields + "}]}]}]}";
}

TEST(Material, ContentNamingAMissingMaterialIsRefusedWithTheFieldNamed) {
  struct Case {
    const char* fields;
    const char* reason;
  };
  std::vector<Case> cases{
      {R"(, "material": "goldenBrick")", "no material named \"goldenBrick\""},
      {R"(, "material": 3)", "expected a material name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // A new world for each case, so nothing loaded by one case can affect the next.
    World world{ContentAt(KALE_CONTENT_DIR)};
    auto loaded = world.content().LoadText(Scene(c.fields), "level.json");
    EXPECT_FALSE(loaded.value);
    // The path follows the nesting in Scene: object names joined by slashes, then component and
    // field, after the file name given to LoadText.
    EXPECT_NE(loaded.error.find("level.json: Base/Roof/MeshRenderer.material: "), std::string::npos)
        << loaded.error;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
  }
}

TEST(Material, AnAuthoredMaterialCarriesItsEntryAndProbesPrintItsName) {
  World world{ContentAt(KALE_CONTENT_DIR)};
  auto loaded = world.content().LoadText(Scene(R"(, "material": "hpTower")"), "level.json");
  ASSERT_TRUE(loaded.value) << loaded.error;
  // Loading alone puts nothing in the world; the copy is what FindByName can find.
  world.Copy(loaded.value);
  auto* roof = world.FindByName("Roof")->GetComponent<MeshRenderer>();
  EXPECT_EQ(roof->mesh, PrimitiveMesh::HexPrism);
  EXPECT_EQ(roof->material.name, "hpTower");
  EXPECT_TRUE(roof->material.emissive);
  // The text form carries alpha as its last two digits, ff being fully opaque.
  EXPECT_EQ(roof->material.color.ToHex(), "#ffc531ff");

  EXPECT_EQ(Evaluate(world, "#Roof/MeshRenderer.material").text, "hpTower");
  EXPECT_TRUE(Assign(world, "#Roof/MeshRenderer.material", "shadow").ok);
  EXPECT_TRUE(roof->material.unlit);
  EXPECT_EQ(roof->material.color.a, 0.3f);
  // A refused assignment must leave the field as it was, which is why the next line still reads
  // "shadow".
  EXPECT_FALSE(Assign(world, "#Roof/MeshRenderer.material", "goldenBrick").ok);
  EXPECT_EQ(Evaluate(world, "#Roof/MeshRenderer.material").text, "shadow");
  EXPECT_TRUE(Assign(world, "#Roof/MeshRenderer.material", "none").ok);
  EXPECT_EQ(Evaluate(world, "#Roof/MeshRenderer.material").text, "none");
}

TEST(Material, ThePaletteHoldsEveryMaterialTheGameNames) {
  World world{ContentAt(KALE_CONTENT_DIR)};
  for (const char* name :
       {"blueTeam", "greenTeam", "yellowTeam", "purpleTeam", "ground", "road", "obstacle", "tower",
        "brick", "hpTower", "padMelee", "padRanged", "baseBlue", "baseGreen", "baseYellow",
        "basePurple", "white", "black", "shadow"}) {
    // Declared inside the loop so that a failure prints the error of this name alone.
    std::string error;
    EXPECT_TRUE(FindMaterial(world.content(), name, error)) << error;
  }
}

TEST(Material, ADamagedMaterialsFileRefusesTheContentThatNamesIt) {
  struct Case {
    const char* file;
    const char* reason;
  };
  std::vector<Case> cases{
      {R"({"materials": {"roof": {"color": [255, 0, 0]}}})", "material \"roof\": color"},
      {R"({"materials": {"roof": {"colour": "#ff0000"}}})", "material \"roof\": needs a \"color\""},
      {R"({"materials": {"roof": {"color": "#ff0000", "shiny": true}}})", "unknown key \"shiny\""},
      {R"({"materials": {"roof": {"color": "#ff00"}}})", "material \"roof\": color"},
      {R"({"palette": {}})", "expected {\"materials\""},
      {R"({"materials": {"roof": )", "syntax error"},
  };
  // The process id keeps test processes running at the same time out of each other's folder.
  auto root =
      std::filesystem::temp_directory_path() / ("kale-materials-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // world looks for it.
    std::ofstream(root / "materials.json") << c.file;
    World world{ContentAt(root)};
    auto loaded = world.content().LoadText(Scene(R"(, "material": "roof")"), "level.json");
    EXPECT_FALSE(loaded.value);
    // The fault lies in the materials file, so the error must name that file although level.json
    // is the text being loaded.
    EXPECT_NE(loaded.error.find("materials.json"), std::string::npos) << loaded.error;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kale
