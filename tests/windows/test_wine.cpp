// The Windows program under Wine on Xvfb, used as a pupil uses it: real key events, screenshots
// compared pixel for pixel with what the headless backend renders for the same keys and seed;
// and a probe on the same backend for the codes that keys give and how the picture is shown.
#include "platform/palette.h"
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/window_checks.h"
#include "tests/e2e/x_server.h"
#include "tests/windows/wine_prefix.h"
#include "tools/driver/program_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string kWine = ODHAD_WINE;
const std::string kExe = ODHAD_WINDOWS_EXE;
const std::string kProbe = ODHAD_WINDOWS_PROBE;
const char* const kSeed = "271828";
constexpr const char* kGraphicsError = "BGI Error: Graphics not initialized (use InitGraph)\r\n";

// --- The program, screen by screen --------------------------------------------------------

class WineProgram : public ::testing::TestWithParam<ScreenCase> {};

// Keys as xdotool names them, and the codes the headless backend gets for them.
struct Keys {
    std::string names;
    std::string codes;
};

const Keys kDown{"Down", std::string("\0P", 2)};
const Keys kUp{"Up", std::string("\0H", 2)};
const Keys kEnter{"Return", "\r"};
const Keys kEsc{"Escape", "\x1b"};

TEST_P(WineProgram, MenuAndAnAttemptInEachKindArePixelForPixelTheHeadlessScreens) {
    const ScreenCase& c = GetParam();
    XvfbSession session(c.width, c.height);
    // Whole-number scales, centred.
    const PictureFit fit = PictureFit::Within(session.Screen());
    ASSERT_EQ(fit.Bounds(), c.picture);
    wine::Prefix prefix;
    LaunchOptions options = prefix.Options(kExe);
    options.env.push_back({"ODHAD_SEED", kSeed});
    App app = session.Launch(kWine, options);

    std::string typed;
    // The whole screen after the keys: the picture where it belongs, black around it.
    auto expect = [&](const std::string& what) {
        const std::vector<uint32_t> picture = headless::HeadlessPicture(typed, kSeed);
        std::optional<Screenshot> last;
        try {
            app.WaitForScreen(
                [&](const Screenshot& shot) {
                    last = shot;
                    return ReadPicture(shot, fit) == picture;
                },
                10s, what);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.what();
            throw;
        }
        EXPECT_TRUE(ShowsExactly(*last, fit, picture, session.Screen())) << what;
        return picture;
    };
    auto press = [&](const Keys& keys, const std::string& what) {
        app.Key(keys.names);
        typed += keys.codes;
        return expect(what);
    };

    expect("the menu");
    EXPECT_TRUE(Crisp(session.TakeScreenshot()));
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE("kind of practice " + std::to_string(kind));
        for (int i = 1; i < kind; ++i)
            press(kDown, "the pointer moved down");
        auto task = press(kEnter, "the first task");
        auto at = [&](int x, int y) {
            return task[static_cast<std::size_t>(y) * PictureWidth + x];
        };
        // Tell the task by its screen, as a pupil does, and answer it.
        if (at(441, 7) == kPalette[0]) {
            press({"4 2 Return", "42\r"}, "the results of an estimate");
        } else if (at(281, 7) == kPalette[0]) {
            press({"1 Return", "1\r"}, "the denominator field");
            press({"3 Return", "3\r"}, "the results of a fraction");
        } else {
            press(kUp, "one step more");
            press({"Left Left", std::string("\0K\0K", 4)}, "two fast steps");
            press(kEnter, "the results of an adjustment");
        }
        EXPECT_TRUE(Crisp(session.TakeScreenshot()));
        press(kEsc, "the menu again");
    }
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Screens, WineProgram,
                         ::testing::ValuesIn(ScreenCases({{640, 480}, {1920, 1080}})),
                         ScreenName());

// Started and waiting in the menu.
App LaunchProgram(XvfbSession& session, const wine::Prefix& prefix) {
    LaunchOptions options = prefix.Options(kExe);
    options.env.push_back({"ODHAD_SEED", kSeed});
    return session.Launch(kWine, options);
}

void ExpectPicture(App& app, const PictureFit& fit, const std::string& codes,
                   const std::string& what) {
    const std::vector<uint32_t> picture = headless::HeadlessPicture(codes, kSeed);
    app.WaitForScreen([&](const Screenshot& s) { return ReadPicture(s, fit) == picture; }, 10s,
                      what);
}

TEST(WineProgramEnd, EscInTheMenuEndsWithZero) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    App app = LaunchProgram(session, prefix);
    ExpectPicture(app, {1, 0, 0}, "", "the menu");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
    EXPECT_EQ(app.Proc().Stderr(), "");
}

TEST(WineProgramEnd, ClosingTheWindowInTheMenuOrInATaskEndsWithZero) {
    for (bool inTask : {false, true}) {
        SCOPED_TRACE(inTask ? "in a task" : "in the menu");
        XvfbSession session(640, 480);
        wine::Prefix prefix;
        App app = LaunchProgram(session, prefix);
        if (inTask) {
            app.Key("Down Return");
            ExpectPicture(app, {1, 0, 0}, kDown.codes + kEnter.codes, "the first task");
        }
        app.Close();
        EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
        EXPECT_EQ(app.Proc().Stderr(), "");
    }
}

TEST(WineProgramEnd, AHeldEscLeavesTheTaskButNotTheProgram) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    App app = LaunchProgram(session, prefix);
    app.Key("Return");
    ExpectPicture(app, {1, 0, 0}, kEnter.codes, "the first task");
    app.KeyDown("Escape");
    std::this_thread::sleep_for(1500ms); // well past the server's auto-repeat delay
    app.KeyUp("Escape");
    ExpectPicture(app, {1, 0, 0}, kEnter.codes + kEsc.codes, "the menu");
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(app.Proc().Exited()) << app.Proc().Report();
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

// A finger resting on Enter confirms one answer: its auto-repeat neither leaves the results nor
// scores attempts at the next task's starting answer. The space bar then moves on.
TEST(WineProgramKeys, AHeldEnterScoresOneAttemptAndTheSpaceBarMovesOn) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    App app = LaunchProgram(session, prefix);
    std::string typed = kDown.codes + kEnter.codes;
    app.Key("Down Return");
    ExpectPicture(app, {1, 0, 0}, typed, "the first task");
    HoldUntilRepeated(session, app, "Return", 10s);
    typed += kEnter.codes;
    ExpectPicture(app, {1, 0, 0}, typed, "the results of one attempt");
    app.Key("space");
    typed += " ";
    ExpectPicture(app, {1, 0, 0}, typed, "the next task");
    // One at a time: two presses of a key that the server gives at once are one held key.
    app.Key("Escape");
    typed += kEsc.codes;
    ExpectPicture(app, {1, 0, 0}, typed, "the menu");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

TEST(WineProgramEnd, WithoutADisplayItSaysSoAndEndsWithOne) {
    wine::Prefix prefix;
    EnvChanges env = prefix.Env();
    env.push_back({"DISPLAY", std::nullopt});
    env.push_back({"WAYLAND_DISPLAY", std::nullopt});
    RunResult r = e2e::Run({kWine, kExe}, 60000ms, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, kGraphicsError);
    EXPECT_EQ(r.out, "");
}

// The window carries the program's icon from the exe's resources (the desktop's task bar shows
// it): the pie drawn in the palette's blue and white, not Wine's own.
TEST(WineProgramEnd, TheWindowHasTheProgramsIcon) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    App app = LaunchProgram(session, prefix);
    RunResult r = session.Tool({"xprop", "-id", app.Window(), "-notype", "32c", "_NET_WM_ICON"});
    // "_NET_WM_ICON = w, h, pixels..., w, h, pixels...", each pixel as ARGB.
    std::vector<uint32_t> values;
    std::istringstream in(r.out.substr(r.out.find('=') + 1));
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(static_cast<uint32_t>(std::stoul(item)));
    std::set<uint32_t> opaque;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (std::size_t i = 0; i + 2 <= values.size();) {
        const uint32_t w = values[i];
        const uint32_t h = values[i + 1];
        ASSERT_LE(i + 2 + std::size_t(w) * h, values.size()) << r.out.substr(0, 200);
        sizes.emplace_back(w, h);
        for (std::size_t k = 0; k < std::size_t(w) * h; ++k)
            if ((values[i + 2 + k] >> 24) == 0xFF)
                opaque.insert(values[i + 2 + k] & 0xFFFFFF);
        i += 2 + std::size_t(w) * h;
    }
    EXPECT_FALSE(sizes.empty()) << r.out.substr(0, 200);
    EXPECT_TRUE(opaque.contains(kPalette[1]));
    EXPECT_TRUE(opaque.contains(kPalette[15]));
    for (uint32_t rgb : opaque)
        EXPECT_TRUE(std::find(std::begin(kPalette), std::end(kPalette), rgb) != std::end(kPalette))
            << Hex(rgb) << " is no colour of the program's icon";
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

// Started from a terminal, the program has a console (Wine makes one of the terminal, as Windows
// gives one to cmd.exe and lends it to the programs started there): the line must reach it.
TEST(WineProgramEnd, WithoutADisplayItSaysSoOnTheConsoleItWasStartedFrom) {
    const std::string exe = "'" + kWine + "' '" + kExe + "'";
    const std::string fromCmd = "'" + kWine + "' cmd /c '" + wine::WindowsPath(kExe) + "'";
    for (const std::string& command : {exe, fromCmd}) {
        SCOPED_TRACE(command);
        wine::Prefix prefix;
        EnvChanges env = prefix.Env();
        env.push_back({"DISPLAY", std::nullopt});
        env.push_back({"WAYLAND_DISPLAY", std::nullopt});
        // script(1) runs it on a terminal of its own and ends with its exit code.
        RunResult r = e2e::Run({"script", "--quiet", "--return", "--command", command, "/dev/null"},
                               60000ms, env);
        if (command == exe) {
            EXPECT_EQ(r.exitCode, 1); // cmd.exe gives its own
        }
        // The console's own control sequences and line ends aside, exactly the one line.
        std::string text;
        for (std::size_t i = 0; i < r.out.size(); ++i) {
            if (r.out[i] == '\x1b') {
                while (i < r.out.size() && !std::isalpha(static_cast<unsigned char>(r.out[i])))
                    ++i;
                continue;
            }
            if (r.out[i] != '\r')
                text.push_back(r.out[i]);
        }
        EXPECT_EQ(text, "BGI Error: Graphics not initialized (use InitGraph)\n") << r.out;
    }
}

// --- The probe: the picture and the codes ---------------------------------------------------

// The probe under Wine, its frame's file named as Windows names it.
App LaunchProbe(XvfbSession& session, const wine::Prefix& prefix, const TempDir& dir,
                const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {wine::WindowsPath(ProbeFrameFile(dir))};
    args.insert(args.end(), more.begin(), more.end());
    return session.Launch(kWine, prefix.Options(kProbe, args));
}

class WinePicture : public ::testing::TestWithParam<ScreenCase> {};

// The corners of the picture in their colours and black just outside, the screen crisp, and
// every screen pixel exactly as the window shows it on Linux (at a fraction of a scale too).
TEST_P(WinePicture, FillsTheScreenAsItShould) {
    const ScreenCase& c = GetParam();
    XvfbSession session(c.width, c.height);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    const std::vector<uint32_t> frame = Colours(ReadFrame(dir));
    const Geometry& p = c.picture;
    const Screenshot shot = app.WaitForScreen(
        [&](const Screenshot& s) { return s.At(p.x, p.y) == kPalette[15]; }, 10s, "the picture");
    EXPECT_TRUE(Crisp(shot));
    EXPECT_EQ(shot.At(p.x + p.width - 1, p.y), kPalette[12]);
    EXPECT_EQ(shot.At(p.x, p.y + p.height - 1), kPalette[10]);
    EXPECT_EQ(shot.At(p.x + p.width - 1, p.y + p.height - 1), kPalette[9]);
    if (p.x > 0) {
        EXPECT_EQ(shot.At(p.x - 1, p.y), 0u);
        EXPECT_EQ(shot.At(p.x + p.width, p.y), 0u);
    }
    if (p.y > 0) {
        EXPECT_EQ(shot.At(p.x, p.y - 1), 0u);
        EXPECT_EQ(shot.At(p.x, p.y + p.height), 0u);
    }
    EXPECT_TRUE(ShowsExactly(shot, PictureFit::Within(session.Screen()), frame, session.Screen()));
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Screens, WinePicture,
                         ::testing::ValuesIn(ScreenCases({
                             {640, 480},   // 1:1
                             {1280, 1024}, // 2x, bars above and below
                             {1920, 1080}, // 2x, not 2.25x
                             {1366, 768},  // below 2x: the whole height
                         })),
                         ScreenName());

TEST(WineKeys, EveryKeyGivesItsCodesExactlyOnce) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    ExpectCodes(app, CommonKeys(), 10s);
    ExpectCodes(app,
                {
                    {"shift+h shift+p shift+k shift+m", {72, 80, 75, 77}},
                    {"0 1 2 3 4 5 6 7 8 9", Digits()},
                    // The number row gives digits with Shift too.
                    {"shift+1 shift+2 shift+9 shift+0", {'1', '2', '9', '0'}},
                    {"ctrl+s ctrl+1 ctrl+Down ctrl+space", {}},
                    // Xvfb starts with NumLock off: the keypad moves.
                    {"KP_Up KP_Down KP_Left KP_Right KP_Home KP_End KP_Prior KP_Next KP_Insert "
                     "KP_Delete KP_Begin",
                     {0, 72, 0, 80, 0, 75, 0, 77, 0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
                    {"Num_Lock", {}},
                    {"KP_Insert KP_End KP_Down KP_Next KP_Left KP_Begin KP_Right KP_Home "
                     "KP_Up KP_Prior",
                     Digits()},
                    {"KP_Add KP_Subtract KP_Multiply KP_Divide", {'+', '-', '*', '/'}},
                    {"Num_Lock", {}},
                    {"KP_Up", {0, 72}},
                    {"S0s", {83, 48, 115}, Send::Text},
                },
                10s);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
    EXPECT_EQ(CompleteLines(app.Proc().Stdout()).back(), "27\r");
}

TEST(WineKeys, CzechLayoutGivesDigitsOnTheNumberRowAndKamenickyLetters) {
    XvfbSession session(640, 480);
    session.SetKeyboardLayout("cz");
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    // AltGr is left out: Wine does not report the X server's AltGr as Windows does, Ctrl with
    // right Alt, and it makes a key's character with the AltGr state of the last key event it
    // has read rather than that key's own, so that AltGr+e gives an "e" whenever the program
    // reads the events after AltGr's release came.
    ExpectCodes(app,
                {
                    // The number row without Shift: + ě š č ř ž ý á í é on this layout.
                    {"plus ecaron scaron ccaron rcaron zcaron yacute aacute iacute eacute",
                     {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}},
                    {"0 1 2 3 4 5 6 7 8 9", Digits()}, // with Shift on this layout
                    {"uring uacute", {150, 163}},
                    {"shift+uring shift+uacute", {'"', '/'}},
                    {"z y", {'z', 'y'}},
                    // The section sign, which has no Kamenicky code, by the key's number: the
                    // key beside ů gives it without a modifier (xdotool would take AltGr+Shift+w
                    // for "section").
                    {"48", {}},
                    // Ctrl with the number row stays a shortcut.
                    {"ctrl+ecaron", {}},
                },
                10s);
}

TEST(WineKeys, HeldKeysRepeatWithOrWithoutACharacter) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    ExpectHeldKeysRepeat(app,
                         {
                             {"Down", {0, 80}},
                             {"BackSpace", {8}},
                             {"a", {'a'}},
                             {"4", {'4'}},
                         },
                         10s);
}

// The table of key cases that every backend's tests run, on each of its layouts; AltGr is left
// out, as Wine does not report the X server's AltGr as Windows does, Ctrl with right Alt.
class WineKeyTable : public ::testing::TestWithParam<std::string> {};

TEST_P(WineKeyTable, GivesTheCodesOfTheKeyCases) {
    XvfbSession session(640, 480);
    session.SetKeyboardLayout(GetParam());
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir, {"--every-key"});
    std::vector<key_cases::KeyCase> cases;
    for (const key_cases::KeyCase& c : KeyCases())
        if (c.layout == GetParam() && !c.Has("altgr"))
            cases.push_back(c);
    ASSERT_FALSE(cases.empty());
    ExpectKeyCases(session, app, cases, 10s);
    app.Close();
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Layouts, WineKeyTable, ::testing::Values("us", "cz"),
                         [](const auto& info) { return info.param; });

// A stall (a busy school PC) while keys come: more codes than the key buffer holds must wait in
// the message queue, none dropped, the key behind them included.
TEST(WineKeys, NoKeyIsLostAfterAStall) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    constexpr int kArrows = 300; // 600 codes
    // A key of one code first, so that the buffer's room is odd when the arrows' two codes come.
    std::string keys = "a ";
    for (int i = 0; i < kArrows; ++i)
        keys += "Down ";
    app.Proc().Signal(SIGSTOP);
    try {
        app.Key(keys + "Return x");
    } catch (...) {
        app.Proc().Signal(SIGCONT);
        throw;
    }
    app.Proc().Signal(SIGCONT);
    app.Proc().WaitForStdout(
        [](const std::string& out) {
            auto lines = CompleteLines(out);
            return !lines.empty() && lines.back() == "120\r";
        },
        30s, "the marker key");
    std::vector<int> expected = {'a'};
    for (int i = 0; i < kArrows; ++i) {
        expected.push_back(0);
        expected.push_back(80);
    }
    expected.push_back(13);
    expected.push_back('x');
    auto lines = CompleteLines(app.Proc().Stdout());
    EXPECT_EQ(Codes(lines, 0, lines.size()), expected);
}

class WineWindowMode : public ::testing::TestWithParam<WindowCase> {};

// The probe's window over the whole screen with its picture; what names the moment.
void ExpectFullScreen(XvfbSession& session, App& app, const std::vector<uint32_t>& frame,
                      const std::string& what) {
    WaitForGeometry(
        app, [&](const Geometry& g) { return g == session.Screen(); }, what, 10s);
    const PictureFit full = PictureFit::Within(session.Screen());
    app.WaitForScreen(
        [&](const Screenshot& s) {
            return static_cast<bool>(ShowsExactly(s, full, frame, session.Screen()));
        },
        10s, "the picture on the whole screen (" + what + ")");
}

// A key and Esc end the probe with 0, the probe having read just those.
void ExpectEndAfterAKey(App& app) {
    app.Key("a Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
    EXPECT_EQ(app.Proc().Stdout(), "97\r\n27\r\n");
}

void ExpectFullScreenThenEnd(XvfbSession& session, App& app, const std::vector<uint32_t>& frame,
                             const std::string& what) {
    ExpectFullScreen(session, app, frame, what);
    ExpectEndAfterAKey(app);
}

TEST_P(WineWindowMode, F11SwitchesToAWindowAndBackWithoutTheProgramSeeingAKey) {
    const WindowCase& c = GetParam();
    XvfbSession session(c.width, c.height);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    const std::vector<uint32_t> frame = Colours(ReadFrame(dir));

    app.Key("F11");
    WaitForGeometry(
        app,
        [&](const Geometry& g) { return g.width == c.windowWidth && g.height == c.windowHeight; },
        std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight), 10s);
    // Where the window is now: the window manager may still move it after the size changed.
    app.WaitForScreen(
        [&](const Screenshot& s) {
            const Geometry window = app.WindowGeometry();
            const PictureFit inWindow{double(c.windowWidth / PictureWidth), window.x, window.y};
            return static_cast<bool>(ShowsExactly(s, inWindow, frame, window));
        },
        10s, "the picture in the window");

    app.Key("F11");
    ExpectFullScreenThenEnd(session, app, frame, "full screen");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WineWindowMode,
    ::testing::Values(WindowCase{1280, 1024, 640, 480},   // twice the picture and a frame: too big
                      WindowCase{1920, 1440, 1280, 960},  // room for twice the picture
                      WindowCase{3840, 2160, 1280, 960}), // room for more, but twice at most
    ScreenName());

// Ctrl, Alt or the logo key with F11 make a shortcut, which switches nothing, as in the window
// on Linux.
TEST(WineWindowModeShortcuts, F11WithModifiersSwitchesNothing) {
    XvfbSession session(1280, 1024);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    const std::vector<uint32_t> frame = Colours(ReadFrame(dir));
    // Had any shortcut switched, the four presses would end in full screen again.
    app.Key("ctrl+F11 alt+F11 super+F11 F11");
    WaitForGeometry(
        app, [](const Geometry& g) { return g.width == PictureWidth && g.height == PictureHeight; },
        "a 640x480 window after the one plain F11", 10s);
    app.Key("F11");
    ExpectFullScreenThenEnd(session, app, frame, "full screen");
}

// A held F11 gives its press and then repeats, which switch nothing: one switch for an odd number
// of presses in all and for an even one.
class WineF11Held : public ::testing::TestWithParam<int> {};

TEST_P(WineF11Held, SwitchesOnceHoweverOftenItRepeats) {
    XvfbSession session(1280, 1024);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    const std::vector<uint32_t> frame = Colours(ReadFrame(dir));
    HoldForPresses(session, app, "F11", GetParam());
    WaitForGeometry(
        app, [](const Geometry& g) { return g.width == PictureWidth && g.height == PictureHeight; },
        "a 640x480 window after the one switch", 10s);
    // Settled there: a late switch would still move it.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(app.WindowGeometry().width, PictureWidth);
    app.Key("F11");
    ExpectFullScreenThenEnd(session, app, frame, "full screen");
}

INSTANTIATE_TEST_SUITE_P(Presses, WineF11Held, ::testing::Values(5, 6),
                         [](const auto& info) { return std::to_string(info.param) + "Presses"; });

// Wine takes a window manager's answer to a request made before the last switch for the
// window's new place, and so a switch to full screen could end in a smaller window (under load,
// when the answers come late). Full screen is the program's mode: whatever moves the window off
// the screen meanwhile, it goes back over all of it, the picture with it.
TEST(WineFullScreen, AWindowMadeSmallerBehindTheProgramsBackGoesBackOverTheScreen) {
    XvfbSession session(1280, 1024);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    const std::vector<uint32_t> frame = Colours(ReadFrame(dir));
    // Twice: the window goes back every time, not only the first.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("made smaller " + std::to_string(time) + " times");
        // While the program does not run, the window manager takes the window off full screen
        // and makes it the size of the picture.
        app.Proc().Signal(SIGSTOP);
        try {
            session.Tool({"wmctrl", "-i", "-r", app.Window(), "-b", "remove,fullscreen"});
            session.Tool({"xdotool", "windowsize", app.Window(), "640", "480"});
            WaitForGeometry(
                app, [&](const Geometry& g) { return g.width == 640 && g.height == 480; },
                "640x480 while the program is stopped", 10s);
        } catch (...) {
            app.Proc().Signal(SIGCONT);
            throw;
        }
        app.Proc().Signal(SIGCONT);
        ExpectFullScreen(session, app, frame, "full screen again");
    }
    ExpectEndAfterAKey(app);
}

// On a screen as small as the picture a framed window cannot show it 1:1: it shrinks to what fits,
// the whole picture still in it, never cropped.
TEST(WineWindowModeSmall, OnAScreenOfThePicturesSizeTheWindowShowsAllOfIt) {
    XvfbSession session(640, 480);
    wine::Prefix prefix;
    TempDir dir;
    App app = LaunchProbe(session, prefix, dir);
    app.Key("F11");
    WaitForGeometry(
        app, [&](const Geometry& g) { return g.width > 0 && g.width < PictureWidth; },
        "smaller than the screen", 10s);
    // Where the window is once it shows the picture: the window manager may still move it.
    Geometry g;
    const Screenshot shot = app.WaitForScreen(
        [&](const Screenshot& s) {
            g = app.WindowGeometry();
            return g.x >= 0 && g.y >= 0 && g.x < s.Width() && g.y < s.Height() &&
                   s.At(g.x, g.y) == kPalette[15];
        },
        10s, "the picture in the window");
    EXPECT_LE(g.x + g.width, session.Width());
    EXPECT_LE(g.y + g.height, session.Height());
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_NEAR(g.height, g.width * 3 / 4, 1);
    // The picture's corners in their colours.
    EXPECT_EQ(shot.At(g.x + g.width - 1, g.y), kPalette[12]);
    EXPECT_EQ(shot.At(g.x, g.y + g.height - 1), kPalette[10]);
    EXPECT_EQ(shot.At(g.x + g.width - 1, g.y + g.height - 1), kPalette[9]);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
}

// The frame the window manager puts around the window: the widths of its left, right, top and
// bottom edges, the title bar in the top one.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

FrameExtents ReadFrameExtents(const XvfbSession& session, const App& app) {
    RunResult r = session.Tool({"xprop", "-id", app.Window(), "-notype", "_NET_FRAME_EXTENTS"});
    FrameExtents e;
    const auto at = r.out.find('=');
    if (at == std::string::npos || std::sscanf(r.out.c_str() + at + 1, "%d , %d , %d , %d", &e.left,
                                               &e.right, &e.top, &e.bottom) != 4)
        return {};
    return e;
}

// After F11 to a window, the first click on the title bar's close button ends the program with
// 0, as a teacher closes it. (Wine confines the pointer to a full-screen window; a confinement
// left over from full screen took that click for itself.)
TEST(WineWindowModeClose, AfterF11TheFirstClickOnTheCloseButtonEndsWithZero) {
    XvfbSession session(1280, 1024);
    wine::Prefix prefix;
    App app = LaunchProgram(session, prefix);
    ExpectPicture(app, {2, 0, 32}, "", "the menu on the whole screen");
    app.Key("F11");
    WaitForGeometry(
        app, [](const Geometry& g) { return g.width == PictureWidth && g.height == PictureHeight; },
        "640x480", 10s);
    // The close button is the title bar's last, a square as high as the bar, at its right end.
    int x = 0;
    int y = 0;
    const std::vector<uint32_t> menu = headless::HeadlessPicture("", kSeed);
    app.WaitForScreen(
        [&](const Screenshot& s) {
            const Geometry window = app.WindowGeometry();
            const FrameExtents frame = ReadFrameExtents(session, app);
            if (frame.top < 8)
                return false;
            x = window.x + window.width + frame.right - frame.top / 2;
            y = window.y - frame.top / 2;
            return x < s.Width() && y >= 0 && s.At(x, y) != 0 &&
                   ReadPicture(s, {1, window.x, window.y}) == menu;
        },
        10s, "the menu in a framed window");
    session.Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    try {
        EXPECT_EQ(app.WaitExit(10s), 0) << app.Proc().Report();
    } catch (const Failure& failure) {
        session.Tool({"xdotool", "click", "1"});
        const bool second = [&] {
            try {
                app.WaitExit(10s);
                return true;
            } catch (const Failure&) {
                return false;
            }
        }();
        FAIL() << "the first click on the close button at " << x << "," << y
               << " did not end the program; "
               << (second ? "a second click did" : "nor did a second one") << "\n"
               << failure.what();
    }
    EXPECT_EQ(app.Proc().Stderr(), "");
}

} // namespace
