// Numbers typed by people: read one way everywhere, and refused unless wholly a finite number
// within range.
#include <gtest/gtest.h>

#include <limits>

#include "engine/parse.h"

namespace kale {
namespace {

struct NumberCase {
  const char* name;
  const char* text;
  const char* refusal;  // a part of the reason; "" when accepted
  double value = 0;
};

// GoogleTest finds this overload through the type's namespace and prints the case name in place of
// raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ReadsOnlyWholeFiniteNumbersInRange) {
  const NumberCase& c = GetParam();
  // No accepted case has the value -123, so it shows both that success writes the result and that
  // refusal leaves it alone.
  double out = -123;
  std::string why = ParseNumber(c.text, -1000, 1000, out);
  if (*c.refusal) {
    EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    // The reason must quote the offending text: for 3s the search is for an opening quote followed
    // by 3s. For the empty text only the quote itself is looked for.
    EXPECT_NE(why.find(std::string("\"") + c.text), std::string::npos) << why;
    EXPECT_EQ(out, -123);
  } else {
    EXPECT_EQ(why, "");
    EXPECT_EQ(out, c.value);
  }
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores. 1e-320 can be held by a double, but only as a subnormal, and is refused like
// 1e-400, which cannot.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberTest,
    ::testing::Values(NumberCase{"Plain", "2.5", "", 2.5}, NumberCase{"Negative", "-3", "", -3},
                      NumberCase{"Exponent", "1e2", "", 100},
                      NumberCase{"LeadingPoint", ".5", "", 0.5},
                      NumberCase{"BeyondDouble", "1e400", "not a finite number"},
                      NumberCase{"BelowDouble", "1e-400", "too close to zero"},
                      NumberCase{"Subnormal", "1e-320", "too close to zero"},
                      NumberCase{"NotANumber", "nan", "not a finite number"},
                      NumberCase{"Infinity", "inf", "not a finite number"},
                      NumberCase{"OutOfRange", "1001", "out of range: from -1000 to 1000"},
                      NumberCase{"TrailingText", "3s", "not a number"},
                      NumberCase{"LeadingSpace", " 3", "not a number"},
                      NumberCase{"Empty", "", "not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseIntegers, WholeNumbersInRangeWithoutWrapping) {
  int64_t n = 7;
  EXPECT_EQ(ParseInteger("42", 0, 100, n), "");
  EXPECT_EQ(n, 42);
  // 2147483648 is 2^31, which would turn negative in a 32-bit integer; it must be refused for its
  // real size.
  EXPECT_NE(ParseInteger("2147483648", 1, 1000000, n).find("out of range"), std::string::npos);
  // About 1e20, beyond even int64_t (about 9.2e18), yet the reason is the same as for a value that
  // fits the type but not the range.
  EXPECT_NE(ParseInteger("99999999999999999999", 0, 100, n).find("out of range"),
            std::string::npos);
  EXPECT_NE(ParseInteger("1.5", 0, 100, n).find("not a whole number"), std::string::npos);
  EXPECT_EQ(n, 42);

  uint64_t seed = 0;
  // 2^64 - 1 has no exact double, so this passes only if the digits are read as an integer.
  EXPECT_EQ(ParseUnsigned("18446744073709551615", UINT64_MAX, seed), "");
  EXPECT_EQ(seed, UINT64_MAX);
  // One past the largest seed is refused, never clamped.
  EXPECT_NE(ParseUnsigned("18446744073709551616", UINT64_MAX, seed).find("out of range"),
            std::string::npos);
  // C's strtoull would accept this text and wrap it to UINT64_MAX, so the sign itself has to be
  // refused.
  EXPECT_NE(ParseUnsigned("-1", UINT64_MAX, seed).find("not a whole number"), std::string::npos);
  EXPECT_EQ(seed, UINT64_MAX);
}

TEST(ParseFloats, FiniteWithinAFloat) {
  float f = 0;
  EXPECT_TRUE(ParseFloat("-0.25", f));
  EXPECT_EQ(f, -0.25f);
  // 1e39 and 1e-40 are ordinary doubles, but the first exceeds the largest float (about 3.4e38)
  // and the second lies below the smallest normal one (about 1.2e-38). A decimal comma is refused,
  // not read as 1.
  for (const char* bad : {"nan", "-inf", "1e39", "1e-40", "1e400", "", "1,5"})
    EXPECT_FALSE(ParseFloat(bad, f)) << bad;
  EXPECT_EQ(f, -0.25f);
}

}  // namespace
}  // namespace kale
