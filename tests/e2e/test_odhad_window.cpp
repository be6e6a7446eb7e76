// The real odhad in a real window under Xvfb, used as a pupil uses it: real key events,
// screenshots compared with what the headless backend renders for the same keys and seed.
#include "app/program_main.h"
#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "platform/palette.h"
#include "tests/e2e/xvfb_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string kOdhad = ODHAD_PATH;
const char* const kSeed = "314159";

// The 640x480 picture the headless backend shows after these keys, with the same seed.
std::vector<uint32_t> HeadlessPicture(const std::string& keys) {
    setenv("ODHAD_SEED", kSeed, 1);
    headless::Reset();
    state = ProgramState{};
    headless::ScriptKeys(keys);
    headless::RunScripted(ProgramMain);
    unsetenv("ODHAD_SEED");
    std::vector<uint32_t> picture;
    for (int i = 0; i < PictureWidth * PictureHeight; ++i)
        picture.push_back(kPalette[Framebuffer()[i]]);
    return picture;
}

LaunchOptions Seeded() {
    LaunchOptions options;
    options.env = {{"ODHAD_SEED", kSeed}};
    return options;
}

// Waits until the window shows exactly the picture.
void ExpectScreen(App& app, const PictureFit& fit, const std::vector<uint32_t>& picture,
                  const std::string& what) {
    app.WaitForScreen([&](const Screenshot& s) { return ReadPicture(s, fit) == picture; }, 5000ms,
                      what);
}

// Every pixel of the screen is a palette colour (black borders included): nothing blended.
::testing::AssertionResult Crisp(const Screenshot& shot) {
    const std::set<uint32_t> palette(std::begin(kPalette), std::end(kPalette));
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (!palette.contains(shot.At(x, y)))
                return ::testing::AssertionFailure() << "blended colour at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// The menu pointer's row from the picture: red at its tip.
int PointerRow(const std::vector<uint32_t>& picture) {
    for (int r = 1; r <= 4; ++r)
        if (picture[static_cast<std::size_t>(27 * r - 7) * PictureWidth + 17] == kPalette[4])
            return r;
    return 0;
}

class OdhadWindowTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(OdhadWindowTest, MenuAndExerciseScreenAreWhatTheProgramDraws) {
    auto [w, h] = GetParam();
    XvfbSession session(w, h);
    App app = session.Launch(kOdhad, Seeded());
    const PictureFit fit = PictureFit::Within(session.Screen());
    ExpectScreen(app, fit, HeadlessPicture(""), "the menu");
    EXPECT_TRUE(Crisp(session.TakeScreenshot()));
    app.Key("Down");
    ExpectScreen(app, fit, HeadlessPicture(keyscript::Down), "the pointer on row 2");
    app.Key("Return");
    ExpectScreen(app, fit, HeadlessPicture(keyscript::Down + keyscript::Enter),
                 "the first task of percent practice");
    EXPECT_TRUE(Crisp(session.TakeScreenshot()));
    app.Key("Escape");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5000ms), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Screens, OdhadWindowTest,
                         ::testing::Values(std::make_pair(640, 480), std::make_pair(1280, 1024)),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// At 1920x1080 the picture is doubled, not stretched by 2.25: each pixel of the menu is a 2x2
// block of its own colour, the picture centred.
TEST(OdhadWindow, MenuAt1920x1080IsDoubledPixelForPixel) {
    XvfbSession session(1920, 1080);
    App app = session.Launch(kOdhad, Seeded());
    const PictureFit fit = PictureFit::Within(session.Screen());
    ASSERT_EQ(fit.Bounds(), (Geometry{320, 60, 1280, 960}));
    const std::vector<uint32_t> menu = HeadlessPicture("");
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
                            {"SDL_VIDEODRIVER", std::nullopt},
                            {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "BGI Error: Graphics not initialized (use InitGraph)\n");
}

} // namespace
