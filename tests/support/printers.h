// Readable values in test failures for the game's enums, which gtest would print as bytes.
#pragma once

#include <ostream>

#include "vocabulary/enums.h"

namespace kale {

inline void PrintTo(PlayState s, std::ostream* os) {
  switch (s) {
    case PlayState::none:
      *os << "none";
      return;
    case PlayState::Collect:
      *os << "Collect";
      return;
    case PlayState::BackToBase:
      *os << "BackToBase";
      return;
    case PlayState::GoToCollect:
      *os << "GoToCollect";
      return;
    case PlayState::FillBase:
      *os << "FillBase";
      return;
    case PlayState::CollectHP:
      *os << "CollectHP";
      return;
    case PlayState::GoToCollectHP:
      *os << "GoToCollectHP";
      return;
  }
  *os << "PlayState(" << int(s) << ")";
}

}  // namespace kale
