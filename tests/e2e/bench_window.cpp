// Figures of the real program in a real window under Xvfb:
//     bench_window <odhad_measured> <odhad_busypoll> [seconds per idle measure, default 10]
//     bench_window --wayland <odhad_measured> [seconds]
// - idle CPU and wake-ups per second while it waits in the menu, in a bar task, in a pie task,
//   in a typed answer and on a results screen, beside the CPU of a copy whose key wait is a plain
//   busy poll;
// - key event -> frame presented (the program's own processing), median and 99th percentile,
//   and one present of the window backend alone, at 640x480 and on 1280x960 and 1920x1080
//   screens (the picture doubled);
// - process start -> first menu frame presented, median of several starts;
// - peak resident memory.
// With --wayland, the same program as a Wayland client of weston nested on Xvfb: idle CPU and
// wake-ups in the menu, and key event -> frame presented at 640x480 and 1280x1024 outputs.
// The measured copies are the real program linked with timing probes (bench/measure_wrap.cpp) or
// the busy-poll policy (bench/poll_busy.cpp).
#include "platform/palette.h"
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/wayland_compositors.h"
#include "tests/e2e/x_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

uint32_t At(const std::vector<uint32_t>& picture, int x, int y) {
    return picture[static_cast<std::size_t>(y) * PictureWidth + x];
}

std::vector<uint32_t> Picture(App& app, const PictureFit& fit) {
    return ReadPicture(
        app.WaitForScreen([](const Screenshot&) { return true; }, 1000ms, "a screen"), fit);
}

void WaitFor(App& app, const PictureFit& fit,
             const std::function<bool(const std::vector<uint32_t>&)>& ok, const char* what) {
    app.WaitForScreen([&](const Screenshot& s) { return ok(ReadPicture(s, fit)); }, 10000ms, what);
}

bool InTask(const std::vector<uint32_t>& p) {
    return At(p, 300, 4) == kPalette[1];
}
bool OnResults(const std::vector<uint32_t>& p) {
    return At(p, 600, 36) == kPalette[15];
}

// Answers whatever task is on the screen.
void Answer(App& app, const PictureFit& fit) {
    auto p = Picture(app, fit);
    if (At(p, 441, 7) == kPalette[0])
        app.Key("4 2 Return");
    else if (At(p, 281, 7) == kPalette[0])
        app.Key("1 Return 3 Return");
    else
        app.Key("Return");
}

struct Idle {
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
};

Idle MeasureWait(Process& process, double seconds) {
    std::this_thread::sleep_for(1s); // let it settle into its wait
    auto before = process.CpuTime();
    long wakeUps = WakeUps(process.Pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    auto used = process.CpuTime() - before;
    wakeUps = WakeUps(process.Pid()) - wakeUps;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {100.0 * static_cast<double>(used.count()) / 1e6 / wall,
            static_cast<double>(wakeUps) / wall};
}

// The five states in which the program waits for a key: the polling loops of the menu, the two
// adjustments and the results, and the blocking read of a typed answer. With these seeds the
// first task of percent practice is of the kind named.
struct WaitState {
    const char* name;
    const char* seed;
    const char* keys;
};
constexpr WaitState kStates[] = {
    {"menu", "2718", ""},
    {"bar task", "32", "Down Return"},
    {"pie task", "16", "Down Return"},
    {"typed answer", "28", "Down Return 4"},
    {"results", "32", "Down Return KP_Enter"}, // two Returns at once could be one held key
};

std::vector<Idle> MeasureIdle(XvfbSession& session, const std::string& program, double seconds) {
    std::vector<Idle> idle;
    for (const WaitState& state : kStates) {
        LaunchOptions options;
        options.env = {{"ODHAD_SEED", state.seed}};
        App app = session.Launch(program, options);
        if (*state.keys != '\0')
            app.Key(state.keys);
        idle.push_back(MeasureWait(app.Proc(), seconds));
        app.Close();
        app.WaitExit(5000ms);
    }
    return idle;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// A seed whose first percent task is an adjustment, in which the arrow keys below move the bar
// or pie: in a typed answer they change nothing and their codes would wait for the next frame.
LaunchOptions Adjusting() {
    LaunchOptions options;
    options.env = {{"ODHAD_SEED", "2718"}};
    return options;
}

// Keys whose frames are timed: the menu pointer, then a task's bar or pie, then typing.
void PlayTimedKeys(App& app, const PictureFit& fit) {
    for (int i = 0; i < 60; ++i)
        app.Key(i % 2 ? "Up" : "Down");
    app.Key("Return");
    WaitFor(app, fit, InTask, "a task");
    for (int i = 0; i < 60; ++i)
        app.Key(i % 3 ? "Up" : "Right");
    Answer(app, fit);
    WaitFor(app, fit, OnResults, "the results");
    app.Key("Return");
    WaitFor(app, fit, InTask, "the next task");
}

struct Timings {
    std::vector<double> latencyUs;
    std::vector<double> presentUs;
};

// The probes' lines; any other line is passed over.
void ReadTimings(Process& process, Timings& timings) {
    std::istringstream err(process.Stderr());
    for (std::string line; std::getline(err, line);) {
        std::istringstream fields(line);
        std::string name;
        long long value;
        if (!(fields >> name >> value))
            continue;
        if (name == "key-to-present-us")
            timings.latencyUs.push_back(static_cast<double>(value));
        else if (name == "present-us")
            timings.presentUs.push_back(static_cast<double>(value));
    }
}

void PrintTimings(const char* where, const Timings& t) {
    std::printf("key event -> frame presented %s (%zu codes): median %.3f ms, 99th percentile "
                "%.3f ms\n",
                where, t.latencyUs.size(), Percentile(t.latencyUs, 0.5) / 1000,
                Percentile(t.latencyUs, 0.99) / 1000);
    std::printf("one present of the window backend %s (%zu presents): median %.3f ms\n", where,
                t.presentUs.size(), Percentile(t.presentUs, 0.5) / 1000);
}

void PrintIdle(const char* where, double seconds, const Idle& idle) {
    std::printf("waiting for a key in the menu %s, %.0f s: CPU %.2f %% of one core, %.2f "
                "wake-ups a second\n",
                where, seconds, idle.cpuPercent, idle.wakeUpsPerSecond);
}

// weston's own window fills the X screen, and the program goes full screen in it: keys sent
// on the X screen go to weston, and through it to the program.
int MeasureWayland(const std::string& measured, double seconds) {
    bool first = true;
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
        XvfbSession session(w, h, XvfbSession::Manager::None);
        WaylandDesktop weston(session);
        Process odhad =
            weston.Start(measured, {{"ODHAD_SEED", "2718"}, {"WAYLAND_DEBUG", std::nullopt}});
        const PictureFit fit = PictureFit::Within(session.Screen());
        auto pointerOn = [&](int row) {
            return [&fit, row](const Screenshot& shot) {
                return PointerRow(ReadPicture(shot, fit)) == row;
            };
        };
        weston.WaitForScreen(odhad, pointerOn(1), "the menu");
        const std::string where = "under Wayland at " + std::to_string(w) + "x" + std::to_string(h);
        if (first)
            PrintIdle(where.c_str(), seconds, MeasureWait(odhad, seconds));
        first = false;
        // 200 presses, 30 ms apart: each frame is presented before the next key comes.
        std::vector<std::string> keys = {"xdotool", "key", "--delay", "30"};
        for (int i = 0; i < 200; ++i)
            keys.push_back(i % 4 < 2 ? "Down" : "Up");
        session.Tool(keys, Ms(60000));
        weston.WaitForScreen(odhad, pointerOn(1), "the pointer back on the first row");
        weston.Key({"Escape"});
        if (int code = odhad.WaitExit(Ms(5000)); code != 0)
            throw Failure("the program ended with " + std::to_string(code) + "\n" + odhad.Report());
        Timings timings;
        ReadTimings(odhad, timings);
        PrintTimings(where.c_str(), timings);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--wayland") {
        try {
            return MeasureWayland(argv[2], argc > 3 ? std::stod(argv[3]) : 10);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_window: %s\n", e.what());
            return 1;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s <odhad_measured> <odhad_busypoll> [seconds]\n"
                     "       %s --wayland <odhad_measured> [seconds]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string measured = argv[1];
    const std::string busy = argv[2];
    const double seconds = argc > 3 ? std::stod(argv[3]) : 10;
    try {
        XvfbSession session(640, 480);

        std::vector<Idle> own = MeasureIdle(session, measured, seconds);
        std::vector<Idle> spin = MeasureIdle(session, busy, seconds);
        std::printf("waiting for a key, %.0f s each       ", seconds);
        for (const WaitState& state : kStates)
            std::printf("  %12s", state.name);
        std::printf("\n  odhad: CPU (%% of one core)        ");
        for (const Idle& i : own)
            std::printf("  %12.2f", i.cpuPercent);
        std::printf("\n  odhad: wake-ups a second          ");
        for (const Idle& i : own)
            std::printf("  %12.2f", i.wakeUpsPerSecond);
        std::printf("\n  busy-poll copy: CPU (%% of one core)");
        for (const Idle& i : spin)
            std::printf("  %12.2f", i.cpuPercent);
        std::printf("\n");

        // Start-up: from just before the process starts to its first frame on the screen.
        std::vector<double> startMs;
        long peakKiB = 0;
        std::vector<double> latencyUs;
        std::vector<double> presentUs;
        for (int run = 0; run < 7; ++run) {
            int64_t t0 = MonotonicNs();
            App app = session.Launch(measured, Adjusting());
            const PictureFit fit = PictureFit::Within(session.Screen());
            if (run == 0) {
                PlayTimedKeys(app, fit);
                peakKiB = StatusKiB(app.Proc().Pid(), "VmHWM");
            }
            app.Close();
            app.WaitExit(5000ms);
            std::istringstream err(app.Proc().Stderr());
            std::string name;
            long long value;
            while (err >> name >> value) {
                if (name == "first-present-ns")
                    startMs.push_back(static_cast<double>(value - t0) / 1e6);
                else if (name == "key-to-present-us" && run == 0)
                    latencyUs.push_back(static_cast<double>(value));
                else if (name == "present-us" && run == 0)
                    presentUs.push_back(static_cast<double>(value));
            }
        }
        PrintTimings("at 640x480", {latencyUs, presentUs});
        std::printf("process start -> first menu frame (%zu starts): median %.1f ms, slowest "
                    "%.1f ms\n",
                    startMs.size(), Percentile(startMs, 0.5), Percentile(startMs, 1.0));
        std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peakKiB) / 1024);

        // The same keys with the picture doubled.
        for (auto [w, h] : {std::pair{1280, 960}, std::pair{1920, 1080}}) {
            XvfbSession big(w, h);
            App app = big.Launch(measured, Adjusting());
            PlayTimedKeys(app, PictureFit::Within(big.Screen()));
            app.Close();
            app.WaitExit(5000ms);
            Timings timings;
            ReadTimings(app.Proc(), timings);
            const std::string where = "at " + std::to_string(w) + "x" + std::to_string(h);
            PrintTimings(where.c_str(), timings);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
    return 0;
}
