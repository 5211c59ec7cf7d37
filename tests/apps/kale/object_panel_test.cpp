// The inspector: how it reads the registry, the edits its panel makes, its control of time, and
// the panel itself beside the game in a window under a virtual display.
#include "apps/kale/object_panel.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/registry.h"
#include "engine/window/renderer.h"
#include "engine/window/window.h"
#include "engine/world.h"
#include "tests/apps/kale/under_x.h"

namespace kale {

// A component of the tests' own, registered here only: the inspector shows it as it shows the
// game's, knowing it only through the registry.
enum class Mood { Calm, Angry, Asleep };
[[maybe_unused]] static const bool kMoodNames = DeclareEnum<Mood>(
    "Mood", {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}, {"Asleep", Mood::Asleep}});

class InspectedBase : public Component {
 public:
  int lives = 3;
  void Heal() { ++lives; }
};

class Inspected : public InspectedBase {
 public:
  bool awake = true;
  float speed = 1.5f;
  Mood mood = Mood::Calm;
  Vec3 offset;
  std::string label = "crate";
  ObjectRef buddy;
  std::vector<int> counts;
  int naps = 0;
  // Uses its buddy: with none, the call ends at the use.
  void WakeBuddy() { buddy->SetActive(true); }
  Routine Nap() {
    ++naps;
    co_await WaitFrame{};
  }
};

KALE_COMPONENT(InspectedBase)
    .field("lives", &InspectedBase::lives)
    .operation("Heal", &InspectedBase::Heal);
KALE_COMPONENT(Inspected)
    .base<InspectedBase>()
    .field("awake", &Inspected::awake)
    .field("speed", &Inspected::speed)
    .field("mood", &Inspected::mood)
    .field("offset", &Inspected::offset)
    .field("label", &Inspected::label)
    .field("buddy", &Inspected::buddy)
    .field("counts", &Inspected::counts)
    .operation("WakeBuddy", &Inspected::WakeBuddy)
    .routine("Nap", &Inspected::Nap);

namespace {

const FieldInfo& Field(const Component& c, const std::string& name) {
  for (const FieldInfo* f : FieldsOf(c))
    if (f->name() == name) return *f;
  throw std::runtime_error("no field " + name);
}

class InspectorTest : public ::testing::Test {
 protected:
  InspectorTest() : target(world.CreateObject("Crate").AddComponent<Inspected>()) {}
  World world;
  Inspected& target;
  Inspector inspector{world};
};

TEST_F(InspectorTest, ShowsEveryRegisteredFieldOwnFirstThenTheBaseTypes) {
  std::vector<std::pair<std::string, FieldKind>> shown;
  for (const FieldInfo* f : FieldsOf(target))
    shown.emplace_back(f->name(), KindOf(*f));
  const std::vector<std::pair<std::string, FieldKind>> expected = {
      {"awake", FieldKind::Boolean}, {"speed", FieldKind::Number}, {"mood", FieldKind::Enumeration},
      {"offset", FieldKind::Vector}, {"label", FieldKind::Text},   {"buddy", FieldKind::Reference},
      {"counts", FieldKind::Other},  {"lives", FieldKind::Integer}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(EnumNames(Field(target, "mood")),
            (std::vector<std::string>{"Calm", "Angry", "Asleep"}));
  EXPECT_TRUE(EnumNames(Field(target, "lives")).empty());
  std::vector<std::string> operations;
  for (const OperationInfo* op : OperationsOf(target))
    operations.push_back(op->name);
  EXPECT_EQ(operations, (std::vector<std::string>{"WakeBuddy", "Heal"}));
  EXPECT_EQ(RoutinesOf(target), std::vector<std::string>{"Nap"});
}

// Every enumeration field of the game reads by name: its names were declared before the field
// was registered, whatever order the files' registrations ran in.
TEST_F(InspectorTest, EveryEnumerationFieldOfTheGameHasItsNames) {
  for (const TypeInfo* type : Registry::Get().All())
    for (const auto& f : type->fields())
      EXPECT_NE(f->typeName(), "enum")
          << type->name() << "." << f->name() << ": an enumeration without declared names";
}

struct EditCase {
  const char* name;
  const char* field;
  const char* text;
  const char* shown;  // what the field reads afterwards
  bool refused;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class InspectorEdits : public InspectorTest, public ::testing::WithParamInterface<EditCase> {};

// An edit as the panel's widgets make it: the text they hand over sets the field, or is refused
// with one line and leaves the field as it was.
TEST_P(InspectorEdits, SetTheFieldOrLeaveItAsItWas) {
  world.CreateObject("Pal");
  const EditCase& c = GetParam();
  const FieldInfo& field = Field(target, c.field);
  std::string before = field.Print(target);
  std::string error = inspector.SetField(target, field, c.text);
  EXPECT_EQ(error.empty(), !c.refused) << error;
  EXPECT_EQ(inspector.lastError(), error);
  EXPECT_EQ(field.Print(target), c.refused ? before : std::string(c.shown));
  if (c.refused) {
    EXPECT_NE(error.find(std::string("Crate/Inspected.") + c.field), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InspectorEdits,
    ::testing::Values(EditCase{"BooleanOff", "awake", "false", "false", false},
                      EditCase{"Number", "speed", "2.25", "2.25", false},
                      EditCase{"NumberRefusesWords", "speed", "fast", "", true},
                      EditCase{"EnumerationByName", "mood", "Asleep", "Asleep", false},
                      EditCase{"EnumerationRefusesUnknownNames", "mood", "Sleepy", "", true},
                      EditCase{"Vector", "offset", "(1, 2.5, -3)", "(1, 2.5, -3)", false},
                      EditCase{"Text", "label", "barrel", "barrel", false},
                      EditCase{"ReferenceByObjectName", "buddy", "#Pal", "Pal", false},
                      EditCase{"ReferenceToNone", "buddy", "none", "none", false},
                      EditCase{"ReferenceToNoSuchObject", "buddy", "#Nobody", "", true},
                      EditCase{"IntegerOfTheBaseType", "lives", "7", "7", false},
                      EditCase{"IntegerRefusesFractions", "lives", "7.5", "", true}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(InspectorTest, OperationsAndRoutinesRunByButtonAndAFailingOneEndsAlone) {
  inspector.Call(target, *OperationsOf(target)[1]);  // Heal, of the base type
  EXPECT_EQ(target.lives, 4);
  // WakeBuddy with no buddy: a missing reference ends the call, nothing else.
  inspector.Call(target, *OperationsOf(target)[0]);
  inspector.StartRoutine(target, "Nap");
  EXPECT_EQ(target.naps, 1);
  world.Tick(1.0 / 60);
  EXPECT_EQ(target.lives, 4);
}

TEST_F(InspectorTest, ActiveFlagsAndPlacementAreEditedOnTheObject) {
  GameObject& child = world.CreateObject("Lid", &target.gameObject());
  inspector.SetActive(target.gameObject(), false);
  EXPECT_FALSE(child.activeInHierarchy());
  inspector.SetActive(target.gameObject(), true);
  target.gameObject().node().SetPosition({10, 0, 0});
  inspector.SetPlacement(child, Placement::Position, {1, 2, 3});
  EXPECT_EQ(child.node().position(), (Vec3{11, 2, 3}));
  inspector.SetPlacement(child, Placement::Scale, {2, 2, 2});
  EXPECT_EQ(child.node().localScale(), (Vec3{2, 2, 2}));
  inspector.SetPlacement(child, Placement::Rotation, {0, 90, 0});
  EXPECT_NEAR(child.node().localEulerAngles().y, 90, 1e-3);
}

TEST_F(InspectorTest, TheSelectionIsHeldWeaklyAndFoundAgainAfterAReload) {
  EXPECT_NE(inspector.SelectByName("Nobody"), "");
  ASSERT_EQ(inspector.SelectByName("Crate"), "");
  EXPECT_EQ(inspector.selected(), &target.gameObject());
  world.Destroy(target.gameObject().ref());
  world.Tick(1.0 / 60);
  EXPECT_EQ(inspector.selected(), nullptr);
  GameObject& again = world.CreateObject("Crate");
  inspector.SceneReloaded();
  EXPECT_EQ(inspector.selected(), &again);
}

struct TimeCase {
  const char* name;
  bool paused;
  double speed;
  int step;                      // 0 none, 1 a frame, 2 a physics step
  std::optional<double> length;  // for a wall-clock frame of 0.01 s
};

void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << c.name;
}

class InspectorTime : public InspectorTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(InspectorTime, FrameLengthFollowsPauseStepsAndSpeed) {
  const TimeCase& c = GetParam();
  ASSERT_EQ(inspector.SetSpeed(c.speed), "");
  inspector.SetPaused(c.paused);
  if (c.step == 1) inspector.StepFrame();
  if (c.step == 2) inspector.StepPhysics();
  std::optional<double> length = inspector.FrameLength(0.01);
  ASSERT_EQ(length.has_value(), c.length.has_value());
  if (!length) return;
  EXPECT_DOUBLE_EQ(*length, *c.length);
  // A step is taken once; the next frame waits again.
  if (c.paused) {
    EXPECT_FALSE(inspector.FrameLength(0.01));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, InspectorTime,
    ::testing::Values(TimeCase{"Running", false, 1, 0, 0.01},
                      TimeCase{"QuarterSpeed", false, 0.25, 0, 0.0025},
                      TimeCase{"FourTimes", false, 4, 0, 0.04},
                      TimeCase{"StepsAskedWhileRunningChangeNothing", false, 1, 1, 0.01},
                      TimeCase{"Paused", true, 1, 0, std::nullopt},
                      TimeCase{"OneFrame", true, 4, 1, Inspector::kFrameStep},
                      TimeCase{"OnePhysicsStep", true, 0.5, 2, double(kFixedStep)}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST_F(InspectorTest, APhysicsStepRunsExactlyOneWhateverTheAccumulatorHeld) {
  inspector.SetPaused(true);
  for (double dt : {0.005, 0.019, 0.0})
    for (int i = 0; i < 3; ++i) {
      if (dt > 0) world.Tick(dt);  // leaves part of a step in the accumulator
      inspector.StepPhysics();
      std::optional<double> length = inspector.FrameLength(1.0);
      ASSERT_TRUE(length);
      world.Tick(*length);
      EXPECT_EQ(world.time().physicsStepsThisFrame, 1) << "after frames of " << dt;
    }
  EXPECT_NE(inspector.SetSpeed(3), "");
  EXPECT_EQ(inspector.speed(), 1);
}

// --- in a window ---

class InspectorWindowTest : public ::testing::Test {
 protected:
  // The fixture scene: a spawner copying crates a second apart, and a counter of them.
  void Open() {
    WindowConfig config;
    config.hidden = true;
    std::string error;
    window = Window::Open(config, error);
    ASSERT_TRUE(window) << error;
    renderer = Renderer::Create(error);
    ASSERT_TRUE(renderer) << error;
    world = std::make_unique<World>(Fixtures());
    world->SetSceneFile("fixture", std::string(KALE_TEST_FIXTURES) + "/spawner_scene.json");
    ASSERT_TRUE(world->LoadSceneNow("fixture"));
    inspector = std::make_unique<InspectorWindow>(*world, *window);
  }
  static WorldConfig Fixtures() {
    WorldConfig config;
    config.contentRoot = KALE_TEST_FIXTURES;
    return config;
  }
  // One frame of the app's loop: events, the inspector's time, the world, the picture.
  WindowEvents Frame() {
    WindowEvents events = window->Pump(world->input());
    if (events.toggleInspector) {
      EXPECT_EQ(inspector->SetOpen(!inspector->open()), "");
    }
    if (std::optional<double> length = inspector->inspector().FrameLength(1.0 / 60))
      world->Tick(*length);
    renderer->Draw(*world, window->gameWidth(), window->drawableHeight(), {});
    inspector->Present(*renderer);
    window->Swap();
    return events;
  }
  static void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  Component& Find(const std::string& type) {
    return *world->FindComponentOfType(*Registry::Get().Find(type));
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<World> world;
  std::unique_ptr<InspectorWindow> inspector;
};

TEST_F(InspectorWindowTest, F1OpensThePanelBesideTheGameAndClosingLeavesTheGameAsItWas) {
  KALE_RUN_UNDER_X();
  Open();
  int gameWidth = window->gameWidth(), windowWidth = window->windowWidth();
  Frame();
  PushKey(SDLK_F1);
  EXPECT_TRUE(Frame().toggleInspector);
#ifdef KALE_HAS_IMGUI
  ASSERT_TRUE(inspector->open());
  // The window grows by the panel; the game keeps its screen, and so its input's screen.
  EXPECT_EQ(window->windowWidth(), windowWidth + InspectorWindow::kPanelWidth);
  EXPECT_EQ(window->gameWidth(), gameWidth);
  Frame();
  EXPECT_EQ(world->input().screenWidth(), gameWidth);
  std::vector<uint8_t> shot = inspector->ReadWindow();
  EXPECT_EQ(shot.size(), size_t(window->drawableWidth()) * size_t(window->drawableHeight()) * 3);
  inspector->inspector().SetPaused(true);
  PushKey(SDLK_F1);
  Frame();
  EXPECT_FALSE(inspector->open());
  EXPECT_EQ(window->windowWidth(), windowWidth);
  EXPECT_EQ(window->gameWidth(), gameWidth);
  // Closed, the game runs on the wall clock again.
  EXPECT_FALSE(inspector->inspector().paused());
#else
  EXPECT_FALSE(inspector->open());
#endif
}

// The panel's edit of a field reaches the game: a spawner told to make five crates instead of
// three makes five, while the panel reads every field of it live each frame.
TEST_F(InspectorWindowTest, AFieldEditedInThePanelChangesTheGame) {
  KALE_RUN_UNDER_X();
  Open();
  EXPECT_EQ(inspector->SetOpen(true), "");
  Component& spawner = Find("FixtureSpawner");
  Inspector& panel = inspector->inspector();
  panel.Select(&spawner.gameObject());
  ASSERT_EQ(panel.SetField(spawner, *spawner.typeInfo()->FindField("count"), "5"), "");
  ASSERT_EQ(panel.SetField(spawner, *spawner.typeInfo()->FindField("interval"), "0.5"), "");
  ASSERT_EQ(panel.SetSpeed(4), "");
  for (int i = 0; i < 60; ++i)  // 4 s of game time at 4x
    Frame();
  EXPECT_EQ(spawner.typeInfo()->FindField("spawned")->Print(spawner), "5");
  // Paused, nothing moves until a step is asked for.
  panel.SetPaused(true);
  double time = world->time().time;
  Frame();
  EXPECT_EQ(world->time().time, time);
  panel.StepFrame();
  Frame();
  EXPECT_NEAR(world->time().time, time + Inspector::kFrameStep, 1e-6);
  // Clear, by its button: every crate goes.
  for (const OperationInfo* op : OperationsOf(spawner))
    if (op->name == "Clear") panel.Call(spawner, *op);
  panel.SetPaused(false);
  Frame();
  Frame();
  EXPECT_EQ(Find("FixtureCounter").typeInfo()->FindField("alive")->Print(Find("FixtureCounter")),
            "0");
}

// The window hands the panel every input event first; what it takes never reaches the game, and
// a finger put down on the panel is no touch of the game's. F1 and F3 stay the window's.
TEST_F(InspectorWindowTest, EventsTakenByThePanelDoNotReachTheGame) {
  KALE_RUN_UNDER_X();
  Open();
  window->SetSidePanel(InspectorWindow::kPanelWidth);
  int taken = 0;
  window->SetEventFilter([&](const SDL_Event& e) {
    ++taken;
    return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_KEYDOWN;
  });
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 10;
  SDL_PushEvent(&e);
  PushKey(SDLK_a);
  PushKey(SDLK_F1);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 1;
  finger.tfinger.x = 0.9f;  // over the panel
  finger.tfinger.y = 0.5f;
  SDL_PushEvent(&finger);
  finger.tfinger.fingerId = 2;
  finger.tfinger.x = 0.1f;  // over the game
  SDL_PushEvent(&finger);
  WindowEvents events = window->Pump(world->input());
  world->Tick(1.0 / 60);
  EXPECT_TRUE(events.toggleInspector);
  EXPECT_EQ(taken, 4);  // the button, "a", and the two fingers; not F1
  EXPECT_FALSE(world->input().GetMouseButtonDown());
  EXPECT_FALSE(world->input().GetKeyDown("a"));
  ASSERT_EQ(world->input().touchCount(), 1);
  EXPECT_LT(world->input().GetTouch(0).position.x, float(window->gameWidth()));
}

}  // namespace
}  // namespace kale
