// The whole program on the headless backend, played as a pupil plays it.
#include "app/program_main.h"
#include "tools/driver/soak.h"
#include "tests/test_support.h"

#include <string>
#include <vector>

namespace {

using namespace testing_support;

class WholeProgramTest : public ProgramTest {};

// Randoms of a block-bar adjustment in percent practice: roll 1, block bar, target, scale 1,
// height 50, start fill.
std::vector<int16_t> BlockBarTask(int targetPercent, int start) {
    return {0, 0, static_cast<int16_t>(targetPercent - 10), 0, 30, static_cast<int16_t>(start)};
}

std::vector<int16_t> Concat(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(WholeProgramTest, PercentPracticeWithSeveralBarTasksThenBackAndOut) {
    // Three bar tasks at scale 1: 40% set from 34 (6 off), 50% set exactly, 20% from 23 (3 off).
    std::vector<int16_t> randoms =
        Concat({BlockBarTask(40, 34), BlockBarTask(50, 44), BlockBarTask(20, 23)});
    std::string keys = Down + Enter; // percent practice
    keys += Enter + "x";             // 6 points off
    keys += Right + Enter + "x";     // +6: exact
    keys += Enter + Esc;             // 3 points off, ESC on its results
    keys += Esc;                     // and ESC in the menu
    EXPECT_EQ(RunProgram(keys, randoms), 0);
    EXPECT_EQ(state.attempts, 0); // reset after the menu
    EXPECT_EQ(headless::RandomsLeft(), 0u);
}

TEST_F(WholeProgramTest, StatusLineAndHistoryAfterThreeAttempts) {
    std::vector<int16_t> randoms =
        Concat({BlockBarTask(40, 34), BlockBarTask(50, 44), BlockBarTask(20, 23)});
    std::string keys = Down + Enter + Enter + "x" + Right + Enter + "x" + Enter;
    EXPECT_EQ(RunProgram(keys, randoms), -1); // waiting on the third results
    EXPECT_EQ(state.attempts, 3);
    EXPECT_EQ(state.history[1], " 6%");
    EXPECT_EQ(state.history[2], " 0%");
    EXPECT_EQ(state.history[3], " 3%");
    EXPECT_EQ(state.attemptsText, "3");
    EXPECT_EQ(state.averageText, "3.0");
    // The screen shows what the state says: rows 1..3 filled, row 4 empty.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(CountColor(595, 11 * i + 24, 616, 11 * i + 34, 1) > 0, i <= 3) << i;
    auto status = PixelsOf(37, 460, 583, 474, 1);
    SetFillStyle(SolidFill, 15);
    Bar(37, 460, 583, 474);
    SetColor(1);
    OutTextXY(45, 458, K("počet pokusů: 3"));
    OutTextXY(400, 458, K("průměrná odchylka: 3.0"));
    EXPECT_EQ(PixelsOf(37, 460, 583, 474, 1), status);
}

TEST_F(WholeProgramTest, AnArrowThatEndsTheResultsActsInTheNextTask) {
    // The first task is scored; its results end with the right arrow, whose second code moves
    // the next bar by one fast step before the pupil presses anything there.
    std::vector<int16_t> randoms = Concat({BlockBarTask(40, 34), BlockBarTask(50, 10)});
    EXPECT_EQ(RunProgram(Down + Enter + Enter + Right, randoms), -1);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_EQ(state.answer, 16);
    EXPECT_TRUE(AllColor(101, 201, 116, 249, 10));
}

TEST_F(WholeProgramTest, EscInTheDenominatorShowsTheResultsThenTheMenu) {
    // Fractions: roll 8 (fraction pie), 3/8, radius 150; numerator 1, ESC in the denominator.
    std::vector<int16_t> randoms = {7, 6, 2, 50};
    EXPECT_EQ(RunProgram(Down + Down + Enter + "1" + Enter + Esc + "x", randoms), -1);
    EXPECT_EQ(state.attempts, 1);
    EXPECT_TRUE(InMenu()); // not another task
    EXPECT_EQ(headless::RandomsLeft(), 0u);
    EXPECT_EQ(headless::RandomRequests().size(), 4u);
}

TEST_F(WholeProgramTest, EveryTaskOfEveryModeCanBePlayedToItsResults) {
    struct Case {
        int mode;
        std::vector<int16_t> randoms;
        std::string answer;
    };
    // One case per task: the roll, then the task's own randoms; the answer keys.
    const Case cases[] = {
        {1, {0, 1, 20, 1, 1, 1, 10}, Up + Enter},         // thin bar adjustment
        {1, {3, 20, 1, 40}, "31" + Enter},                // bar estimate
        {1, {5, 20, 40, 10}, Left + Enter},               // pie adjustment
        {2, {7, 20, 40}, "29" + Enter},                   // pie estimate
        {3, {0, 0, 20, 1, 0, 1, 40, 10}, Down + Enter},   // bar adjustment of a fraction
        {3, {5, 20, 1, 0, 40, 10}, Left + Enter},         // pie adjustment of a fraction
        {3, {7, 1, 0, 40}, "1" + Enter + "3" + Enter},    // fraction pie
        {3, {9, 1, 1, 1, 40}, "2" + Enter + "3" + Enter}, // fraction bar
    };
    for (const Case& c : cases) {
        SetUp();
        std::string menu = Times(Down, c.mode - 1) + Enter;
        EXPECT_EQ(RunProgram(menu + c.answer + Esc + Esc, c.randoms), 0) << c.mode;
        EXPECT_EQ(headless::RandomsLeft(), 0u) << c.mode << " " << c.randoms[0];
        EXPECT_EQ(state.mode, c.mode);
    }
}

TEST(Soak, RandomKeysInEachKindOfPracticeKeepTheStateSound) {
    for (int16_t mode = 1; mode <= 3; ++mode) {
        SoakResult r = RunSoak(mode, 20000, 7 + static_cast<uint64_t>(mode));
        EXPECT_TRUE(r.violations.empty()) << "mode " << mode << ": " << r.violations.front();
        EXPECT_GT(r.scored, 100) << mode; // the keys really play the tasks
        EXPECT_GT(r.exercises, 1) << mode;
        RecordProperty("scored_mode_" + std::to_string(mode), std::to_string(r.scored));
    }
}

} // namespace
