// The random numbers: scripted ones first, then the hook or the seeded generator, each in range.
#include "platform/headless/headless.h"
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Checks where Random gets its numbers: from the script while it lasts, then from a hook if one is
// set, otherwise from the generator that Randomize seeds from ODHAD_SEED. Script, hook and request
// log are global state, so the fixture resets them around each test. A test first sets the seed or
// script, then draws and compares values, ranges or the log.
class RandomNumbers : public ::testing::Test {
  protected:
    void SetUp() override { headless::Reset(); }
    // The environment outlives a single test, so a seed left in it would reach the next Randomize.
    void TearDown() override {
        unsetenv("ODHAD_SEED");
        headless::Reset();
    }

    static std::vector<int16_t> Draw(int16_t n, int count) {
        std::vector<int16_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Random(n));
        return out;
    }
};

TEST_F(RandomNumbers, ScriptedValuesComeFirstInOrder) {
    headless::ScriptRandoms({3, 0, 8});
    EXPECT_EQ(Random(9), 3);
    EXPECT_EQ(Random(5), 0);
    EXPECT_EQ(headless::RandomsLeft(), 1u);
    EXPECT_EQ(Random(9), 8);
    EXPECT_EQ(headless::RandomsLeft(), 0u);
    // The script is used up, so the value itself is unknown and only its range can be checked.
    const int16_t unscripted = Random(7);
    EXPECT_GE(unscripted, 0);
    EXPECT_LT(unscripted, 7);
    // The log holds the n of scripted and generated draws alike, in call order.
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{9, 5, 9, 7}));
}

TEST_F(RandomNumbers, ScriptedValueOutsideTheRangeThrows) {
    struct Case {
        int16_t value, n;
    };
    // The cases take n itself, a value above it, a negative one, and n = 1, where 0 is the only
    // answer.
    for (Case c : {Case{9, 9}, Case{10, 9}, Case{-1, 9}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.value << " for Random(" << c.n << ")");
        // Whatever a throwing call leaves in the script must not answer the next case.
        headless::Reset();
        headless::ScriptRandoms({c.value});
        EXPECT_THROW(Random(c.n), std::logic_error);
    }
    headless::Reset();
    headless::ScriptRandoms({8});
    EXPECT_EQ(Random(9), 8) << "n - 1 is the largest allowed";
}

TEST_F(RandomNumbers, HookAnswersAfterTheScript) {
    headless::ScriptRandoms({1});
    // The hook receives n, so n - 1 yields 4 for 5 and 69 for 70, while the scripted 1 still goes
    // first.
    headless::SetRandomHook([](int16_t n) { return static_cast<int16_t>(n - 1); });
    EXPECT_EQ(Random(5), 1);
    EXPECT_EQ(Random(5), 4);
    EXPECT_EQ(Random(70), 69);
}

TEST_F(RandomNumbers, GeneratedValuesAreInRangeAndRoughlyUniform) {
    // A fixed seed makes the statistics below repeatable from run to run.
    setenv("ODHAD_SEED", "424242", 1);
    Randomize();
    constexpr int kDraws = 100000;
    for (int16_t n : {int16_t{2}, int16_t{9}, int16_t{11}, int16_t{100}}) {
        SCOPED_TRACE(testing::Message() << "Random(" << n << ")");
        std::vector<int> counts(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < kDraws; ++i) {
            int16_t v = Random(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
            ++counts[static_cast<std::size_t>(v)];
        }
        const double expected = double(kDraws) / n;
        double chi2 = 0;
        for (int c : counts)
            chi2 += (c - expected) * (c - expected) / expected;
        // Degrees of freedom n - 1; the bound is many standard deviations above the mean, so
        // only a broken generator crosses it.
        const double df = n - 1;
        // For n = 9 there are 8 degrees of freedom, so the bound is 8 + 10 * 4 + 20 = 68.
        EXPECT_LT(chi2, df + 10 * std::sqrt(2 * df) + 20);
    }
    EXPECT_EQ(Random(1), 0);
    // 32767 is the largest n an int16_t can hold.
    for (int i = 0; i < 1000; ++i) {
        int16_t v = Random(32767);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 32767);
    }
}

TEST_F(RandomNumbers, SameSeedGivesTheSameSequence) {
    setenv("ODHAD_SEED", "12345", 1);
    Randomize();
    const std::vector<int16_t> first = Draw(100, 50);
    Random(7); // the sequence restarts whatever was drawn in between
    Randomize();
    EXPECT_EQ(Draw(100, 50), first);
    // Randomize reads the variable again at each call, so even a neighbouring seed has to change
    // the sequence.
    setenv("ODHAD_SEED", "12346", 1);
    Randomize();
    EXPECT_NE(Draw(100, 50), first);
}

TEST_F(RandomNumbers, RequestsRecordEveryN) {
    setenv("ODHAD_SEED", "1", 1);
    Randomize();
    headless::ScriptRandoms({2});
    Random(3);
    Random(70);
    Random(50);
    // Logged too, although Random(1) has just one possible answer.
    Random(1);
    EXPECT_EQ(headless::RandomRequests(), (std::vector<int16_t>{3, 70, 50, 1}));
    headless::Reset();
    EXPECT_TRUE(headless::RandomRequests().empty());
}

} // namespace
