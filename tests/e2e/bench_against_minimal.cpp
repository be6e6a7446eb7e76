// The window's figures as ratios to the least a client can do: odhad and a minimal Xlib client
// that sends the same rows of the same picture for every key (bench/minimal_xlib.cpp, fed by
// bench/key_rows.cpp), measured the same way in one run, turn about, on the same X server:
//     bench_against_minimal <odhad> <odhad_measured> <minimal_xlib> <odhad_key_rows> [rounds]
// For each client, at 640x480 (1x) and on a 1280x960 screen (2x), under openbox:
// - key -> damage: from the key press sent through XTEST to the X server's last report of a
//   change of the window's contents for it (DAMAGE), median and 99th percentile;
// - CPU per key of the client, of the window manager and of the X server;
// - process start -> first frame on the screen (the client's own report), peak resident memory.
// The keys are the menu's Down Down Up Up, 200 of them a round, 25 ms apart.
// With --wayland, the same against a minimal wl_shm client (bench/minimal_wayland.cpp), both as
// Wayland clients of weston nested on Xvfb, at 640x480 and 1280x1024 outputs:
//     bench_against_minimal --wayland <odhad> <odhad_measured> <minimal_wayland>
//         <odhad_key_rows> [rounds]
// - key -> frame on the screen: from the key press sent through XTEST to weston's window to the
//   X server's last report of a change of weston's window for it (weston draws its output there
//   once the client's commit is composited);
// - CPU per frame (each key is one frame) of the client, of weston and of the X server;
// - wake-ups a second of the client while it waits for a key (10 s), start -> first frame.
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/wayland_compositors.h"
#include "tests/e2e/x_probe.h"
#include "tests/e2e/x_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSeed = "2718";
constexpr int kWarmUpKeys = 8;
constexpr int kTimedKeys = 200;

std::string KeyName(int i) {
    return i % 4 < 2 ? "Down" : "Up";
}

// The time all the process's threads have run, in nanoseconds (the scheduler's own account, far
// finer than the kernel's CPU clock ticks).
int64_t RunNs(pid_t pid) {
    int64_t total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns)
            total += ns;
    }
    return total;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& v) {
    return Percentile(v, 0.5);
}

struct Figures {
    std::vector<double> latencyUs;                              // every key of every round
    std::vector<double> clientCpuUs, managerCpuUs, serverCpuUs; // per key, one a round
    std::vector<double> startMs;
    std::vector<double> peakMiB;
    long missed = 0; // keys without a damage report
};

struct Client {
    std::string name;
    std::string path;     // the client as measured for its keys
    std::string measured; // the same with a report of its first frame
    std::string windowName;
    std::vector<std::string> args;
};

// Starts the client, waits for its window to show a settled full-screen frame.
App Start(XvfbSession& session, const Client& client, const std::string& path) {
    LaunchOptions options;
    options.args = client.args;
    options.env = {{"ODHAD_SEED", kSeed}};
    options.windowName = client.windowName;
    return session.Launch(path, options);
}

// Key -> damage in microseconds, -1 when no damage report came; the reports of one key end when
// none has come for `quiet`.
double PressUs(XProbe& probe, int i, std::chrono::milliseconds quiet) {
    const int64_t sent = MonotonicNs();
    probe.Key(KeyName(i), true);
    const std::vector<int64_t> damage = probe.Damage(1000ms, quiet);
    probe.Key(KeyName(i), false);
    std::this_thread::sleep_for(20ms);
    return damage.empty() ? -1.0 : static_cast<double>(damage.back() - sent) / 1000;
}

// The timed keys, after the warm-up: each key's latency, and the CPU per key of the client, of
// what shows its window (the window manager or the compositor) and of the X server, in pids'
// order.
void TimeKeys(XProbe& probe, std::chrono::milliseconds quiet, const pid_t (&pids)[3],
              Figures& figures) {
    int64_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = RunNs(pids[i]);
    for (int i = kWarmUpKeys; i < kWarmUpKeys + kTimedKeys; ++i) {
        const double us = PressUs(probe, i, quiet);
        if (us < 0)
            ++figures.missed;
        else
            figures.latencyUs.push_back(us);
    }
    auto perKey = [&](int i) {
        return static_cast<double>(RunNs(pids[i]) - before[i]) / 1000 / kTimedKeys;
    };
    figures.clientCpuUs.push_back(perKey(0));
    figures.managerCpuUs.push_back(perKey(1));
    figures.serverCpuUs.push_back(perKey(2));
    figures.peakMiB.push_back(static_cast<double>(StatusKiB(pids[0], "VmHWM")) / 1024);
}

// Start -> first frame, from the measured client's own report on stderr.
void ReadStart(const std::string& err, int64_t started, Figures& figures) {
    std::istringstream lines(err);
    std::string name;
    long long value;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        if (fields >> name >> value && name == "first-present-ns")
            figures.startMs.push_back(static_cast<double>(value - started) / 1e6);
    }
}

void MeasureKeys(XvfbSession& session, const Client& client, Figures& figures) {
    App app = Start(session, client, client.path);
    XProbe probe(session.Display());
    probe.Watch(app.Window());
    for (int i = 0; i < kWarmUpKeys; ++i)
        PressUs(probe, i, 4ms);
    TimeKeys(
        probe, 4ms,
        {app.Proc().Pid(), session.WindowManagerProcess().Pid(), session.ServerProcess().Pid()},
        figures);
    app.Proc().Stop(2000ms);
}

void MeasureStart(XvfbSession& session, const Client& client, Figures& figures) {
    const int64_t started = MonotonicNs();
    App app = Start(session, client, client.measured);
    app.Proc().Stop(2000ms);
    ReadStart(app.Proc().Stderr(), started, figures);
}

// --- Under Wayland --------------------------------------------------------------------------

struct WaylandFigures : Figures {
    std::vector<double> wakeUpsPerSecond;
};

// Starts the client under weston and waits for its first frame over the whole screen: the menu
// with its pointer on the first row (the minimal client shows odhad's first frame).
Process StartOn(XvfbSession& session, WaylandDesktop& weston, const Client& client,
                const std::string& path) {
    Process process =
        weston.Start(path, {{"ODHAD_SEED", kSeed}, {"WAYLAND_DEBUG", std::nullopt}}, client.args);
    const PictureFit fit = PictureFit::Within(session.Screen());
    weston.WaitForScreen(
        process, [&](const Screenshot& shot) { return PointerRow(ReadPicture(shot, fit)) == 1; },
        "the first frame");
    return process;
}

void MeasureWaylandKeys(XvfbSession& session, WaylandDesktop& weston, const Client& client,
                        WaylandFigures& figures, double idleSeconds) {
    Process process = StartOn(session, weston, client, client.path);
    XProbe probe(session.Display());
    probe.Watch(weston.Window());
    for (int i = 0; i < kWarmUpKeys; ++i)
        PressUs(probe, i, 8ms);
    // Waiting for a key: the wake-ups of the client alone.
    std::this_thread::sleep_for(500ms);
    const long wakeUps = WakeUps(process.Pid());
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    figures.wakeUpsPerSecond.push_back(static_cast<double>(WakeUps(process.Pid()) - wakeUps) /
                                       idleSeconds);
    TimeKeys(probe, 8ms,
             {process.Pid(), weston.CompositorProcess().Pid(), session.ServerProcess().Pid()},
             figures);
    process.Stop(2000ms);
}

void MeasureWaylandStart(XvfbSession& session, WaylandDesktop& weston, const Client& client,
                         Figures& figures) {
    const int64_t started = MonotonicNs();
    Process process = StartOn(session, weston, client, client.measured);
    process.Stop(2000ms);
    ReadStart(process.Stderr(), started, figures);
}

void Print(const char* what, double odhad, double minimal, const char* unit);
void PrintStartAndMemory(const Figures& odhad, const Figures& minimal);

// The picture rows that each of the round's keys changes, from the program on the headless
// backend (bench/key_rows.cpp), for the minimal clients to send: a file in dir.
std::string MakeKeyRows(const std::string& tool, const TempDir& dir) {
    const std::string rows = dir.File("key-rows");
    std::vector<std::string> make = {tool, rows, kSeed};
    for (int i = 0; i < kWarmUpKeys + kTimedKeys; ++i)
        make.push_back(KeyName(i));
    if (RunResult r = Run(make, 60s); r.exitCode != 0)
        throw Failure("odhad_key_rows failed: " + r.err);
    return rows;
}

int MeasureWayland(char** argv, int rounds) {
    TempDir dir;
    const std::string rows = MakeKeyRows(argv[4], dir);
    const Client clients[] = {
        {"odhad", argv[1], argv[2], "", {}},
        {"minimal wl_shm client", argv[3], argv[3], "", {rows}},
    };
    constexpr double kIdleSeconds = 10;
    std::printf("%d rounds of %d keys (Down Down Up Up in the menu) under weston (pixman, nested "
                "on Xvfb), odhad and the minimal client in turn\n",
                rounds, kTimedKeys);
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 1024}}) {
        XvfbSession session(w, h, XvfbSession::Manager::None);
        WaylandDesktop weston(session);
        WaylandFigures figures[2];
        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < 2; ++k) {
                const int c = (round % 2 == 0) ? k : 1 - k;
                MeasureWaylandKeys(session, weston, clients[c], figures[c], kIdleSeconds);
                MeasureWaylandStart(session, weston, clients[c], figures[c]);
            }
        std::printf("\n%dx%d (%s)                      %13s %13s    ratio\n", w, h,
                    w == 640 ? "1x" : "2x", "odhad", "minimal");
        Print("key -> frame on screen, median", Median(figures[0].latencyUs) / 1000,
              Median(figures[1].latencyUs) / 1000, "ms");
        Print("key -> frame on screen, 99th pct.", Percentile(figures[0].latencyUs, 0.99) / 1000,
              Percentile(figures[1].latencyUs, 0.99) / 1000, "ms");
        Print("CPU per frame, the client", Median(figures[0].clientCpuUs),
              Median(figures[1].clientCpuUs), "us");
        Print("CPU per frame, weston", Median(figures[0].managerCpuUs),
              Median(figures[1].managerCpuUs), "us");
        Print("CPU per frame, the X server", Median(figures[0].serverCpuUs),
              Median(figures[1].serverCpuUs), "us");
        Print("wake-ups a second, waiting", Median(figures[0].wakeUpsPerSecond),
              Median(figures[1].wakeUpsPerSecond), "/s");
        PrintStartAndMemory(figures[0], figures[1]);
    }
    return 0;
}

void Print(const char* what, double odhad, double minimal, const char* unit) {
    if (minimal > 0.05)
        std::printf("  %-34s %10.1f %s %10.1f %s %8.2fx\n", what, odhad, unit, minimal, unit,
                    odhad / minimal);
    else
        std::printf("  %-34s %10.1f %s %10.1f %s        -\n", what, odhad, unit, minimal, unit);
}

// The figures both ways measure alike, and the keys that got no damage report.
void PrintStartAndMemory(const Figures& odhad, const Figures& minimal) {
    Print("start -> first frame, median", Median(odhad.startMs), Median(minimal.startMs), "ms");
    Print("peak resident memory", Median(odhad.peakMiB), Median(minimal.peakMiB), "MB");
    if (odhad.missed + minimal.missed > 0)
        std::printf("  keys without a damage report: odhad %ld, minimal %ld\n", odhad.missed,
                    minimal.missed);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::string(argv[1]) == "--wayland") {
        try {
            return MeasureWayland(argv + 1, argc > 6 ? std::stoi(argv[6]) : 5);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_against_minimal: %s\n", e.what());
            return 1;
        }
    }
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s <odhad> <odhad_measured> <minimal_xlib> <odhad_key_rows> "
                     "[rounds]\n"
                     "       %s --wayland <odhad> <odhad_measured> <minimal_wayland> "
                     "<odhad_key_rows> [rounds]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const int rounds = argc > 5 ? std::stoi(argv[5]) : 5;
    try {
        TempDir dir;
        const std::string rows = MakeKeyRows(argv[4], dir);
        const Client clients[] = {
            {"odhad", argv[1], argv[2], "Odhad", {}},
            {"minimal Xlib client", argv[3], argv[3], "Minimal", {rows}},
        };
        std::printf("%d rounds of %d keys (Down Down Up Up in the menu), odhad and the minimal "
                    "client in turn\n",
                    rounds, kTimedKeys);
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 960}}) {
            XvfbSession session(w, h);
            Figures figures[2];
            for (int round = 0; round < rounds; ++round)
                for (int k = 0; k < 2; ++k) {
                    // Turn about: each client goes first in every other round.
                    const int c = (round % 2 == 0) ? k : 1 - k;
                    MeasureKeys(session, clients[c], figures[c]);
                    MeasureStart(session, clients[c], figures[c]);
                }
            std::printf("\n%dx%d (%s)                      %13s %13s    ratio\n", w, h,
                        w == 640 ? "1x" : "2x", "odhad", "minimal");
            Print("key -> damage, median", Median(figures[0].latencyUs),
                  Median(figures[1].latencyUs), "us");
            Print("key -> damage, 99th percentile", Percentile(figures[0].latencyUs, 0.99),
                  Percentile(figures[1].latencyUs, 0.99), "us");
            Print("CPU per key, the client", Median(figures[0].clientCpuUs),
                  Median(figures[1].clientCpuUs), "us");
            Print("CPU per key, the window manager", Median(figures[0].managerCpuUs),
                  Median(figures[1].managerCpuUs), "us");
            Print("CPU per key, the X server", Median(figures[0].serverCpuUs),
                  Median(figures[1].serverCpuUs), "us");
            PrintStartAndMemory(figures[0], figures[1]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_against_minimal: %s\n", e.what());
        return 1;
    }
    return 0;
}
