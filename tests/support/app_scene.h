// The shipped app scene in a test world of its own, on a settings file of its own: launched with
// a stored level, run frame by frame and started by a tap, as a phone would.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/settings.h"
#include "engine/world.h"
#include "match/game_manager.h"
#include "match/my_game_manager.h"
#include "tests/support/ticks.h"

namespace kale::test {

class AppScene : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kale-app-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settingsFile = dir / "settings.json";
  }
  void TearDown() override {
    world.reset();  // its settings' writer finishes before the folder goes
    std::filesystem::remove_all(dir);
  }

  // A fresh app (a new world on the same stored settings) with the app scene loaded, before
  // its first frame.
  World& Open(std::optional<int> stored = std::nullopt) {
    world.reset();  // the last app's saves are written before anything reads the file again
    if (stored) {
      Settings s(settingsFile);
      s.SetInt("level", *stored);
      s.Save();
    }
    world = std::make_unique<World>(WorldConfig{{}, settingsFile, 1});
    world->input().SetScreenSize(1080, 1920);
    EXPECT_TRUE(world->LoadSceneNow("1"));
    return *world;
  }
  // The same, with its first frame run.
  World& Launch(std::optional<int> stored = std::nullopt) {
    Open(stored);
    Frames(1);
    return *world;
  }
  void Frames(int n, double dt = 1.0 / 60) { TickFrames(*world, n, dt); }
  void RunFor(double seconds) { TickFor(*world, seconds); }
  // A tap in a frame of one physics step, which the start test sees.
  void Start() {
    world->input().FingerDown(0, {540, 1400});
    Frames(1, 0.02);
    world->input().FingerUp(0, {540, 1400});
    Frames(1);
    ASSERT_EQ(match().gameState, GameState::Start);
  }
  GameManager& gm() { return *world->FindObjectOfType<GameManager>(); }
  MyGameManager& match() { return *world->FindObjectOfType<MyGameManager>(); }
  GameObject& Named(const std::string& name) {
    GameObject* o = world->FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  template <class T>
  T& On(const std::string& name) {
    T* c = Named(name).GetComponent<T>();
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  // The file as the app left it, once its saves in the background are written.
  Settings Stored() {
    if (world) world->settings().Flush();
    return Settings(settingsFile);
  }

  std::filesystem::path dir, settingsFile;
  std::unique_ptr<World> world;
};

}  // namespace kale::test
