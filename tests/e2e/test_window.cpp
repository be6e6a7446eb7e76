// The window backend in a real X display: what the screen shows, which codes real key events
// give, and how the program ends.
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/window_checks.h"
#include "tests/e2e/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string kProbe = WINDOW_PROBE_PATH;
constexpr const char* kGraphicsError = "BGI Error: Graphics not initialized (use InitGraph)\n";

// The probe, its frame's file and then options.args as its arguments.
App LaunchProbe(XvfbSession& session, const TempDir& dir, LaunchOptions options = {}) {
    options.args.insert(options.args.begin(), ProbeFrameFile(dir));
    return session.Launch(kProbe, options);
}

// Waits for the frame in the area, which may still be moving (the window manager places a window
// after its size changes), then checks it, with the details of the last mismatch.
::testing::AssertionResult ShowsSoon(App& app, const std::vector<uint32_t>& picture,
                                     const std::function<Geometry()>& area) {
    std::optional<Screenshot> last;
    Geometry where;
    try {
        app.WaitForScreen(
            [&](const Screenshot& shot) {
                last = shot;
                where = area();
                return static_cast<bool>(
                    ShowsExactly(shot, PictureFit::Within(where), picture, where));
            },
            5s, "the frame");
        return ::testing::AssertionSuccess();
    } catch (const Failure& failure) {
        if (!last)
            throw;
        return ShowsExactly(*last, PictureFit::Within(where), picture, where) << "\n"
                                                                              << failure.what();
    }
}

// --- The picture --------------------------------------------------------------------------

class FullScreenPicture : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FullScreenPicture, IsTheDrawnFramePixelExactInPaletteColours) {
    const ScreenCase& c = GetParam();
    XvfbSession session(c.width, c.height);
    TempDir dir;
    App app = LaunchProbe(session, dir);
    std::vector<uint8_t> frame = ReadFrame(dir);
    ASSERT_EQ(std::set<uint8_t>(frame.begin(), frame.end()).size(), 16u)
        << "the probe's picture should show every colour";

    PictureFit fit = PictureFit::Within(session.Screen());
    ASSERT_EQ(fit.Bounds(), c.picture);
    Screenshot shot = session.TakeScreenshot();
    const std::vector<uint32_t> drawn = Colours(frame);
    EXPECT_TRUE(ShowsExactly(shot, fit, drawn, session.Screen()));

    // Read back the way tests of the whole program read its screens.
    EXPECT_TRUE(ReadPicture(shot, fit) == drawn);
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenPicture,
                         ::testing::ValuesIn(ScreenCases({
                             {640, 480},   // 1:1
                             {1280, 1024}, // 2x, bars above and below
                             {1440, 960},  // 2x, bars left and right
                             {1920, 1080}, // 2x, not 2.25x
                             {2560, 1440}, // 3x
                             // Below twice the picture: its full height, each pixel the
                             // picture's under its middle.
                             {1366, 768},
                         })),
                         ScreenName());

// A server that shares no memory with its clients (one on another machine, or without MIT-SHM):
// the same picture, sent over the connection.
TEST(FullScreenPictureWithoutSharedMemory, IsTheDrawnFramePixelExact) {
    XvfbSession session(1280, 1024, XvfbSession::Manager::Openbox, XvfbSession::Size::Fixed,
                        {"-extension", "MIT-SHM"});
    ASSERT_EQ(session.Tool({"xdpyinfo", "-queryExtensions"}).out.find("MIT-SHM"), std::string::npos)
        << "the server still has MIT-SHM";
    TempDir dir;
    App app = LaunchProbe(session, dir);
    const std::vector<uint32_t> drawn = Colours(ReadFrame(dir));
    const PictureFit fit = PictureFit::Within(session.Screen());
    EXPECT_TRUE(ShowsExactly(session.TakeScreenshot(), fit, drawn, session.Screen()));
    app.Key("Down");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
    EXPECT_EQ(app.Proc().Stdout(), "0\n80\n27\n");
}

class WindowMode : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowMode, F11SwitchesToAWindowAndBackWithoutTheProgramSeeingAKey) {
    const WindowCase& c = GetParam();
    XvfbSession session(c.width, c.height);
    TempDir dir;
    App app = LaunchProbe(session, dir);
    std::vector<uint8_t> frame = ReadFrame(dir);

    app.Key("F11");
    WaitForGeometry(
        app,
        [&](const Geometry& g) { return g.width == c.windowWidth && g.height == c.windowHeight; },
        std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
    EXPECT_TRUE(ShowsSoon(app, Colours(frame), [&] { return app.WindowGeometry(); }));

    app.Key("F11");
    WaitForGeometry(
        app, [&](const Geometry& g) { return g == session.Screen(); }, "full screen");
    EXPECT_TRUE(ShowsSoon(app, Colours(frame), [&] { return session.Screen(); }));

    app.Key("a Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
    EXPECT_EQ(app.Proc().Stdout(), "97\n27\n");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowMode,
    ::testing::Values(WindowCase{1280, 1024, 640, 480},   // twice the picture and a frame: too big
                      WindowCase{1920, 1440, 1280, 960}), // room for twice the picture
    ScreenName());

// --- Keys ---------------------------------------------------------------------------------

TEST(WindowKeys, EveryKeyGivesItsCodesExactlyOnce) {
    XvfbSession session(640, 480);
    TempDir dir;
    App app = LaunchProbe(session, dir);
    ExpectCodes(app, CommonKeys());
    ExpectCodes(
        app, {
                 {"0 1 2 3 4 5 6 7 8 9", Digits()},
                 {"shift+1 shift+4 shift+0", {'1', '4', '0'}}, // the digit, not "!$)"
                 {"ctrl+s ctrl+1 ctrl+Down alt+s alt+Down", {}},
                 // Xvfb starts with NumLock off: the keypad moves.
                 {"KP_Up KP_Down KP_Left KP_Right KP_Home KP_End KP_Prior KP_Next "
                  "KP_Insert KP_Delete KP_Begin",
                  {0, 72, 0, 80, 0, 75, 0, 77, 0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
                 {"Num_Lock", {}},
                 // The same keys with NumLock on: xdotool names a keypad key by its
                 // NumLock-off symbol, the server gives the digit.
                 {"KP_Insert KP_End KP_Down KP_Next KP_Left KP_Begin KP_Right KP_Home "
                  "KP_Up KP_Prior",
                  Digits()},
                 {"KP_Delete KP_Add KP_Subtract KP_Multiply KP_Divide", {'.', '+', '-', '*', '/'}},
                 {"shift+KP_Up", {0, 72}}, // Shift inverts NumLock
                 {"Num_Lock", {}},
                 {"KP_Up", {0, 72}},
                 {"S0s", {83, 48, 115}, Send::Text},
             });
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
    EXPECT_EQ(CompleteLines(app.Proc().Stdout()).back(), "27");
    EXPECT_EQ(app.Proc().Stderr(), "");
}

TEST(WindowKeys, CzechLayoutGivesDigitsOnTheNumberRowAndKamenickyCodesElsewhere) {
    XvfbSession session(640, 480);
    session.SetKeyboardLayout("cz");
    TempDir dir;
    App app = LaunchProbe(session, dir);
    // The number row, 1 to 0, by what it gives on this layout without Shift.
    const std::string row = "plus ecaron scaron ccaron rcaron zcaron yacute aacute iacute eacute";
    std::string shifted;
    std::istringstream names(row);
    for (std::string name; names >> name;)
        shifted += (shifted.empty() ? "shift+" : " shift+") + name;
    std::vector<int> rowDigits = Digits();
    std::rotate(rowDigits.begin(), rowDigits.begin() + 1, rowDigits.end()); // 1 ... 9 0
    ExpectCodes(app, {
                         {row, rowDigits},
                         {shifted, rowDigits},
                         {"Caps_Lock " + row + " Caps_Lock", rowDigits},
                         {"0 1 2 3 4 5 6 7 8 9", Digits()}, // xdotool adds Shift on this layout
                         // The keypad as everywhere: moving with NumLock off, digits with it on.
                         {"KP_Up KP_Left", {0, 72, 0, 75}},
                         {"Num_Lock KP_Insert KP_Down KP_Home Num_Lock", {'0', '2', '7'}},
                         // Letters off the number row keep their Kamenicky codes.
                         {"uring uacute shift+uacute s S shift+h z y",
                          {150, 163, '/', 's', 'S', 'H', 'z', 'y'}},
                         {"EuroSign", {}}, // no Kamenicky code
                         // Typed as text too; only letters the layout has, as xdotool types
                         // others by remapping a key for a moment, which races with the program.
                         {"úů", {163, 150}, Send::Text},
                         // Ctrl with the number row stays a shortcut; AltGr types its sign.
                         {"ctrl+ecaron", {}},
                         {"ISO_Level3_Shift+ecaron", {'@'}},
                     });
}

TEST(WindowKeys, HeldKeysRepeatWithOrWithoutACharacter) {
    XvfbSession session(640, 480);
    TempDir dir;
    App app = LaunchProbe(session, dir);
    ExpectHeldKeysRepeat(app, {
                                  {"Down", {0, 80}},
                                  {"BackSpace", {8}},
                                  {"a", {'a'}},
                              });
}

// The table of key cases that every backend's tests run, on each of its layouts.
class WindowKeyTable : public ::testing::TestWithParam<std::string> {};

TEST_P(WindowKeyTable, GivesTheCodesOfTheKeyCases) {
    XvfbSession session(640, 480);
    session.SetKeyboardLayout(GetParam());
    TempDir dir;
    LaunchOptions options;
    options.args = {"--every-key"};
    App app = LaunchProbe(session, dir, options);
    std::vector<key_cases::KeyCase> cases;
    for (const key_cases::KeyCase& c : KeyCases())
        if (c.layout == GetParam())
            cases.push_back(c);
    ASSERT_FALSE(cases.empty());
    ExpectKeyCases(session, app, cases);
    app.Close();
    EXPECT_EQ(app.WaitExit(5s), 0);
    EXPECT_EQ(app.Proc().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, WindowKeyTable, ::testing::Values("us", "cz"),
                         [](const auto& info) { return info.param; });

// --- Ending -------------------------------------------------------------------------------

struct EndCase {
    const char* how;
    std::function<void(App&)> end;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.how;
}

class WindowEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(WindowEnd, EndsTheWaitingProgramWithCodeZero) {
    XvfbSession session(640, 480);
    TempDir dir;
    App app = LaunchProbe(session, dir);
    GetParam().end(app);
    EXPECT_EQ(app.WaitExit(5s), 0);
    EXPECT_EQ(app.Proc().Stdout(), "");
    EXPECT_EQ(app.Proc().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WindowEnd,
    ::testing::Values(EndCase{"CloseRequest", [](App& app) { app.Close(); }},
                      EndCase{"Sigterm", [](App& app) { app.Proc().Signal(SIGTERM); }},
                      EndCase{"Sigint", [](App& app) { app.Proc().Signal(SIGINT); }}),
    [](const auto& info) { return std::string(info.param.how); });

// --- Without a display --------------------------------------------------------------------

// A display number that no server holds.
std::string DeadDisplay() {
    for (int n = 150;; ++n) {
        std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
}

EnvChanges NoDisplay(EnvChanges more) {
    EnvChanges env = {{"DISPLAY", std::nullopt},
                      {"WAYLAND_DISPLAY", std::nullopt},
                      {"WAYLAND_SOCKET", std::nullopt},
                      {"XDG_RUNTIME_DIR", std::nullopt}};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

TEST(WindowWithoutDisplay, FirstDrawingEndsWithTheGraphicsErrorAndCodeOne) {
    TempDir runtime;
    const std::pair<const char*, EnvChanges> cases[] = {
        {"no DISPLAY", NoDisplay({})},
        {"dead DISPLAY", NoDisplay({{"DISPLAY", DeadDisplay()}})},
        {"no DISPLAY, a runtime directory without Wayland",
         NoDisplay({{"XDG_RUNTIME_DIR", runtime.Path()}})},
        {"a WAYLAND_DISPLAY that names no compositor",
         NoDisplay({{"XDG_RUNTIME_DIR", runtime.Path()}, {"WAYLAND_DISPLAY", "wayland-0"}})},
        {"a Wayland socket that nobody listens on",
         NoDisplay({{"WAYLAND_DISPLAY", runtime.File("dead-socket")}})},
    };
    for (const auto& [name, env] : cases) {
        SCOPED_TRACE(name);
        RunResult r = e2e::Run({kProbe}, 10s, env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, kGraphicsError);
        EXPECT_EQ(r.out, "");
    }
}

// --- Idle ---------------------------------------------------------------------------------

TEST(WindowIdle, WaitingForAKeyUsesNoCpu) {
    XvfbSession session(640, 480);
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    App app = LaunchProbe(session, dir);
    auto shown = std::chrono::steady_clock::now() - start;
    RecordProperty("first_frame_ms",
                   static_cast<int>(std::chrono::duration_cast<Ms>(shown).count()));
    RecordProperty("rss_kib", static_cast<int>(app.Proc().RssKiB()));

    auto cpuBefore = app.Proc().CpuTime();
    auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    auto cpu = app.Proc().CpuTime() - cpuBefore;
    auto wall = std::chrono::steady_clock::now() - wallBefore;
    RecordProperty("idle_cpu_ms", static_cast<int>(cpu.count() / 1000));
    EXPECT_LT(cpu, wall / 20) << "CPU time while waiting in ReadKey";
}

} // namespace
