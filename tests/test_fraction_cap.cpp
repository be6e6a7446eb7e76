// The cap of a fraction's deviation is decided on its exact value: a deviation of exactly 100
// stays 100 even where the binary arithmetic lands a hair above it.
#include "scoring/scoring.h"
#include "tests/test_support.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

using namespace testing_support;

struct CapCase {
    const char* shape; // "pie": measured against the exact fraction; "bar": its rounded percentage
    int correctNumerator, correctDenominator;
    int typedNumerator, typedDenominator;
    double deviation;
    const char* deviationText;
};

void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.shape << " " << c.correctNumerator << "/" << c.correctDenominator << " typed "
        << c.typedNumerator << "/" << c.typedDenominator;
}

class FractionCap : public ProgramTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(FractionCap, ExactlyOneHundredIsNotCapped) {
    const CapCase& c = GetParam();
    OpenScreen();
    // The share as the fraction tasks work it out.
    const double exact = static_cast<double>(c.correctNumerator) / c.correctDenominator * 100;
    state.fractionPercent = std::string(c.shape) == "pie" ? exact : std::round(exact);
    state.numerator = static_cast<int16_t>(c.typedNumerator);
    state.denominator = static_cast<int16_t>(c.typedDenominator);
    ASSERT_TRUE(RunTask(ScoreFractionEstimate, {}, "x"));
    // Exactly: the figure the cap was decided on is the one that is kept and summed, so that a
    // deviation of 100 is never a hair above it.
    EXPECT_EQ(state.deviation, c.deviation);
    EXPECT_EQ(state.deviationSum, c.deviation);
    EXPECT_LE(state.deviation, 100);
    EXPECT_EQ(state.deviationText, c.deviationText);
    EXPECT_EQ(state.history[1], std::string(c.deviationText).substr(0, 3));
}

INSTANTIATE_TEST_SUITE_P(Deviations, FractionCap,
                         ::testing::Values(CapCase{"pie", 2, 3, 5, 3, 100, "100%"},
                                           CapCase{"pie", 1, 10, 11, 10, 100, "100%"},
                                           CapCase{"bar", 1, 10, 11, 10, 100, "100%"},
                                           CapCase{"pie", 2, 7, 9, 7, 100, "100%"},
                                           CapCase{"pie", 1, 3, 4, 3, 100, "100%"},
                                           CapCase{"pie", 1, 8, 28, 25, 99.5, "100%"},
                                           CapCase{"pie", 1, 4, 6, 4, 99, "99%"},
                                           CapCase{"bar", 1, 4, 6, 4, 99, "99%"}));

} // namespace
