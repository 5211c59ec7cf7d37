// The frame-time readout's figures: one decimal for the milliseconds, none for the frames per
// second, and a figure exactly half-way goes up (away from zero), as the readout's format does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scenery/fps_display.h"

namespace kale {
namespace {

struct ReadoutCase {
  const char* name;
  float deltaTime;  // smoothed frame length, seconds
  const char* text;
};

void PrintTo(const ReadoutCase& c, std::ostream* os) {
  *os << c.name;
}

class FPSReadout : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(FPSReadout, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(FPSDisplay::ReadoutText(GetParam().deltaTime), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FPSReadout,
    ::testing::Values(
        ReadoutCase{"Steady60", 1.0f / 60, "16.7 ms (60 fps)"},
        ReadoutCase{"Steady50", 0.02f, "20.0 ms (50 fps)"},
        // 2.5 and 4.5 fps are exactly half-way: they go up, not to the even neighbour.
        ReadoutCase{"TwoAndAHalfFpsShowsThree", 0.4f, "400.0 ms (3 fps)"},
        ReadoutCase{"FourAndAHalfFpsShowsFive", 1.0f / 4.5f, "222.2 ms (5 fps)"},
        // 2.25 and 16.25 ms are exact in a float: the tenth goes up.
        ReadoutCase{"HalfATenthGoesUp", 0.00225f, "2.3 ms (444 fps)"},
        ReadoutCase{"HalfATenthAtSixtyGoesUp", 0.01625f, "16.3 ms (62 fps)"},
        // 0.35 ms is 0.34999999 in a float and 1 / (2 / 7) is 3.4999998: seven significant
        // digits show them as 0.3500000 and 3.500000, and the shown half goes up.
        ReadoutCase{"ShownHalfOfATenthGoesUp", 0.00035f, "0.4 ms (2857 fps)"},
        ReadoutCase{"ShownHalfFpsGoesUp", 1.0f / 3.5f, "285.7 ms (4 fps)"},
        // Just under a half goes down.
        ReadoutCase{"JustUnderAHalfGoesDown", 0.40001f, "400.0 ms (2 fps)"},
        // Before any frame has been measured.
        ReadoutCase{"NoFrameYet", 0.0f, "0.0 ms (inf fps)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kale
