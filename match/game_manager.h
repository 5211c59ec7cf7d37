#pragma once

#include <vector>

#include "engine/component.h"

namespace kale {

class Validation;

class Animator;
class VirtualCamera;
class Camera;
class Text;
class Image;

// The level loader of the app scene: copies the stored level into the scene, hands it the app
// scene's cameras and screen UI, watches the end flags and plays the end-of-match sequences.
class GameManager : public Component {
 public:
  ObjectRef level;
  int currentLevel = 0;
  Ref<Animator> startAnim;
  std::vector<ObjectRef> closedObjects;
  std::vector<ObjectRef> toCloseObjects;
  Ref<VirtualCamera> mainVirtualCam;
  Ref<VirtualCamera> startCam;
  Ref<Camera> mainCamera;
  Ref<Camera> playerCam;
  Ref<Camera> AICam;
  Ref<Text> greenMeleeCreepText;
  Ref<Text> greenRangedCreepText;
  Ref<Text> blueMeleeCreepText;
  Ref<Text> blueRangedCreepText;
  Ref<Text> endText;
  Ref<Image> playerFillImage;
  Ref<Image> greenFillImage;
  Ref<Image> greenDiamondWhite;
  Ref<Image> playerDiamondWhite;
  ObjectRef HPTower;
  ObjectRef crossImage;
  bool rotate = false;
  int end = 0;
  bool lose = false;
  bool win = false;
  bool test = false;
  int testLevel = 1;
  bool closeCursor = false;
  bool videoLose = false;

  void OnCreate() override;
  void OnFrame() override;
  void OnQuit() override;

  void LoadScene();
  Routine PlayerLose();
  Routine PlayerWin();

  // After a victory on `level`: the number of the level to play next (1, 2, 3, 4, 1, ...).
  static int NextLevel(int level);
  // Applies the progress rule to `currentLevel` and stores the result at once.
  void AdvanceLevel();

 private:
  void HandOverToLevel();
  Routine EndSequence(bool victory);
};

// The banner starts off, every listed object is set, and the labels pulse (match_checks.cpp).
void CheckLoader(const GameManager& g, Validation& v);

}  // namespace kale
