// Figures of the Windows program under Wine on Xvfb (640x480 screen):
//  - start-up: from starting `wine odhad.exe` until the menu is on the screen, with a fresh
//    wineserver (the first program of a session) and with one already running;
//  - waiting: wake-ups (context switches of all its threads) and CPU time per second in the
//    menu, in a task and on the results, for the program alone and for all of Wine's processes
//    of its prefix (wineserver, services, desktop).
//     ODHAD_WINE_TEMPLATE=build/tests/windows/wine-prefix build/tests/windows/odhad_wine_bench [s]
#include "platform/palette.h"
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/x_server.h"
#include "tests/windows/wine_prefix.h"
#include "tools/driver/program_driver.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kSeed = "271828";

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<pid_t> Entries(const std::string& dir) {
    std::vector<pid_t> ids;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9')
                ids.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    return ids;
}

// Context switches of all threads of a process.
long Switches(pid_t pid) {
    long total = 0;
    const std::string base = "/proc/" + std::to_string(pid) + "/task/";
    for (pid_t task : Entries(base)) {
        std::istringstream status(ReadText(base + std::to_string(task) + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// User and system time of a process, in clock ticks.
long Ticks(pid_t pid) {
    std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15; ++i) {
        rest >> field;
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// Every process that runs in the prefix.
std::vector<pid_t> PrefixProcesses(const std::string& prefix) {
    std::vector<pid_t> found;
    const std::string wanted = "WINEPREFIX=" + prefix;
    for (pid_t pid : Entries("/proc/")) {
        std::string env = ReadText("/proc/" + std::to_string(pid) + "/environ");
        std::size_t at = env.find(wanted);
        if (at != std::string::npos && (at == 0 || env[at - 1] == '\0') &&
            (at + wanted.size() == env.size() || env[at + wanted.size()] == '\0'))
            found.push_back(pid);
    }
    return found;
}

void Waiting(const char* where, pid_t program, const std::string& prefix, int seconds) {
    std::this_thread::sleep_for(1s); // the last frame and its events settle
    const std::vector<pid_t> all = PrefixProcesses(prefix);
    long switches0 = Switches(program);
    long ticks0 = Ticks(program);
    long allSwitches0 = 0;
    long allTicks0 = 0;
    for (pid_t p : all) {
        allSwitches0 += Switches(p);
        allTicks0 += Ticks(p);
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long allSwitches = -allSwitches0;
    long allTicks = -allTicks0;
    for (pid_t p : all) {
        allSwitches += Switches(p);
        allTicks += Ticks(p);
    }
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("%-13s program: %6.2f wake-ups/s, %5.2f %% CPU;   all of Wine (%zu processes): "
                "%6.2f wake-ups/s, %5.2f %% CPU\n",
                where, double(Switches(program) - switches0) / seconds,
                100.0 * double(Ticks(program) - ticks0) / hz / seconds, all.size(),
                double(allSwitches) / seconds, 100.0 * double(allTicks) / hz / seconds);
}

// Starts the program and times it until the menu is on the screen.
App StartTimed(XvfbSession& session, const wine::Prefix& prefix, const char* what) {
    static const std::vector<uint32_t> menu = headless::HeadlessPicture("", kSeed);
    LaunchOptions options = prefix.Options(ODHAD_WINDOWS_EXE);
    options.env.push_back({"ODHAD_SEED", kSeed});
    options.ready = [](const Screenshot& s) { return ReadPicture(s, PictureFit{1, 0, 0}) == menu; };
    auto start = Clock::now();
    App app = session.Launch(ODHAD_WINE, options);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    std::printf("start-up to the menu, %s: %lld ms\n", what, static_cast<long long>(ms.count()));
    return app;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    try {
        XvfbSession session(640, 480);
        wine::Prefix prefix;
        {
            App first = StartTimed(session, prefix, "fresh wineserver");
            first.Key("Escape");
            first.WaitExit(10000ms);
        }
        App app = StartTimed(session, prefix, "wineserver running");
        Waiting("menu", app.Proc().Pid(), prefix.Path(), seconds);
        app.Key("Down Return"); // percent practice: its first task
        const std::vector<uint32_t> task =
            headless::HeadlessPicture(std::string("\0P\r", 3), kSeed);
        const bool typed = task[7 * PictureWidth + 441] == kPalette[0];
        Waiting(typed ? "typed answer" : "adjustment", app.Proc().Pid(), prefix.Path(), seconds);
        // Answered as the task asks.
        app.Key(typed ? "4 2 Return" : "Up Return");
        Waiting("results", app.Proc().Pid(), prefix.Path(), seconds);
        app.Key("Escape");
        app.Key("Escape");
        app.WaitExit(10000ms);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
