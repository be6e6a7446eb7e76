// Start-up, exit codes, the outer loop and the task dispatch.
#include "app/program_main.h"
#include "assets/resources.h"
#include "tests/test_support.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

class ProgramMainTest : public ProgramTest {};

// Restores a byte of the program's own data when the test ends.
class SpoiledByte {
  public:
    SpoiledByte(unsigned char* data, std::size_t index) : byte_(data[index]), place_(&data[index]) {
        *place_ ^= 0x5A;
    }
    ~SpoiledByte() { *place_ = byte_; }

  private:
    unsigned char byte_;
    unsigned char* place_;
};

TEST_F(ProgramMainTest, EscInTheFirstMenuDrawsTheExerciseScreenAndEndsWithZero) {
    EXPECT_EQ(RunProgram(Esc), 0);
    EXPECT_TRUE(state.quitProgram);
    EXPECT_FALSE(GraphicsOpen()); // closed on the way out
    // The exercise screen was drawn after the menu: frames, header and empty status bar.
    EXPECT_EQ(At(35, 35), 1);
    EXPECT_EQ(At(38, 38), 1);
    EXPECT_EQ(At(36, 459), 1);
    EXPECT_TRUE(AllColor(37, 460, 583, 474, 15));
    EXPECT_EQ(At(10, 20), 7); // the menu's pointer is gone under the background
    EXPECT_TRUE(headless::RandomRequests().empty()); // no task ran
}

TEST_F(ProgramMainTest, EnterOnTheLastItemEndsLikeEsc) {
    EXPECT_EQ(RunProgram(Down + Down + Down + Enter), 0);
    EXPECT_EQ(state.mode, Quit);
    EXPECT_TRUE(state.quitProgram);
    EXPECT_TRUE(headless::RandomRequests().empty());
}

TEST_F(ProgramMainTest, MenuCaptionsAreSetAtStartUp) {
    RunProgram(Esc);
    EXPECT_EQ(state.menuItems[1], K("Desetinné číslo"));
    EXPECT_EQ(state.menuItems[2], K("Procenta"));
    EXPECT_EQ(state.menuItems[3], K("Zlomky"));
    EXPECT_EQ(state.menuItems[4], K("Konec (<ESC>)"));
    EXPECT_EQ(state.graphDriver, 9);
    EXPECT_EQ(state.graphMode, 2);
}

TEST_F(ProgramMainTest, ASpoiledDriverIsReportedAloneWithExitCodeOne) {
    SpoiledByte spoiled(EgaVgaDriver, 0);
    EXPECT_EQ(RunProgram(Esc), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "EGA/VGA: Invalid device driver file ()\n");
    EXPECT_LT(InstallUserFont("litt"), 0); // the font was never registered
    EXPECT_FALSE(GraphicsOpen());
}

TEST_F(ProgramMainTest, ASpoiledFontIsReportedWithExitCodeOne) {
    std::string_view font(reinterpret_cast<const char*>(LittFont), LittFontSize);
    SpoiledByte spoiled(LittFont, font.find("\nLITT 1") + 1); // its header line
    EXPECT_EQ(RunProgram(Esc), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "Litt: Invalid font file ()\n");
    EXPECT_FALSE(GraphicsOpen());
}

TEST_F(ProgramMainTest, NoDisplayEndsAtTheFirstGraphicsCallWithExitCodeOne) {
    headless::FailNextOpen();
    EXPECT_EQ(RunProgram(Esc), 1);
    EXPECT_EQ(headless::ConsoleOutput(), "BGI Error: Graphics not initialized (use InitGraph)\n");
    EXPECT_EQ(headless::KeysLeft(), 1u); // it never got as far as the menu
}

// Which task a roll ran, told by the random numbers it asked for after the roll.
struct DispatchCase {
    int16_t mode;
    int16_t roll;
    std::vector<int16_t> requests; // the n of every Random call, the roll's first
};

// Test names say the case, not the bytes of the struct.
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << "Mode" << c.mode << "Roll" << c.roll;
}

class DispatchTest : public ProgramTest, public ::testing::WithParamInterface<DispatchCase> {};

const std::vector<int16_t> kBarAdjust = {2, 90, 3, 100, 50};
const std::vector<int16_t> kBarAdjustFraction = {2, 90, 9, 11, 3, 100, 50};
const std::vector<int16_t> kBarEstimate = {90, 3, 100};
const std::vector<int16_t> kPieAdjust = {90, 70, 50};
const std::vector<int16_t> kPieAdjustFraction = {90, 9, 11, 70, 50};
const std::vector<int16_t> kPieEstimate = {90, 80};
const std::vector<int16_t> kFractionPie = {9, 11, 80};
const std::vector<int16_t> kFractionBar = {9, 11, 3, 100};

std::vector<int16_t> After(int16_t n, const std::vector<int16_t>& rest) {
    std::vector<int16_t> all = {n};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

std::vector<DispatchCase> DispatchCases() {
    std::vector<DispatchCase> cases;
    for (int16_t mode : {Decimal, Percent}) {
        for (int16_t roll = 1; roll <= 9; ++roll) {
            const auto& task = roll <= 3   ? kBarAdjust
                               : roll <= 5 ? kBarEstimate
                               : roll <= 7 ? kPieAdjust
                                           : kPieEstimate;
            cases.push_back({mode, roll, After(9, task)});
        }
    }
    for (int16_t roll = 1; roll <= 11; ++roll) {
        std::vector<int16_t> task = roll <= 3   ? kBarAdjustFraction
                                    : roll <= 5 ? std::vector<int16_t>{}
                                    : roll <= 7 ? kPieAdjustFraction
                                    : roll <= 9 ? kFractionPie
                                                : kFractionBar;
        cases.push_back({Fractions, roll, After(11, task)});
    }
    return cases;
}

TEST_P(DispatchTest, EachRollRunsItsTaskOfItsMode) {
    const DispatchCase& c = GetParam();
    OpenScreen();
    state.mode = c.mode;
    headless::ScriptRandoms({static_cast<int16_t>(c.roll - 1)});
    headless::SetRandomHook([](int16_t) -> int16_t { return 0; });
    headless::ScriptKeys(Esc); // ends any task at its first key
    DispatchTask();
    EXPECT_EQ(state.taskRoll, c.roll);
    EXPECT_EQ(headless::RandomRequests(), c.requests);
    const bool ranATask = c.requests.size() > 1;
    EXPECT_EQ(state.leaveExercise, ranATask);
    EXPECT_EQ(headless::KeysLeft(), ranATask ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(AllRolls, DispatchTest, ::testing::ValuesIn(DispatchCases()),
                         [](const auto& info) {
                             return "Mode" + std::to_string(info.param.mode) + "Roll" +
                                    std::to_string(info.param.roll);
                         });

TEST_F(ProgramMainTest, FractionRollsOfFourAndFiveRedrawTheFrameAndRollAgainAtOnce) {
    // Fractions: rolls 4 and 5 run nothing; roll 1 then runs a bar adjustment, left with ESC.
    // At every roll marks go on the work area and the key legend; the frame drawn before the
    // next roll must have wiped them.
    const std::vector<int16_t> rolls = {3, 4, 4, 3, 0};
    std::size_t roll = 0;
    std::vector<uint8_t> frame; // the work area and header bar as the first frame shows them
    auto region = [] {
        std::vector<uint8_t> r;
        for (int y = 4; y <= 445; ++y)
            for (int x = 35; x <= 585; ++x)
                r.push_back(GetPixel(x, y));
        return r;
    };
    int unchanged = 0;
    headless::SetRandomHook([&](int16_t n) -> int16_t {
        if (n != 11 || roll >= rolls.size())
            return 0;
        if (roll == 0)
            frame = region();
        else
            unchanged += region() != frame;
        for (auto [x, y] :
             {std::pair{300, 200}, {37, 37}, {583, 443}, {41, 8}, {300, 12}, {60, 16}})
            PutPixel(x, y, 13);
        return rolls[roll++];
    });
    int code = RunProgram(Down + Down + Enter + Esc + Esc);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(roll, rolls.size());
    EXPECT_EQ(unchanged, 0) << "rolls that found the marks of the one before";
    std::vector<int16_t> expected = {11, 11, 11, 11, 11};
    expected.insert(expected.end(), kBarAdjustFraction.begin(), kBarAdjustFraction.end());
    EXPECT_EQ(headless::RandomRequests(), expected);
}

TEST_F(ProgramMainTest, StatisticsAndHistoryStartAgainAtEveryMenuChoice) {
    // Percent practice: a bar adjustment scored (ENTER at once), ESC on its results; then
    // percent practice again, and the script ends inside the next task.
    headless::SetRandomHook([](int16_t) -> int16_t { return 0; });
    int code = RunProgram(Down + Enter + Enter + Esc + Down + Enter);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(state.mode, Percent);
    EXPECT_EQ(state.attempts, 0);
    EXPECT_EQ(state.deviationSum, 0);
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(state.history[i], " ") << i;
    EXPECT_FALSE(state.leaveExercise);
    // The history column of the first exercise is gone with the new exercise screen.
    EXPECT_TRUE(AllColor(594, 35, 617, 446, 7));
}

TEST_F(ProgramMainTest, AfterEscInATaskTheMenuPointerStandsOnTheFirstRow) {
    headless::SetRandomHook([](int16_t) -> int16_t { return 0; });
    RunProgram(Down + Down + Enter + Esc);
    EXPECT_EQ(At(17, 20), 4); // the pointer's tip on row 1
    EXPECT_EQ(At(17, 74), 7); // not on row 3, which was chosen last time
}

} // namespace
