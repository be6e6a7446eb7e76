// The real odhad in a real window under Xvfb, used as a pupil uses it: real key events,
// screenshots compared with what the headless backend renders for the same keys and seed.
#include "app/program_state.h"
#include "platform/headless/headless.h"
#include "platform/palette.h"
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/window_checks.h"
#include "tests/e2e/x_server.h"
#include "tools/driver/program_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string kOdhad = ODHAD_PATH;
const char* const kSeed = "314159";

LaunchOptions Seeded(const char* seed = kSeed) {
    LaunchOptions options;
    options.env = {{"ODHAD_SEED", seed}};
    return options;
}

// Waits until the window shows exactly the picture.
void ExpectScreen(App& app, const PictureFit& fit, const std::vector<uint32_t>& picture,
                  const std::string& what) {
    app.WaitForScreen([&](const Screenshot& s) { return ReadPicture(s, fit) == picture; }, 5000ms,
                      what);
}

// ESC back to the menu, and ESC there to end the program with 0. The menu discards the keys that
// came while the exercise still ran, so the second ESC only once the menu shows.
void LeaveAndEnd(App& app, const PictureFit& fit) {
    app.Key("Escape");
    app.WaitForScreen([&](const Screenshot& s) { return PointerRow(ReadPicture(s, fit)) == 1; },
                      5000ms, "the menu");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

class OdhadWindowTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(OdhadWindowTest, MenuAndExerciseScreenAreWhatTheProgramDraws) {
    const ScreenCase& c = GetParam();
    XvfbSession session(c.width, c.height);
    App app = session.Launch(kOdhad, Seeded());
    const PictureFit fit = PictureFit::Within(session.Screen());
    ASSERT_EQ(fit.Bounds(), c.picture);
    ExpectScreen(app, fit, headless::HeadlessPicture("", kSeed), "the menu");
    EXPECT_TRUE(Crisp(session.TakeScreenshot()));
    app.Key("Down");
    ExpectScreen(app, fit, headless::HeadlessPicture(keyscript::Down, kSeed),
                 "the pointer on row 2");
    app.Key("Return");
    ExpectScreen(app, fit, headless::HeadlessPicture(keyscript::Down + keyscript::Enter, kSeed),
                 "the first task of percent practice");
    EXPECT_TRUE(Crisp(session.TakeScreenshot()));
    LeaveAndEnd(app, fit);
}

INSTANTIATE_TEST_SUITE_P(Screens, OdhadWindowTest,
                         ::testing::ValuesIn(ScreenCases({{640, 480}, {1280, 1024}})),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// At 1920x1080 the picture is doubled, not stretched by 2.25: each pixel of the menu is a 2x2
// block of its own colour, the picture centred.
TEST(OdhadWindow, MenuAt1920x1080IsDoubledPixelForPixel) {
    XvfbSession session(1920, 1080);
    App app = session.Launch(kOdhad, Seeded());
    const PictureFit fit = PictureFit::Within(session.Screen());
    ASSERT_EQ(fit.Bounds(), ScreenCaseOf(1920, 1080).picture);
    const std::vector<uint32_t> menu = headless::HeadlessPicture("", kSeed);
    ExpectScreen(app, fit, menu, "the menu");
    const Screenshot shot = session.TakeScreenshot();
    const struct {
        const char* what;
        int x, y;
    } pixels[] = {
        {"the first box's top left corner", 21, 12},
        {"the first box's bottom right corner", 628, 31},
        {"the shadow's bottom right corner", 630, 33},
        {"the background beside the shadow", 631, 33},
        {"the pointer's tip", 17, 20},
        {"the pointer's top", 10, 17},
        {"above the pointer", 10, 16},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.what);
        const uint32_t want = menu[static_cast<std::size_t>(p.y) * PictureWidth + p.x];
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(shot.At(320 + 2 * p.x + dx, 60 + 2 * p.y + dy), want)
                    << "screen pixel " << 320 + 2 * p.x + dx << "," << 60 + 2 * p.y + dy;
    }
    // Black around the picture.
    EXPECT_EQ(shot.At(319, 540), 0u);
    EXPECT_EQ(shot.At(1600, 540), 0u);
    EXPECT_EQ(shot.At(960, 59), 0u);
    EXPECT_EQ(shot.At(960, 1020), 0u);
    EXPECT_TRUE(Crisp(shot));
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

// A finger resting on Enter confirms one answer: its auto-repeat neither leaves the results nor
// scores attempts at the next task's starting answer. The space bar then moves on.
TEST(OdhadWindow, AHeldEnterScoresOneAttemptAndTheSpaceBarMovesOn) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad, Seeded());
    const PictureFit fit = PictureFit::Within(session.Screen());
    std::string typed = keyscript::Down + keyscript::Enter;
    app.Key("Down Return");
    ExpectScreen(app, fit, headless::HeadlessPicture(typed, kSeed), "the first task");
    HoldUntilRepeated(session, app, "Return");
    typed += keyscript::Enter;
    ExpectScreen(app, fit, headless::HeadlessPicture(typed, kSeed), "the results of one attempt");
    app.Key("space");
    typed += " ";
    ExpectScreen(app, fit, headless::HeadlessPicture(typed, kSeed), "the next task");
    // One at a time: two presses of a key that the server gives at once are one held key.
    app.Key("Escape");
    typed += keyscript::Esc;
    ExpectScreen(app, fit, headless::HeadlessPicture(typed, kSeed), "the menu");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

TEST(OdhadWindow, MenuNavigationWithArrowsAndLetters) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad);
    const PictureFit fit = PictureFit::Within(session.Screen());
    struct Step {
        const char* keys;
        int row;
    };
    for (Step step : {Step{"Down", 2}, Step{"Down", 3}, Step{"Up", 2}, Step{"Up", 1}, Step{"Up", 4},
                      Step{"Down", 1}, Step{"shift+p", 2}, Step{"shift+h", 1}, Step{"shift+k", 1},
                      Step{"Right", 1}}) {
        app.Key(step.keys);
        app.WaitForScreen(
            [&](const Screenshot& s) { return PointerRow(ReadPicture(s, fit)) == step.row; },
            5000ms, std::string("the pointer on row ") + std::to_string(step.row));
    }
    app.Key("Down Down Down Return"); // Konec (<ESC>)
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

// Plays one attempt of whatever task came up, telling the task by the screen.
void PlayOneAttempt(App& app, const PictureFit& fit) {
    auto picture = ReadPicture(
        app.WaitForScreen([](const Screenshot&) { return true; }, 1000ms, "a screen"), fit);
    auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y) * PictureWidth + x]; };
    if (at(441, 7) == kPalette[0])
        app.Key("4 2 Return"); // an estimate's answer field
    else if (at(281, 7) == kPalette[0])
        app.Key("1 Return 3 Return"); // a fraction's numerator field
    else
        app.Key("Up Return"); // an adjustment
    // The results: the history column appears.
    app.WaitForScreen(
        [&](const Screenshot& s) {
            auto p = ReadPicture(s, fit);
            return p[37 * PictureWidth + 600] != kPalette[7] &&
                   p[36 * PictureWidth + 600] == kPalette[15];
        },
        5000ms, "the results");
}

TEST(OdhadWindow, EachKindOfPracticeIsPlayedToItsResultsAndBack) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad);
    const PictureFit fit = PictureFit::Within(session.Screen());
    for (int kind = 1; kind <= 3; ++kind) {
        for (int i = 1; i < kind; ++i)
            app.Key("Down");
        app.Key("Return");
        // The exercise screen: its header bar outline.
        app.WaitForScreen(
            [&](const Screenshot& s) {
                return ReadPicture(s, fit)[4 * PictureWidth + 300] == kPalette[1];
            },
            5000ms, "the exercise screen");
        PlayOneAttempt(app, fit);
        app.Key("Escape");
        app.WaitForScreen([&](const Screenshot& s) { return PointerRow(ReadPicture(s, fit)) == 1; },
                          5000ms, "the menu again");
    }
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

TEST(OdhadWindow, ClosingTheWindowInATaskOrOnTheResultsEndsWithZero) {
    for (bool onResults : {false, true}) {
        XvfbSession session(640, 480);
        App app = session.Launch(kOdhad);
        const PictureFit fit = PictureFit::Within(session.Screen());
        app.Key("Down Return");
        app.WaitForScreen(
            [&](const Screenshot& s) {
                return ReadPicture(s, fit)[4 * PictureWidth + 300] == kPalette[1];
            },
            5000ms, "the exercise screen");
        if (onResults)
            PlayOneAttempt(app, fit);
        app.Close();
        EXPECT_EQ(app.WaitExit(5000ms), 0)
            << (onResults ? "on the results " : "in a task ") << app.Proc().Report();
    }
}

TEST(OdhadWindow, WithoutADisplayItSaysSoAndEndsWithOne) {
    RunResult r = e2e::Run({kOdhad}, 10000ms,
                           {{"DISPLAY", std::nullopt},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"XDG_RUNTIME_DIR", std::nullopt}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "BGI Error: Graphics not initialized (use InitGraph)\n");
}

// The X server goes away under the program (the session ends, the server crashes): the program
// says so in its one line and ends with 1, as when there is no display.
TEST(OdhadWindow, TheXServerGoneEndsItWithOneLineAndCodeOne) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad, Seeded());
    app.Key("Down Return");
    session.KillServer();
    EXPECT_EQ(app.WaitExit(5000ms), 1) << app.Proc().Report();
    EXPECT_EQ(app.Proc().Stderr(), "BGI Error: Graphics not initialized (use InitGraph)\n");
}

// Without the memory for the picture on a large screen (a limit on the process's memory), the
// program says so in its one line and ends with 1: never a black screen that takes keys blind.
TEST(OdhadWindow, WithoutMemoryForThePictureItSaysSoAndEndsWithOne) {
    XvfbSession session(3840, 2160);
    // What the program takes there, its picture (2560x1920, 4 bytes a pixel) among it.
    App measured = session.Launch(kOdhad, Seeded());
    const long peakKiB = StatusKiB(measured.Proc().Pid(), "VmPeak");
    ASSERT_GT(peakKiB, 0);
    measured.Key("Escape");
    ASSERT_EQ(measured.WaitExit(5000ms), 0);
    // Room for all of it but half the picture.
    constexpr long kPictureKiB = 2560L * 1920 * 4 / 1024;
    const long limit = (peakKiB - kPictureKiB / 2) * 1024;
    Process limited = session.Start("prlimit", [&] {
        LaunchOptions options;
        options.args = {"--as=" + std::to_string(limit), "--", kOdhad};
        return options;
    }());
    EXPECT_EQ(limited.WaitExit(10000ms), 1) << limited.Report();
    EXPECT_EQ(limited.Stderr(), "BGI Error: Graphics not initialized (use InitGraph)\n");
}

// --- Keys as a pupil presses them, and the waits ----------------------------------------------

using namespace keyscript;

// Seeds whose first task of percent practice (Down, Enter in the menu) is of one kind.
constexpr const char* kBarAdjustSeed = "32"; // a bar of 500 pixels
constexpr const char* kPieAdjustSeed = "16";
constexpr const char* kBarEstimateSeed = "28";

TEST(OdhadWindow, TheNumberRowTypesDigitsOnACzechLayoutWithOrWithoutShift) {
    XvfbSession session(640, 480);
    session.SetKeyboardLayout("cz");
    App app = session.Launch(kOdhad, Seeded(kBarEstimateSeed));
    const PictureFit fit = PictureFit::Within(session.Screen());
    std::string keys = Down + Enter;
    app.Key("Down Return");
    ExpectScreen(app, fit, headless::HeadlessPicture(keys, kBarEstimateSeed), "the typed task");
    // Without Shift these keys give "č ě" on this layout; the pupil means 4 and 2.
    const std::pair<const char*, const char*> ways[] = {
        {"ccaron ecaron", "the number row"},
        {"BackSpace shift+ccaron shift+ecaron", "the number row with Shift"},
        {"BackSpace Num_Lock KP_Left KP_Down Num_Lock", "the keypad"},
    };
    for (const auto& [xkeys, what] : ways) {
        keys += keys.size() > 3 ? Backspace + "42" : "42";
        app.Key(xkeys);
        ExpectScreen(app, fit, headless::HeadlessPicture(keys, kBarEstimateSeed),
                     std::string("42 typed with ") + what);
    }
    app.Key("Return");
    ExpectScreen(app, fit, headless::HeadlessPicture(keys + Enter, kBarEstimateSeed),
                 "the results of 42");
    LeaveAndEnd(app, fit);
}

TEST(OdhadWindow, AHeldEscLeavesTheTaskForTheMenuAndNoFurther) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad, Seeded());
    const PictureFit fit = PictureFit::Within(session.Screen());
    app.Key("Down Return");
    ExpectScreen(app, fit, headless::HeadlessPicture(Down + Enter, kSeed), "the first task");
    // Held for well over the server's auto-repeat delay: a dozen repeats or more.
    app.KeyDown("Escape");
    std::this_thread::sleep_for(1500ms);
    app.KeyUp("Escape");
    ExpectScreen(app, fit, headless::HeadlessPicture(Down + Enter + Esc, kSeed), "the menu");
    std::this_thread::sleep_for(200ms);
    ASSERT_FALSE(app.Proc().Exited()) << app.Proc().Report();
    app.Key("Down");
    ExpectScreen(app, fit, headless::HeadlessPicture(Down + Enter + Esc + Down, kSeed),
                 "the pointer on row 2");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

TEST(OdhadWindow, NoKeyTypedWhileTheProgramStalledIsLost) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad, Seeded(kBarAdjustSeed));
    const PictureFit fit = PictureFit::Within(session.Screen());
    app.Key("Down Return");
    ExpectScreen(app, fit, headless::HeadlessPicture(Down + Enter, kBarAdjustSeed),
                 "the bar to adjust");
    // A busy machine stops the program while an arrow is held: 300 arrows give 600 codes, more
    // than the key buffer holds, and ENTER comes behind them.
    app.Proc().Signal(SIGSTOP);
    // A key of one code first (a small s does nothing here), so that the buffer's room is odd
    // when the arrows' two codes come.
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "2", "s"};
    std::string keys = Down + Enter + "s";
    for (int i = 0; i < 300; ++i) {
        argv.push_back("Up");
        keys += Up;
    }
    argv.push_back("Return");
    session.Tool(argv, 30000ms);
    app.Proc().Signal(SIGCONT);
    ExpectScreen(app, fit, headless::HeadlessPicture(keys + Enter, kBarAdjustSeed),
                 "the bar 300 pixels longer, scored");
    LeaveAndEnd(app, fit);
}

// The states in which the program waits for a key: the polling loops of the menu, the two
// adjustments and the results, and the blocking read of a typed answer.
struct WaitCase {
    const char* name;
    const char* seed;
    const char* xkeys;
    std::string keys;
};

std::vector<WaitCase> Waits() {
    return {
        {"menu", kSeed, "Down", Down},
        {"bar task", kBarAdjustSeed, "Down Return", Down + Enter},
        {"pie task", kPieAdjustSeed, "Down Return", Down + Enter},
        {"typed answer", kBarEstimateSeed, "Down Return 4", Down + Enter + "4"},
        // Two presses of a key that the server gives at once are one held key, which would
        // count once: the keypad's Enter is another key.
        {"results", kBarAdjustSeed, "Down Return KP_Enter", Down + Enter + Enter},
    };
}

TEST(OdhadWindow, EveryWaitSleepsWithoutWakingAndEndsOnSigtermOrTheCloseRequest) {
    XvfbSession session(640, 480);
    const PictureFit fit = PictureFit::Within(session.Screen());
    for (const WaitCase& c : Waits()) {
        for (bool close : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (close ? ", closed" : ", SIGTERM"));
            App app = session.Launch(kOdhad, Seeded(c.seed));
            app.Key(c.xkeys);
            ExpectScreen(app, fit, headless::HeadlessPicture(c.keys, c.seed), c.name);
            if (!close) {
                // Settled into the wait; then a timer would wake it 20 times a second.
                std::this_thread::sleep_for(300ms);
                long before = WakeUps(app.Proc().Pid());
                std::this_thread::sleep_for(2000ms);
                EXPECT_LE(WakeUps(app.Proc().Pid()) - before, 2) << "wake-ups in 2 s";
                app.Proc().Signal(SIGTERM);
            } else {
                app.Close();
            }
            EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
            EXPECT_EQ(app.Proc().Stderr(), "");
        }
    }
}

} // namespace
