// The real odhad on desktops as schools have them: a window manager that starts just before or
// after the program or not at all, small screens, fast F11 presses, the window's class.
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/window_checks.h"
#include "tests/e2e/x_probe.h"
#include "tests/e2e/x_server.h"
#include "tools/driver/program_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string kOdhad = ODHAD_PATH;
const std::string kProbe = WINDOW_PROBE_PATH;

// Waits for the window over the whole screen with the menu in it.
void WaitForMenuInFullScreen(App& app, const XvfbSession& session, const std::string& what) {
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            return app.WindowGeometry() == session.Screen() &&
                   PointerRow(ReadPicture(shot, PictureFit::Within(session.Screen()))) == 1;
        },
        5s, what);
}

// Launch options for a window that must get the focus by itself, as from a desktop: nobody
// activates it first. With First::Frame Launch returns once the window shows anything, leaving
// what it shows to the test.
enum class First { SettledFrame, Frame };
LaunchOptions Unactivated(First first = First::SettledFrame) {
    LaunchOptions options;
    options.activate = false;
    if (first == First::Frame)
        options.ready = [](const Screenshot&) { return true; };
    return options;
}

std::string Describe(const Geometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) +
           "," + std::to_string(g.y);
}

// Openbox and no window manager at all, for the rows of a test that needs no other.
class WithOrWithoutWindowManager : public ::testing::TestWithParam<XvfbSession::Manager> {
  protected:
    // The window activated as a click would, where a window manager runs to take the click.
    App Launch(XvfbSession& session) {
        LaunchOptions options;
        options.activate = GetParam() != XvfbSession::Manager::None;
        return session.Launch(kOdhad, options);
    }
};

std::string ManagerRowName(const ::testing::TestParamInfo<XvfbSession::Manager>& info) {
    return info.param == XvfbSession::Manager::None ? "BareX" : "Openbox";
}

const auto kWithOrWithoutWindowManager =
    ::testing::Values(XvfbSession::Manager::Openbox, XvfbSession::Manager::None);

// Waits until the window covers the screen, has the keyboard focus and shows the menu with its
// pointer on the first row; nobody clicks it or activates it.
void ExpectMenuInFullScreenWithFocus(XvfbSession& session, App& app, Ms timeout) {
    const PictureFit fit = PictureFit::Within(session.Screen());
    Geometry geometry;
    std::string focus;
    try {
        app.WaitForScreen(
            [&](const Screenshot& shot) {
                geometry = app.WindowGeometry();
                focus = app.FocusedWindow();
                return geometry == session.Screen() && focus == app.Window() &&
                       PointerRow(ReadPicture(shot, fit)) == 1;
            },
            timeout, "the menu in full screen with the keyboard focus");
    } catch (const Failure& failure) {
        std::string focusInfo;
        if (focus != "none")
            focusInfo = session.Tool({"xwininfo", "-id", focus, "-tree"}, 5s).out +
                        session.Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, 5s).out +
                        session.Tool({"xprop", "-id", focus}, 5s).out;
        FAIL() << failure.what() << "\nthe window is " << Describe(geometry) << ", the focus on "
               << focus << " (the window is " << app.Window() << ")\n"
               << focusInfo << session.LogTail();
    }
}

// --- Start-up beside a window manager that is itself starting -----------------------------

// Milliseconds from the window manager's start to the program's: negative, the window manager
// starts first.
class StartBesideWindowManager : public ::testing::TestWithParam<int> {};

TEST_P(StartBesideWindowManager, ReachesTheMenuInFullScreenWithTheFocus) {
    const int offset = GetParam();
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        XvfbSession session(1024, 768, XvfbSession::Manager::None);
        LaunchOptions options = Unactivated(First::Frame);
        std::optional<Process> odhad;
        if (offset <= 0) {
            session.StartWindowManager();
            std::this_thread::sleep_for(Ms(-offset));
            odhad.emplace(session.Start(kOdhad, options));
        } else {
            odhad.emplace(session.Start(kOdhad, options));
            std::this_thread::sleep_for(Ms(offset));
            session.StartWindowManager();
        }
        std::optional<App> app;
        app.emplace(session.Attach(std::move(*odhad), options));
        session.WaitForWindowManager(10s);
        ExpectMenuInFullScreenWithFocus(session, *app, 5s);
        if (HasFatalFailure())
            return;
        app->Key("Escape");
        EXPECT_EQ(app->WaitExit(5s), 0) << app->Proc().Report();
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, StartBesideWindowManager,
                         ::testing::Values(-200, -30, -20, -10, 0, 10, 100, 500),
                         [](const auto& info) {
                             int ms = info.param;
                             return (ms < 0 ? "ManagerFirstBy" : "ProgramFirstBy") +
                                    std::to_string(ms < 0 ? -ms : ms) + "ms";
                         });

// A window manager may map the window without the full screen it asked for: one that is itself
// starting, by the timing (seen with openbox started 20 ms before the program), or by a rule of
// its own, as here. The program asks for it again.
TEST(StartUp, AWindowMappedWithoutTheFullScreenAsksForItAgain) {
    XvfbSession session(1024, 768, XvfbSession::Manager::None);
    const std::string config = session.File("rc.xml");
    {
        std::ifstream in("/etc/xdg/openbox/rc.xml");
        ASSERT_TRUE(in) << "openbox's configuration /etc/xdg/openbox/rc.xml is missing";
        std::ofstream out(config);
        for (std::string line; std::getline(in, line);) {
            if (line.find("</applications>") != std::string::npos)
                out << "<application class=\"odhad\"><fullscreen>no</fullscreen></application>\n";
            out << line << "\n";
        }
    }
    session.StartWindowManager("openbox", {"--config-file", config});
    session.WaitForWindowManager(10s);
    LaunchOptions options = Unactivated(First::Frame);
    App app = session.Launch(kOdhad, options);
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    if (HasFatalFailure())
        return;
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
}

// Whether the process has a handler of its own for SIGTERM (from /proc: the program's own code
// runs, which it cannot do before the system has loaded it).
bool CatchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    return false;
}

// SIGTERM at moments of the start-up, from the first moment the program can take it, while a
// window manager starts 10 ms earlier: the race in which the window used to wait for a map that
// never came.
TEST(StartUp, SigtermAtAnyMomentEndsWithZero) {
    for (int delay : {0, 10, 30, 60, 100, 200, 400}) {
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay) + " ms");
        XvfbSession session(1024, 768, XvfbSession::Manager::None);
        session.StartWindowManager();
        std::this_thread::sleep_for(10ms);
        Process odhad = Process::Spawn(
            {kOdhad},
            {{{"DISPLAY", session.Display()}, {"WAYLAND_DISPLAY", std::nullopt}}, "", -1});
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!CatchesSigterm(odhad.Pid())) {
            ASSERT_FALSE(odhad.Exited()) << odhad.Report();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "SIGTERM is never caught";
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(Ms(delay));
        odhad.Signal(SIGTERM);
        EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
    }
}

TEST(StartUp, CloseRequestAsSoonAsTheWindowShowsEndsWithZero) {
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        XvfbSession session(1024, 768, XvfbSession::Manager::None);
        session.StartWindowManager();
        std::this_thread::sleep_for(10ms);
        LaunchOptions options = Unactivated(First::Frame);
        App app = session.Launch(kOdhad, options);
        // The request goes through the window manager (as from its close button): sent before
        // it handles the display, as on a busy machine, nobody would pass it on.
        session.WaitForWindowManager(10s);
        app.Close();
        EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
    }
}

// --- Beside another copy, a window manager that ends, one that starts late ------------------

// The window managers whose start-up helps (activation, the focus taken back) could make two
// copies of the program fight over the focus, and none at all.
const auto kFocusDesktops = ::testing::Values(std::string("openbox"), std::string("icewm"),
                                              std::string("metacity"), std::string("none"));

std::string FocusRowName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param == "none" ? std::string("NoWindowManager") : info.param;
}

class TwoCopies : public ::testing::TestWithParam<std::string> {};

// A second copy started while the first runs gets the focus and keeps it: every key of the next
// ten seconds (the start-up of both, when each seeks the focus) goes to it, none to the first.
TEST_P(TwoCopies, TheNewestKeepsTheFocusAndEveryKey) {
    XvfbSession session(1024, 768, XvfbSession::Manager::None);
    if (GetParam() != "none") {
        session.StartWindowManager(GetParam());
        session.WaitForWindowManager(10s);
    }
    TempDir dir;
    LaunchOptions options = Unactivated(First::Frame);
    options.args = {dir.File("first"), "--every-key"};
    App first = session.Launch(kProbe, options);
    first.WaitForScreen([&](const Screenshot&) { return first.FocusedWindow() == first.Window(); },
                        10s, "the focus on the first copy");
    options.args = {dir.File("second"), "--every-key"};
    App second = session.Launch(kProbe, options);
    second.WaitForScreen(
        [&](const Screenshot&) { return second.FocusedWindow() == second.Window(); }, 10s,
        "the focus on the second copy");
    // A key now and then for longer than the start-up: each one needs the focus on the second.
    constexpr int kKeys = 84;
    for (int i = 0; i < kKeys; ++i) {
        second.Key("a");
        std::this_thread::sleep_for(125ms);
    }
    second.Proc().WaitForStdout(
        [&](const std::string& out) { return CompleteLines(out).size() >= kKeys; }, 10s,
        "the keys in the second copy");
    EXPECT_EQ(CompleteLines(second.Proc().Stdout()).size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(first.Proc().Stdout(), "") << "keys that went to the first copy";
    second.Proc().Signal(SIGTERM);
    first.Proc().Signal(SIGTERM);
    EXPECT_EQ(second.WaitExit(5s), 0);
    EXPECT_EQ(first.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, TwoCopies, kFocusDesktops, FocusRowName);

// The window manager ends (the session's end, or a user's) and nothing restarts it: the window
// is left as a window manager leaves it, and goes back to a frameless full screen with the
// focus, as with no window manager; F11 still switches.
TEST(WindowManagerEnds, TheWindowGoesBackToAFramelessFullScreenWithTheFocus) {
    XvfbSession session(1024, 768);
    App app = session.Launch(kOdhad, Unactivated());
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    if (HasFatalFailure())
        return;
    session.StopWindowManager();
    ExpectMenuInFullScreenWithFocus(session, app, 10s);
    if (HasFatalFailure())
        return;
    app.Key("Down");
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            return PointerRow(ReadPicture(shot, PictureFit::Within(session.Screen()))) == 2;
        },
        5s, "the pointer on the second row");
    app.Key("F11");
    WaitForGeometry(
        app,
        [](const Geometry& g) {
            return g == Geometry{192, 144, PictureWidth, PictureHeight};
        },
        "a 640x480 window in the middle, with no frame");
    app.Key("F11 Up");
    ExpectMenuInFullScreenWithFocus(session, app, 10s);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
}

class LateWindowManager : public ::testing::TestWithParam<std::string> {};

// A window manager that starts after the program's start-up is over (a desktop slow to come up)
// still finds the window with the focus, full screen.
TEST_P(LateWindowManager, StartedAfterTheStartUpLeavesTheWindowFullScreenWithTheFocus) {
    XvfbSession session(1024, 768, XvfbSession::Manager::None);
    App app = session.Launch(kOdhad, Unactivated());
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    if (HasFatalFailure())
        return;
    // The program seeks the focus for ten seconds after its start.
    std::this_thread::sleep_for(11s);
    session.StartWindowManager(GetParam());
    session.WaitForWindowManager(10s);
    ExpectMenuInFullScreenWithFocus(session, app, 10s);
    if (HasFatalFailure())
        return;
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Desktops, LateWindowManager,
                         ::testing::Values(std::string("openbox"), std::string("metacity"),
                                           std::string("bspwm")),
                         [](const auto& info) { return info.param; });

// The processes of the session that stay in it: every one whose environment names the home
// that the session's window managers were given.
std::vector<std::string> StartedFrom(const std::string& home) {
    std::vector<std::string> found;
    const std::string mark = "HOME=" + home;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variables((std::istreambuf_iterator<char>(environ)),
                              std::istreambuf_iterator<char>());
        if (variables.find(mark + '\0') == std::string::npos)
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found.push_back(name + " (" + pid + ")");
    }
    return found;
}

class SessionEnd : public ::testing::TestWithParam<std::string> {};

// What a desktop row starts (a window manager's message bus, an accessibility bus it would
// start) ends with the row: nothing outlives the test.
TEST_P(SessionEnd, LeavesNothingRunning) {
    std::string home;
    {
        XvfbSession session(1024, 768, XvfbSession::Manager::None);
        session.StartWindowManager(GetParam());
        session.WaitForWindowManager(10s);
        home = session.File("home");
        App app = session.Launch(kOdhad, Unactivated());
        ExpectMenuInFullScreenWithFocus(session, app, 10s);
        app.Key("Escape");
        EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
    }
    std::vector<std::string> left;
    PollUntil(
        [&] {
            left = StartedFrom(home);
            return left.empty();
        },
        5s);
    std::string names;
    for (const std::string& name : left)
        names += " " + name;
    EXPECT_TRUE(left.empty()) << "still running:" << names;
}

INSTANTIATE_TEST_SUITE_P(Desktops, SessionEnd,
                         ::testing::Values(std::string("xfwm4"), std::string("mutter"),
                                           std::string("metacity")),
                         [](const auto& info) { return info.param; });

// --- Without a window manager --------------------------------------------------------------

TEST(NoWindowManager, FullScreenAndF11SwitchesToAWindowAndBack) {
    XvfbSession session(1024, 768, XvfbSession::Manager::None);
    App app = session.Launch(kOdhad, Unactivated());
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    if (HasFatalFailure())
        return;

    app.Key("F11");
    // Nobody draws a frame: the picture at its own size in the middle.
    const Geometry window{192, 144, PictureWidth, PictureHeight};
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            return app.WindowGeometry() == window &&
                   PointerRow(ReadPicture(shot, PictureFit::Within(window))) == 1;
        },
        5s, "the picture in a 640x480 window in the middle");
    app.Key("F11");
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

// --- Window mode on small screens -----------------------------------------------------------

struct SmallScreen {
    int width;
    int height;
};

void PrintTo(const SmallScreen& s, std::ostream* out) {
    *out << s.width << "x" << s.height;
}

class SmallScreenWindow : public ::testing::TestWithParam<SmallScreen> {};

TEST_P(SmallScreenWindow, ShowsTheWholePictureWithItsFrameOnTheScreen) {
    const SmallScreen& c = GetParam();
    XvfbSession session(c.width, c.height);
    App app = session.Launch(kOdhad);
    app.Key("F11");
    // The window, smaller than the screen and 4:3, with room above it for the title bar; the
    // status bar at the picture's bottom inside it.
    Geometry g;
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            g = app.WindowGeometry();
            if (g == session.Screen() || std::abs(g.width * 3 - g.height * 4) > 4)
                return false;
            if (g.x < 0 || g.y < 16 || g.x + g.width > c.width || g.y + g.height > c.height)
                return false;
            const PictureFit fit = PictureFit::Within(g);
            const Geometry bounds = fit.Bounds();
            // The status bar's white line at picture row 460.
            return bounds.x >= g.x && bounds.y >= g.y &&
                   bounds.y + bounds.height <= g.y + g.height &&
                   shot.At(bounds.x + bounds.width / 2,
                           fit.PixelRect(320, 461).y + fit.PixelRect(320, 461).height / 2) !=
                       0x000000;
        },
        5s, "a window with the whole picture on the screen");
    EXPECT_LT(g.width, PictureWidth);
    EXPECT_NEAR(double(g.width) / g.height, 4.0 / 3.0, 0.01) << Describe(g);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreenWindow,
                         ::testing::Values(SmallScreen{640, 480}, SmallScreen{600, 400}),
                         ScreenName());

// --- After the screen's size changed -----------------------------------------------------------

// A teacher switches from 1920x1080 to a projector's 800x600 while the program runs.
TEST(ScreenChange, F11AfterAChangeOfResolutionUsesTheScreenAsItIsNow) {
    XvfbSession session(1920, 1080, XvfbSession::Manager::Openbox, XvfbSession::Size::Resizable);
    App app = session.Launch(kOdhad);
    session.Resize(800, 600);
    // The window manager keeps a full-screen window on the whole screen.
    app.WaitForScreen([&](const Screenshot&) { return app.WindowGeometry() == session.Screen(); },
                      5s, "full screen on 800x600");
    app.Key("F11");
    Geometry g;
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            g = app.WindowGeometry();
            const PictureFit fit = PictureFit::Within(g);
            return g.width == PictureWidth && g.height == PictureHeight && g.x >= 0 && g.y >= 16 &&
                   g.x + g.width <= 800 && g.y + g.height <= 600 &&
                   std::abs(g.x + g.width / 2 - 400) <= 16 &&
                   std::abs(g.y + g.height / 2 - 300) <= 24 &&
                   PointerRow(ReadPicture(shot, fit)) == 1;
        },
        5s, "the menu in a 640x480 window in the middle of the 800x600 screen");
    app.Key("F11");
    WaitForMenuInFullScreen(app, session, "the menu in full screen on 800x600");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

TEST(ScreenChange, WithoutAWindowManagerTheWindowFollowsTheScreen) {
    XvfbSession session(1920, 1080, XvfbSession::Manager::None, XvfbSession::Size::Resizable);
    App app = session.Launch(kOdhad, Unactivated());
    session.Resize(800, 600);
    // Nobody else fits the window to the new size.
    WaitForMenuInFullScreen(app, session, "the menu in full screen on 800x600 after the change");
    app.Key("F11");
    app.WaitForScreen(
        [&](const Screenshot&) {
            return app.WindowGeometry() == Geometry{80, 60, 640, 480};
        },
        5s, "a 640x480 window in the middle of the 800x600 screen");
    app.Key("F11");
    WaitForMenuInFullScreen(app, session, "the menu in full screen on 800x600");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

// --- F11 -------------------------------------------------------------------------------------

// Waits until the window's geometry is ok and has stayed the same over a few looks, a screenshot
// apart: the window manager may still be answering earlier requests.
void WaitForSettledGeometry(App& app, const std::function<bool(const Geometry&)>& ok,
                            const std::string& what, Ms within) {
    Geometry g;
    int same = 0;
    app.WaitForScreen(
        [&](const Screenshot&) {
            Geometry now = app.WindowGeometry();
            same = now == g ? same + 1 : 0;
            g = now;
            return same >= 5 && ok(g);
        },
        within, what);
}

TEST(F11, EveryPressOfAFastSeriesCounts) {
    XvfbSession session(1920, 1440);
    App app = session.Launch(kOdhad);
    const Geometry window{320, 240, 1280, 960};
    for (int presses : {50, 51, 51, 50}) {
        SCOPED_TRACE(std::to_string(presses) + " presses");
        const bool full = app.WindowGeometry() == session.Screen();
        // All at once, as fast as the server takes them (a few milliseconds for all).
        std::vector<std::string> storm = {"xdotool", "key", "--delay", "0"};
        for (int i = 0; i < presses; ++i)
            storm.push_back("F11");
        session.Tool(storm);
        const bool wantFull = presses % 2 == 0 ? full : !full;
        WaitForSettledGeometry(
            app,
            [&](const Geometry& g) {
                return wantFull ? g == session.Screen()
                                : g.width == window.width && g.height == window.height;
            },
            wantFull ? "full screen" : "a window",
            // Each press is a request to the window manager and its answer: on a busy machine a
            // series takes several seconds.
            30s);
    }
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

// A held F11 gives its press and then repeats, which switch nothing: one switch for an odd number
// of presses in all and for an even one (had the repeats switched, the even one would end in full
// screen again).
class F11Held : public ::testing::TestWithParam<int> {};

TEST_P(F11Held, SwitchesOnceHoweverOftenItRepeats) {
    XvfbSession session(1920, 1440);
    App app = session.Launch(kOdhad);
    HoldForPresses(session, app, "F11", GetParam());
    WaitForSettledGeometry(
        app, [](const Geometry& g) { return g.width == 1280 && g.height == 960; }, "a window", 10s);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, F11Held, ::testing::Values(5, 6),
                         [](const auto& info) { return std::to_string(info.param) + "Presses"; });

// The server's own auto-repeat, held for well over its delay.
TEST(F11, HeldDownSwitchesOnce) {
    XvfbSession session(1920, 1440);
    App app = session.Launch(kOdhad);
    app.KeyDown("F11");
    // Long enough for the server's auto-repeat to repeat it many times.
    std::this_thread::sleep_for(1500ms);
    app.KeyUp("F11");
    WaitForSettledGeometry(
        app, [](const Geometry& g) { return g.width == 1280 && g.height == 960; }, "a window", 10s);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

// F11 follows the keyboard's mapping: moved to another key (here swapped with F12), that key
// switches and the old one no longer does.
class F11Moved : public WithOrWithoutWindowManager {};

TEST_P(F11Moved, TheKeyThatNowSaysF11Switches) {
    XvfbSession session(1024, 768, GetParam());
    App app = Launch(session);
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    if (HasFatalFailure())
        return;
    auto waitFor = [&](bool full, const std::string& what) {
        WaitForSettledGeometry(
            app,
            [&](const Geometry& g) {
                return full ? g == session.Screen()
                            : g.width == PictureWidth && g.height == PictureHeight;
            },
            what, 10s);
    };
    // The server's own keyboard: F11 on key 95, F12 on key 96.
    const std::string keys = session.Tool({"xmodmap", "-pke"}).out;
    ASSERT_NE(keys.find("keycode  95 = F11 "), std::string::npos) << keys;
    ASSERT_NE(keys.find("keycode  96 = F12 "), std::string::npos) << keys;
    RunResult swapped =
        session.Tool({"xmodmap", "-e", "keycode 95 = F12", "-e", "keycode 96 = F11"});
    ASSERT_EQ(swapped.exitCode, 0) << swapped.err;
    // xdotool finds the key by its symbol: "F11" is now key 96, "F12" key 95.
    app.Key("F11");
    waitFor(false, "a window after F11 on its new key");
    // F12 on F11's old key must not switch: had it, F11 would switch back to the window.
    app.Key("F12");
    app.Key("F11");
    waitFor(true, "full screen after F12 on F11's old key, then F11");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Managers, F11Moved, kWithOrWithoutWindowManager, ManagerRowName);

// Ctrl, Alt or the logo key with F11 make a shortcut, which switches nothing; AltGr with it is
// Alt, as with every key that types nothing.
class F11WithModifiers : public WithOrWithoutWindowManager {};

TEST_P(F11WithModifiers, SwitchesNothingAndOnlyThePlainPressSwitches) {
    XvfbSession session(1024, 768, GetParam());
    App app = Launch(session);
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    if (HasFatalFailure())
        return;
    // Had any shortcut switched, the presses would not end in a window.
    app.Key("ctrl+F11 alt+F11 super+F11 ISO_Level3_Shift+F11 F11");
    WaitForSettledGeometry(
        app, [](const Geometry& g) { return g.width == PictureWidth && g.height == PictureHeight; },
        "a window after the one plain F11", 10s);
    app.Key("F11");
    ExpectMenuInFullScreenWithFocus(session, app, 5s);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Managers, F11WithModifiers, kWithOrWithoutWindowManager, ManagerRowName);

// --- On every desktop ---------------------------------------------------------------------

// The window managers of the desktops that schools run (Mint's MATE, Xfce; Debian's and
// Ubuntu's; kiosks with a minimal or a tiling one), and none at all.
// GNOME on Xorg's (mutter), and ones that keep the desktop conventions only in part (fvwm3 with
// its panel, bspwm) or not at all (twm; xmonad, tiling).
const std::vector<std::string> kWindowManagers = {
    "openbox", "metacity", "icewm", "xfwm4", "fluxbox", "awesome", "i3", "matchbox-window-manager",
    "mutter",  "fvwm3",    "bspwm", "twm",   "xmonad"};

std::string RowName(std::string manager) {
    std::erase(manager, '-');
    return manager;
}

// What the row checks on the full screen: the window covers it from (0,0), and the whole
// picture fills it at its whole-number scale in the middle, black around it.
bool PictureInFullScreen(App& app, const XvfbSession& session, const Screenshot& shot) {
    const PictureFit fit = PictureFit::Within(session.Screen());
    return app.WindowGeometry() == session.Screen() &&
           ShowsExactly(shot, fit, ReadPicture(shot, fit), session.Screen());
}

// The menu as the program first shows it, from the headless backend (it takes no randoms).
const std::vector<uint32_t>& MenuPicture() {
    static const std::vector<uint32_t> menu = headless::HeadlessPicture("", "1");
    return menu;
}

// Waits for the menu in full screen with the keyboard focus, nobody activating the window.
// The whole screen must be the menu's very picture: a window that the window manager has just
// moved or resized shows what it drew for its old place until it has drawn again, and that
// may look like a picture of its own.
Screenshot WaitForFocusedMenu(XvfbSession& session, App& app, Ms timeout) {
    const PictureFit fit = PictureFit::Within(session.Screen());
    Geometry geometry;
    std::string focus;
    try {
        return app.WaitForScreen(
            [&](const Screenshot& shot) {
                geometry = app.WindowGeometry();
                focus = app.FocusedWindow();
                return geometry == session.Screen() && focus == app.Window() &&
                       ShowsExactly(shot, fit, MenuPicture(), session.Screen());
            },
            timeout, "the whole menu in full screen with the keyboard focus");
    } catch (const Failure& failure) {
        throw Failure(std::string(failure.what()) + "\nthe window is " + Describe(geometry) +
                      ", the focus on " + focus + " (the window is " + app.Window() + ")\n" +
                      session.LogTail());
    }
}

// Keys once the window has kept the focus over a few looks: a window manager that is still
// starting after it announced itself, or that has just followed a change of resolution, may
// move the focus away for a moment, and the window takes it back.
void WaitForKeptFocus(App& app, const std::string& keys) {
    int looks = 0;
    app.WaitForScreen(
        [&](const Screenshot&) {
            looks = app.FocusedWindow() == app.Window() ? looks + 1 : 0;
            return looks >= 3;
        },
        10s, "the keyboard focus kept on the window for the keys " + keys);
}

void KeyWithFocus(App& app, const std::string& keys) {
    WaitForKeptFocus(app, keys);
    app.Key(keys);
}

// Waits until the window's geometry has stayed the same over a few looks.
void WaitUntilSettled(App& app) {
    Geometry g;
    int same = 0;
    WaitForGeometry(
        app,
        [&](const Geometry& now) {
            same = now == g ? same + 1 : 0;
            g = now;
            return same >= 5;
        },
        "a window that stays where it is", 10s);
}

// Waits until the window manager has taken the window over (it sets WM_STATE then): a key sent
// while it frames a window it found on the screen at its start goes to nobody.
// Or has covered the screen out of its hands, where it keeps no full-screen state.
void WaitUntilManaged(XvfbSession& session, App& app) {
    app.WaitForScreen(
        [&](const Screenshot&) {
            return session.Tool({"xprop", "-id", app.Window(), "WM_STATE"})
                           .out.find("window state: Normal") != std::string::npos ||
                   session.Tool({"xwininfo", "-id", app.Window()})
                           .out.find("Override Redirect State: yes") != std::string::npos;
        },
        10s, "the window taken over by the window manager");
}

// Whether the window's state says full screen (a kiosk's window manager may keep every window
// on the whole screen).
bool StateFullScreen(const XvfbSession& session, const App& app) {
    return session.Tool({"xprop", "-id", app.Window(), "_NET_WM_STATE"})
               .out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

// F11 to a window and back gives the very same screen.
void ExpectF11TwiceGivesTheSamePicture(XvfbSession& session, App& app, const Screenshot& before) {
    KeyWithFocus(app, "F11");
    app.WaitForScreen([&](const Screenshot&) { return !StateFullScreen(session, app); }, 10s,
                      "a window");
    KeyWithFocus(app, "F11");
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            return shot == before && app.WindowGeometry() == session.Screen();
        },
        10s, "the same full screen after F11 twice");
}

// The window manager started this many milliseconds before the program (negative: after).
class OnEveryDesktop : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(OnEveryDesktop, FullScreenWithTheFocusTheWholePictureAndF11) {
    const auto& [manager, before] = GetParam();
    // 1280x1024: the picture doubled, with black bands above and below.
    XvfbSession session(1280, 1024, XvfbSession::Manager::None);
    LaunchOptions options = Unactivated(First::Frame);
    std::optional<Process> odhad;
    const bool managed = manager != "none";
    if (managed && before >= 0) {
        session.StartWindowManager(manager);
        std::this_thread::sleep_for(Ms(before));
    }
    odhad.emplace(session.Start(kOdhad, options));
    if (managed && before < 0) {
        std::this_thread::sleep_for(Ms(-before));
        session.StartWindowManager(manager);
    }
    App app = session.Attach(std::move(*odhad), options);
    if (managed) {
        session.WaitForWindowManager(10s);
        WaitUntilManaged(session, app);
    }
    const Screenshot menu = WaitForFocusedMenu(session, app, 10s);

    ExpectF11TwiceGivesTheSamePicture(session, app, menu);

    // The keys reach the program: the pointer goes down two rows, ENTER opens the exercises.
    KeyWithFocus(app, "Down Down");
    const PictureFit fit = PictureFit::Within(session.Screen());
    app.WaitForScreen(
        [&](const Screenshot& shot) { return PointerRow(ReadPicture(shot, fit)) == 3; }, 10s,
        "the pointer on the third row");
    KeyWithFocus(app, "Return");
    app.WaitForScreen(
        [&](const Screenshot& shot) {
            return PointerRow(ReadPicture(shot, fit)) == 0 &&
                   PictureInFullScreen(app, session, shot);
        },
        10s, "the third exercise in full screen");
    app.Proc().Signal(SIGTERM);
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnEveryDesktop,
                         ::testing::Combine(::testing::ValuesIn(kWindowManagers),
                                            ::testing::Values(500, 0, -300)),
                         [](const auto& info) {
                             const int before = std::get<1>(info.param);
                             return RowName(std::get<0>(info.param)) + (before > 0 ? "_ManagerFirst"
                                                                        : before == 0
                                                                            ? "_Together"
                                                                            : "_ProgramFirst");
                         });
INSTANTIATE_TEST_SUITE_P(BareX, OnEveryDesktop,
                         ::testing::Values(std::tuple<std::string, int>("none", 0)),
                         [](const auto&) { return std::string("NoWindowManager"); });

// A compositing window manager may still be busy with the window a moment after it has made it
// full screen: mutter (on Xorg) then can leave the rows that a key draws right behind the whole
// picture painted once it had settled off the screen, and the old menu pointer stays beside the
// new. The key comes right behind that paint here: under a compositor the whole picture goes once
// more after it, and under every window manager the screen comes to show what the window holds.
class RightAfterFullScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(RightAfterFullScreen, AKeyDrawnBehindTheWholePictureReachesTheScreen) {
    XvfbSession session(1280, 1024, XvfbSession::Manager::None);
    const LaunchOptions options = Unactivated(First::Frame);
    session.StartWindowManager(GetParam());
    App app = session.Launch(kOdhad, options);
    session.WaitForWindowManager(10s);
    WaitUntilManaged(session, app);
    WaitForFocusedMenu(session, app, 10s);
    XProbe probe(session.Display());
    probe.Watch(app.Window());
    const bool compositing = probe.CompositingManagerRunning();
    const PictureFit fit = PictureFit::Within(session.Screen());
    const Geometry whole = fit.Bounds();
    const auto isWhole = [&](const XProbe::Report& report) {
        return report.area.width >= whole.width && report.area.height >= whole.height;
    };
    for (int round = 1; round <= 4; ++round) {
        KeyWithFocus(app, "F11");
        app.WaitForScreen([&](const Screenshot&) { return !StateFullScreen(session, app); }, 10s,
                          "a window");
        WaitForKeptFocus(app, "F11");
        probe.Reports(1ms, 1ms);
        probe.Key("F11", true);
        probe.Key("F11", false);
        // The paints as the window becomes full screen, then, after a pause, the whole picture
        // again.
        std::optional<XProbe::Report> painted;
        for (int64_t last = MonotonicNs(); (painted = probe.Next(3s)); last = painted->ns) {
            if (isWhole(*painted) && painted->ns - last >= 250'000'000)
                break;
        }
        ASSERT_TRUE(painted) << "no whole picture after a pause in round " << round;
        const bool down = round % 2 == 1;
        probe.Key(down ? "Down" : "Up", true);
        probe.Key(down ? "Down" : "Up", false);
        const std::vector<XProbe::Report> after = probe.Reports(2s, 700ms);
        ASSERT_FALSE(after.empty()) << "the key drew nothing";
        // The key's rows (a change of the window that came just then has them in a whole paint).
        auto key = std::find_if(after.begin(), after.end(),
                                [&](const XProbe::Report& r) { return !isWhole(r); });
        if (key == after.end())
            key = after.begin();
        // Without a compositor the rows are on the screen as they are sent.
        if (compositing) {
            EXPECT_TRUE(std::any_of(key, after.end(), isWhole))
                << "no whole picture after the key's rows in round " << round;
        }
        const int row = down ? 2 : 1;
        app.WaitForScreen(
            [&](const Screenshot& shot) {
                return PointerRow(ReadPicture(shot, fit)) == row && shot == app.Contents();
            },
            5s,
            "the pointer on row " + std::to_string(row) + ", the screen as the window holds it");
    }
    app.Proc().Signal(SIGTERM);
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
}

// Every window manager of the table but matchbox, which takes F11 for itself (Debian's kbdconfig
// says f11=fullscreen) and keeps every window on the whole screen anyway.
std::vector<std::string> ManagersThatLeaveF11() {
    std::vector<std::string> managers = kWindowManagers;
    std::erase(managers, "matchbox-window-manager");
    return managers;
}

INSTANTIATE_TEST_SUITE_P(Desktops, RightAfterFullScreen,
                         ::testing::ValuesIn(ManagersThatLeaveF11()),
                         [](const auto& info) { return RowName(info.param); });

// The screen's resolution changes, in a window and in full screen: the picture follows the
// window's real size, and a full-screen window that kept the old size is asked for again.
class ResolutionOnEveryDesktop : public ::testing::TestWithParam<std::string> {};

TEST_P(ResolutionOnEveryDesktop, ThePictureFitsTheScreenAsItIsNow) {
    const std::string& manager = GetParam();
    XvfbSession session(1920, 1080, XvfbSession::Manager::None, XvfbSession::Size::Resizable);
    if (manager != "none") {
        session.StartWindowManager(manager);
        session.WaitForWindowManager(10s);
    }
    LaunchOptions options = Unactivated(First::Frame);
    App app = session.Launch(kOdhad, options);
    WaitForFocusedMenu(session, app, 10s);

    KeyWithFocus(app, "F11");
    WaitForGeometry(
        app, [&](const Geometry& g) { return !(g == session.Screen()); }, "a window", 10s);
    session.Resize(1280, 960);
    WaitUntilSettled(app);
    KeyWithFocus(app, "F11");
    WaitForFocusedMenu(session, app, 10s);

    // In full screen: the picture doubled again, now with black bands above and below.
    session.Resize(1280, 1024);
    WaitForFocusedMenu(session, app, 10s);
    app.Proc().Signal(SIGTERM);
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
}

INSTANTIATE_TEST_SUITE_P(Desktops, ResolutionOnEveryDesktop, ::testing::ValuesIn(kWindowManagers),
                         [](const auto& info) { return RowName(info.param); });
INSTANTIATE_TEST_SUITE_P(BareX, ResolutionOnEveryDesktop, ::testing::Values("none"),
                         [](const auto&) { return std::string("NoWindowManager"); });

// --- Ended from outside -----------------------------------------------------------------------

class DestroyedFromOutside : public WithOrWithoutWindowManager {};

TEST_P(DestroyedFromOutside, EndsAsOnACloseRequest) {
    XvfbSession session(1024, 768, GetParam());
    App app = Launch(session);
    session.Tool({"xdotool", "windowclose", app.Window()});
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
    EXPECT_EQ(app.Proc().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Managers, DestroyedFromOutside, kWithOrWithoutWindowManager,
                         ManagerRowName);

// --- The desktop entry's class ----------------------------------------------------------------

TEST(WindowClass, IsTheOneTheDesktopEntryNames) {
    XvfbSession session(640, 480);
    App app = session.Launch(kOdhad);
    RunResult r = session.Tool({"xprop", "-id", app.Window(), "WM_CLASS"});
    EXPECT_EQ(r.out, "WM_CLASS(STRING) = \"odhad\", \"odhad\"\n");
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0);
}

} // namespace
