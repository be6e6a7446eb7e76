// The real odhad and the probe as Wayland clients, on the compositors that schools' desktops run
// (weston at output scales 1, 2 and 3, kwin_wayland, mutter, sway, cage), each nested on a
// virtual X screen: full screen over the output, the keys, the picture crisp and centred, F11,
// the close request, the compositor's end; the key cases; a compositor that lacks what the window
// needs; which display the program takes when it could take either.
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/wayland_compositors.h"
#include "tests/e2e/window_checks.h"
#include "tests/e2e/x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const std::string kOdhad = ODHAD_PATH;
const std::string kProbe = WINDOW_PROBE_PATH;
const std::string kFakeCompositor = FAKE_COMPOSITOR_PATH;
constexpr const char* kGraphicsError = "BGI Error: Graphics not initialized (use InitGraph)";

using Compositor = WaylandDesktop::Compositor;

struct Row {
    Compositor compositor;
    int scale;
    int width; // the X screen, which the compositor's output fills, in device pixels
    int height;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << WaylandDesktop::Name(row.compositor) << " at scale " << row.scale << " on " << row.width
         << "x" << row.height;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = WaylandDesktop::Name(info.param.compositor);
    std::erase(name, '_');
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    if (info.param.compositor == Compositor::Weston)
        name += "Scale" + std::to_string(info.param.scale);
    return name;
}

// 1280x1024: the picture doubled with black bands above and below, at 1x; at scale 2 the same
// device pixels; at scale 3 1920x1440, the picture tripled.
const auto kRows = ::testing::Values(
    Row{Compositor::Weston, 1, 1280, 1024}, Row{Compositor::Weston, 2, 1280, 1024},
    Row{Compositor::Weston, 3, 1920, 1440}, Row{Compositor::Kwin, 1, 1280, 1024},
    Row{Compositor::Mutter, 1, 1280, 1024}, Row{Compositor::Sway, 1, 1280, 1024},
    Row{Compositor::Cage, 1, 1280, 1024});

// Where the pointer is (the harness leaves it in the screen's far corner): a compositor may draw
// its own arrow there until it tells the program that the pointer is over its surface, which
// mutter, nested, may not do before the pointer moves.
constexpr int kPointerCorner = 32;

// The whole output shows the picture at its whole-number scale in the middle, black around it,
// every pixel a palette colour; all but the pointer's corner.
bool PictureInFullScreen(const XvfbSession& session, const Screenshot& shot) {
    const PictureFit fit = PictureFit::Within(session.Screen());
    const std::vector<uint32_t> picture = ReadPicture(shot, fit);
    const int w = session.Width();
    const int h = session.Height();
    return ShowsExactly(shot, fit, picture, {0, 0, w, h - kPointerCorner}) &&
           ShowsExactly(shot, fit, picture,
                        {0, h - kPointerCorner, w - kPointerCorner, kPointerCorner});
}

int MenuPointer(const XvfbSession& session, const Screenshot& shot) {
    return PointerRow(ReadPicture(shot, PictureFit::Within(session.Screen())));
}

// How WaitForMenu looks at the menu: only for its pointer on the first row, or also for the
// whole picture crisp and centred over the whole output.
enum class Menu { Shown, InFullScreen };

// Waits until the program shows its menu and has the keyboard, and gives that screen.
Screenshot WaitForMenu(const XvfbSession& session, WaylandDesktop& desktop, Process& program,
                       Menu menu, const std::string& what) {
    const Screenshot shot = desktop.WaitForScreen(
        program,
        [&](const Screenshot& shot) {
            return MenuPointer(session, shot) == 1 &&
                   (menu == Menu::Shown || PictureInFullScreen(session, shot));
        },
        what);
    desktop.WaitForKeyboard(program);
    return shot;
}

// The probe as the compositor's client, once its picture shows and it has the keyboard; more
// arguments after its frame's file.
Process StartProbe(WaylandDesktop& desktop, const TempDir& dir,
                   const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {ProbeFrameFile(dir)};
    args.insert(args.end(), more.begin(), more.end());
    Process probe = desktop.Start(kProbe, {}, args);
    desktop.WaitForScreen(
        probe, [&](const Screenshot& shot) { return ProbeShown(dir, shot); },
        "the probe's picture");
    desktop.WaitForKeyboard(probe);
    return probe;
}

class OnEveryCompositor : public ::testing::TestWithParam<Row> {};

// The kwin of Debian 12 shrank a window to a buffer committed before its first configure: three
// starts, each of which must come up over the whole output.
TEST_P(OnEveryCompositor, EveryStartFillsTheOutputWithTheCrispPicture) {
    const Row& row = GetParam();
    XvfbSession session(row.width, row.height, XvfbSession::Manager::None);
    WaylandDesktop desktop(session, row.compositor, row.scale);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Process odhad = desktop.Start(kOdhad);
        WaitForMenu(session, desktop, odhad, Menu::InFullScreen,
                    "the whole menu over the whole output");
        desktop.Key({"Escape"});
        EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
        EXPECT_EQ(WaylandDesktop::OwnOutput(odhad.Stderr()), "");
    }
}

// F11 to a window and back gives the same picture in the same place. (Only the picture: mutter,
// nested, may leave its own pointer drawn in a corner of the black around it after the window
// was shown, which no client can take away.)
TEST_P(OnEveryCompositor, KeysF11TwiceTheSamePictureAndTheCloseRequest) {
    const Row& row = GetParam();
    XvfbSession session(row.width, row.height, XvfbSession::Manager::None);
    WaylandDesktop desktop(session, row.compositor, row.scale);
    Process odhad = desktop.Start(kOdhad);
    const PictureFit fit = PictureFit::Within(session.Screen());
    const Screenshot menu =
        WaitForMenu(session, desktop, odhad, Menu::InFullScreen, "the menu in full screen");
    const std::vector<uint32_t> picture = ReadPicture(menu, fit);
    const auto samePicture = [&](const Screenshot& shot) {
        return static_cast<bool>(ShowsExactly(shot, fit, picture, fit.Bounds()));
    };
    desktop.Key({"F11"});
    // cage, a kiosk's compositor, keeps every window over the whole output: there the window
    // shows the picture as the full screen did.
    if (row.compositor == Compositor::Cage)
        desktop.WaitForScreen(odhad, samePicture, "the same picture");
    else
        desktop.WaitForScreen(
            odhad, [&](const Screenshot& shot) { return !samePicture(shot); }, "a window");
    desktop.Key({"F11"});
    desktop.WaitForScreen(odhad, samePicture, "the same picture in full screen");
    desktop.Key({"Down", "Down"});
    desktop.WaitForScreen(
        odhad,
        [&](const Screenshot& shot) {
            return MenuPointer(session, shot) == 3 &&
                   ShowsExactly(shot, fit, ReadPicture(shot, fit), fit.Bounds());
        },
        "the pointer on the third row");
    // The close request where the harness can have the compositor send one, else ESC.
    if (desktop.CanClose())
        desktop.Close();
    else
        desktop.Key({"Escape"});
    EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
    EXPECT_EQ(WaylandDesktop::OwnOutput(odhad.Stderr()), "");
}

// The compositor ends (it crashed, or the session's end killed it): the program says so in its
// one line and ends with 1, as when the X server goes.
TEST_P(OnEveryCompositor, TheCompositorGoneEndsWithTheLineAndOne) {
    const Row& row = GetParam();
    XvfbSession session(row.width, row.height, XvfbSession::Manager::None);
    WaylandDesktop desktop(session, row.compositor, row.scale);
    Process odhad = desktop.Start(kOdhad);
    WaitForMenu(session, desktop, odhad, Menu::Shown, "the menu");
    desktop.Kill();
    EXPECT_EQ(odhad.WaitExit(5s), 1) << odhad.Report();
    EXPECT_EQ(WaylandDesktop::OwnOutput(odhad.Stderr()), std::string(kGraphicsError) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Compositors, OnEveryCompositor, kRows, RowName);

// --- Memory -------------------------------------------------------------------------------

// The buffers of this size the program made, from libwayland's log of its requests.
long FullSizeBuffers(const std::string& log, int width, int height) {
    const std::string size = ", " + std::to_string(width) + ", " + std::to_string(height) + ", ";
    std::istringstream lines(log);
    long count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(".create_buffer(") != std::string::npos && line.find(size) != line.npos)
            ++count;
    return count;
}

// Without the memory for its buffers on a large output (a limit on the process's memory), the
// program says so in its one line and ends with 1: never a black screen that takes keys blind.
TEST(WaylandMemory, WithoutMemoryForThePictureItSaysSoAndEndsWithOne) {
    XvfbSession session(3840, 2160, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    // What the program takes there, its buffers (3840x2160, 4 bytes a pixel) among it: two that
    // take turns, and a third where the compositor held both, as it may on a busy machine.
    Process measured = desktop.Start(kOdhad);
    WaitForMenu(session, desktop, measured, Menu::Shown, "the menu");
    // The peak and the buffers in it: read again until neither changes over half a second, so
    // that a buffer made in between counts in both or in neither.
    long peakKiB = -1;
    long buffers = -1;
    bool settled = false;
    for (int look = 0; look < 20 && !settled; ++look) {
        const long before = FullSizeBuffers(measured.Stderr(), 3840, 2160);
        peakKiB = StatusKiB(measured.Pid(), "VmPeak");
        std::this_thread::sleep_for(500ms);
        buffers = FullSizeBuffers(measured.Stderr(), 3840, 2160);
        settled = buffers == before && StatusKiB(measured.Pid(), "VmPeak") == peakKiB;
    }
    ASSERT_TRUE(settled) << "the program's memory kept growing in the menu\n" << measured.Report();
    ASSERT_GT(peakKiB, 0);
    ASSERT_GE(buffers, 2) << measured.Report();
    RecordProperty("buffers", static_cast<int>(buffers));
    desktop.Key({"Escape"});
    ASSERT_EQ(measured.WaitExit(5s), 0) << measured.Report();
    // Room for all of it with two buffers, but half a buffer: the second cannot be had however
    // many the run above took (a limit from a run with three would leave room for two).
    constexpr long kBufferKiB = 3840L * 2160 * 4 / 1024;
    const long limit = (peakKiB - (buffers - 2) * kBufferKiB - kBufferKiB / 2) * 1024;
    SCOPED_TRACE("the run without a limit took " + std::to_string(buffers) + " buffers, " +
                 std::to_string(peakKiB) + " KiB");
    Process limited = desktop.Start("prlimit", {}, {"--as=" + std::to_string(limit), "--", kOdhad});
    EXPECT_EQ(limited.WaitExit(10s), 1) << limited.Report();
    EXPECT_EQ(WaylandDesktop::OwnOutput(limited.Stderr()), std::string(kGraphicsError) + "\n");
}

// --- Keys ---------------------------------------------------------------------------------

// As on X11: Ctrl, Alt or the logo key with F11 switch nothing.
TEST(WaylandKeys, F11WithModifiersSwitchesNothing) {
    XvfbSession session(1280, 1024, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    Process odhad = desktop.Start(kOdhad);
    const Screenshot menu = WaitForMenu(session, desktop, odhad, Menu::InFullScreen, "the menu");
    // Had any shortcut switched, the four presses would end in full screen again.
    desktop.Key({"ctrl+F11", "alt+F11", "super+F11", "F11"});
    desktop.WaitForScreen(
        odhad, [&](const Screenshot& shot) { return !(shot == menu); }, "a window");
    desktop.Key({"F11"});
    desktop.WaitForScreen(
        odhad, [&](const Screenshot& shot) { return shot == menu; }, "the same full screen");
    desktop.Key({"Escape"});
    EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
}

// A Wayland client repeats a held key itself. Held while the program was stopped (as when it is
// busy, or the machine is), the key's press and release come together when it goes on: the
// repeats of the time between them count all the same, none dropped.
TEST(WaylandKeys, AHeldKeysRepeatsCountAlsoWhenTheProgramWasStopped) {
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    TempDir dir;
    Process probe = StartProbe(desktop, dir, {"--every-key"});
    probe.Signal(SIGSTOP);
    desktop.KeyDown("Down");
    // Held for 1.5 s: the delay and about 44 repeats at the compositor's rate.
    constexpr int kHeldMs = 1500;
    std::this_thread::sleep_for(Ms(kHeldMs));
    desktop.KeyUp("Down");
    probe.Signal(SIGCONT);
    desktop.Key({"x"});
    probe.WaitForStdout([](const std::string& out) { return out.find("120\n") != out.npos; }, 10s,
                        "the marker key");
    const std::vector<std::string> lines = CompleteLines(probe.Stdout());
    std::vector<int> codes = Codes(lines, 0, lines.size() - 1);
    ASSERT_EQ(codes.size() % 2, 0u);
    for (std::size_t i = 0; i < codes.size(); i += 2)
        EXPECT_EQ(std::vector<int>(codes.begin() + i, codes.begin() + i + 2),
                  (std::vector<int>{0, 80}));
    // The press and its repeats; on a busy machine the compositor may have taken the press late
    // and so counted fewer: a third of them at the least.
    const int expected =
        1 + (kHeldMs - WaylandDesktop::kRepeatDelayMs) / WaylandDesktop::kRepeatIntervalMs;
    EXPECT_GE(static_cast<int>(codes.size() / 2), expected / 3) << probe.Report();
    probe.Signal(SIGTERM);
    EXPECT_EQ(probe.WaitExit(5s), 0) << probe.Report();
}

// A desktop set to its slowest repeat, one a second: the held key repeats while it is held, a
// whole second apart.
TEST(WaylandKeys, AtOneRepeatASecondAHeldKeyRepeatsWhileHeld) {
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    WaylandDesktop desktop(session, Compositor::Weston, 1, 1);
    TempDir dir;
    Process probe = StartProbe(desktop, dir, {"--every-key"});
    desktop.KeyDown("Down");
    // The press at once, the first repeat after the delay and the next a second later.
    const auto presses = [](const std::string& out) {
        int count = 0;
        for (std::size_t at = out.find("\n80\n"); at != out.npos; at = out.find("\n80\n", at + 1))
            ++count;
        return count;
    };
    try {
        probe.WaitForStdout([&](const std::string& out) { return presses(out) >= 3; }, 10s,
                            "two repeats of the held key");
    } catch (...) {
        desktop.KeyUp("Down");
        throw;
    }
    desktop.KeyUp("Down");
    probe.Signal(SIGTERM);
    EXPECT_EQ(probe.WaitExit(5s), 0) << probe.Report();
}

// What the program's log says of its frames: commits of a buffer, the commits that asked for the
// compositor's word that the frame was shown, and any buffer committed before that word came.
struct FrameLog {
    int commits = 0;
    int throttled = 0;
    std::vector<std::string> early;
};

FrameLog ReadFrameLog(const std::string& text) {
    // The log's requests and events, in order: a frame callback asked for, a commit of a buffer,
    // a callback done.
    FrameLog result;
    std::istringstream log(text);
    std::string waitingFor; // the callback the last commit asked for, until it is done
    std::string asked;      // asked for since the last commit
    bool attached = false;
    for (std::string line; std::getline(log, line);) {
        if (line.find("-> wl_surface@") != std::string::npos && line.find(".frame(") != line.npos) {
            const std::size_t at = line.find("wl_callback@");
            asked = line.substr(at, line.find(')', at) - at);
        } else if (line.find("-> wl_surface@") != line.npos &&
                   line.find(".attach(wl_buffer") != line.npos) {
            attached = true;
        } else if (line.find("-> wl_surface@") != line.npos &&
                   line.find(".commit()") != line.npos) {
            if (attached) {
                if (!waitingFor.empty())
                    result.early.push_back(waitingFor);
                ++result.commits;
            }
            if (!asked.empty()) {
                waitingFor = asked;
                ++result.throttled;
            }
            asked.clear();
            attached = false;
        } else if (!waitingFor.empty() && line.find(waitingFor + ".done(") != line.npos) {
            waitingFor.clear();
        }
    }
    return result;
}

// Keys faster than the output shows frames (xdotool's with no delay between them): the frames
// wait for the compositor's word that it showed the last one, so none is drawn that nobody sees;
// a commit that asked for that word is followed by the next only after the word came.
TEST(WaylandPresent, FramesFasterThanTheOutputWaitForItsFrameCallback) {
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    Process odhad = desktop.Start(kOdhad);
    WaitForMenu(session, desktop, odhad, Menu::Shown, "the menu");
    const std::size_t before = odhad.Stderr().size();
    // Bursts of 41 keys, each ending on the other row, until one has had frames faster than the
    // output: the program asks for the word only then, and on a busy machine a burst may come
    // to it slower. Each burst's last frame is on the screen before the next.
    int row = 1;
    for (int burst = 0; burst < 10; ++burst) {
        std::vector<std::string> keys = {"--delay", "0"};
        for (int i = 0; i < 41; ++i)
            keys.push_back((i % 2 == 0) == (row == 1) ? "Down" : "Up");
        row = row == 1 ? 2 : 1;
        desktop.Key(keys);
        desktop.WaitForScreen(
            odhad, [&](const Screenshot& shot) { return MenuPointer(session, shot) == row; },
            "the pointer on row " + std::to_string(row));
        if (ReadFrameLog(odhad.Stderr().substr(before)).throttled > 0)
            break;
    }
    desktop.Key({"Escape"});
    EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
    const FrameLog frames = ReadFrameLog(odhad.Stderr().substr(before));
    EXPECT_GT(frames.commits, 0);
    EXPECT_GT(frames.throttled, 0) << "no frame waited for a frame callback";
    EXPECT_EQ(frames.early, std::vector<std::string>{})
        << "buffers committed before these were done";
}

// The table of key cases that every backend's tests run, on each of its layouts, under weston
// (which takes its keymap from the X server at its start).
class WaylandKeyTable : public ::testing::TestWithParam<std::string> {};

TEST_P(WaylandKeyTable, GivesTheCodesOfTheKeyCases) {
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    session.SetKeyboardLayout(GetParam());
    WaylandDesktop desktop(session);
    TempDir dir;
    Process probe = StartProbe(desktop, dir, {"--every-key"});
    std::vector<key_cases::KeyCase> cases;
    for (const key_cases::KeyCase& c : KeyCases())
        if (c.layout == GetParam())
            cases.push_back(c);
    ASSERT_FALSE(cases.empty());
    KeyTarget target;
    target.key = [&](const std::string& keys) {
        std::vector<std::string> names;
        std::istringstream split(keys);
        for (std::string name; split >> name;)
            names.push_back(name);
        desktop.Key(names);
    };
    target.keyDown = [&](const std::string& key) { desktop.KeyDown(key); };
    target.keyUp = [&](const std::string& key) { desktop.KeyUp(key); };
    // The program makes a key's repeats itself, from the compositor's times of the press and
    // the release: held for the delay and three repeats (and a margin), the key has been
    // repeated, however late the program takes the events.
    target.holdUntilRepeated = [&](const std::string& key) {
        desktop.KeyDown(key);
        std::this_thread::sleep_for(
            Ms(WaylandDesktop::kRepeatDelayMs + 6 * WaylandDesktop::kRepeatIntervalMs));
        desktop.KeyUp(key);
    };
    target.program = &probe;
    ExpectKeyCases(target, cases);
    desktop.Key({"Escape"});
    probe.Signal(SIGTERM);
    EXPECT_EQ(probe.WaitExit(5s), 0) << probe.Report();
    EXPECT_EQ(WaylandDesktop::OwnOutput(probe.Stderr()), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandKeyTable, ::testing::Values("us", "cz"),
                         [](const auto& info) { return info.param; });

// --- Idle ---------------------------------------------------------------------------------

// Waiting for a key the program sleeps until an event comes: no timer wakes it (the repeat's
// runs only while a key is held), nor anything of the compositor's.
TEST(WaylandIdle, WaitingForAKeyWakesNever) {
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    TempDir dir;
    Process probe = StartProbe(desktop, dir);
    // A key and its release, and then the wait: the repeat's timer must be off again.
    desktop.Key({"Down"});
    probe.WaitForStdout([](const std::string& out) { return out == "0\n80\n"; }, 10s,
                        "the key's codes");
    std::this_thread::sleep_for(500ms);
    const long before = WakeUps(probe.Pid());
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(WakeUps(probe.Pid()) - before, 0) << "wake-ups in 3 s of waiting for a key";
    probe.Signal(SIGTERM);
    EXPECT_EQ(probe.WaitExit(5s), 0) << probe.Report();
}

// --- A compositor without what the window needs -------------------------------------------

struct Lack {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const Lack& lack, std::ostream* out) {
    *out << lack.name;
}

class CompositorLacking : public ::testing::TestWithParam<Lack> {};

// The program would wait for keys that can never come, or show nothing: it says so in its line
// and ends with 1 instead, also with an X server at hand (which a compositor's Xwayland would be,
// with no more than the compositor has).
TEST_P(CompositorLacking, SaysSoAndEndsWithOne) {
    TempDir runtime;
    std::vector<std::string> argv = {kFakeCompositor, "odhad-fake"};
    argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
    Process compositor = Process::Spawn(argv, {{{"XDG_RUNTIME_DIR", runtime.Path()}}, "", -1});
    compositor.WaitForStdout([](const std::string& out) { return out == "ready\n"; }, 10s,
                             "the compositor's socket");
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    RunResult r = e2e::Run({kProbe}, 10s,
                           {{"DISPLAY", session.Display()},
                            {"WAYLAND_DISPLAY", "odhad-fake"},
                            {"WAYLAND_SOCKET", std::nullopt},
                            {"XDG_RUNTIME_DIR", runtime.Path()}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string(kGraphicsError) + "\n");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Lacks, CompositorLacking,
                         ::testing::Values(Lack{"NoSharedMemory", {"--no-shm"}},
                                           Lack{"NoSeat", {"--no-seat"}},
                                           Lack{"NoKeyboard", {"--no-keyboard"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Which display ------------------------------------------------------------------------

// With a compositor and an X server both reachable (Xwayland beside a compositor), the window
// goes to the compositor; with a WAYLAND_DISPLAY that names no compositor, to the X server.
TEST(WhichDisplay, WaylandWhenItIsReachableElseX11) {
    XvfbSession session(1280, 1024, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    {
        Process odhad = desktop.Start(kOdhad, {{"DISPLAY", session.Display()}});
        WaitForMenu(session, desktop, odhad, Menu::InFullScreen, "the menu through the compositor");
        const RunResult own = e2e::Run({"xdotool", "search", "--name", "^Odhad$"}, 5s,
                                       {{"DISPLAY", session.Display()}});
        EXPECT_EQ(own.out, "") << "a window of the program's own on the X server";
        desktop.Key({"Escape"});
        EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
    }
    XvfbSession x(640, 480);
    TempDir runtime;
    LaunchOptions options;
    options.env = {{"WAYLAND_DISPLAY", "no-such-compositor"}, {"XDG_RUNTIME_DIR", runtime.Path()}};
    App app = x.Launch(kOdhad, options);
    app.Key("Escape");
    EXPECT_EQ(app.WaitExit(5s), 0) << app.Proc().Report();
    EXPECT_EQ(app.Proc().Stderr(), "");
}

// --- Decorations --------------------------------------------------------------------------

// A compositor without server-side decorations and no plugin of libdecor's to draw them: the
// window does without them, and nothing is said on stderr (libdecor would say it found none).
TEST(WaylandDecorations, WithoutLibdecorsPluginAWindowAndNothingOnStderr) {
    XvfbSession session(1280, 1024, XvfbSession::Manager::None);
    WaylandDesktop desktop(session);
    TempDir noPlugins;
    Process odhad = desktop.Start(kOdhad, {{"LIBDECOR_PLUGIN_DIR", noPlugins.Path()}});
    const Screenshot menu =
        WaitForMenu(session, desktop, odhad, Menu::InFullScreen, "the menu in full screen");
    desktop.Key({"F11"});
    desktop.WaitForScreen(
        odhad, [&](const Screenshot& shot) { return !(shot == menu); }, "a window");
    desktop.Key({"F11"});
    desktop.WaitForScreen(
        odhad, [&](const Screenshot& shot) { return shot == menu; }, "the same full screen");
    desktop.Key({"Escape"});
    EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
    EXPECT_EQ(WaylandDesktop::OwnOutput(odhad.Stderr()), "");
}

// --- The desktop entry's class ------------------------------------------------------------

// A dock or a task bar finds the desktop entry of a Wayland window by its app_id, as of an X11
// window by its class: the entry's StartupWMClass. Both ways to the toplevel (through libdecor
// under weston, with xdg-decoration under sway).
class WaylandWindowClass : public ::testing::TestWithParam<Compositor> {};

TEST_P(WaylandWindowClass, IsTheOneTheDesktopEntryNames) {
    XvfbSession session(640, 480, XvfbSession::Manager::None);
    WaylandDesktop desktop(session, GetParam());
    Process odhad = desktop.Start(kOdhad);
    WaitForMenu(session, desktop, odhad, Menu::Shown, "the menu");
    desktop.Key({"Escape"});
    EXPECT_EQ(odhad.WaitExit(5s), 0) << odhad.Report();
    const std::string& log = odhad.Stderr();
    EXPECT_NE(log.find(".set_app_id(\"odhad\")"), std::string::npos);
    EXPECT_NE(log.find(".set_title(\"Odhad\")"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandWindowClass,
                         ::testing::Values(Compositor::Weston, Compositor::Sway),
                         [](const auto& info) {
                             std::string name = WaylandDesktop::Name(info.param);
                             name[0] = static_cast<char>(name[0] - 'a' + 'A');
                             return name;
                         });

} // namespace
