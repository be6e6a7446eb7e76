#include "tests/e2e/app_window.h"

#include "tests/e2e/x_server.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

App::App(XvfbSession& session, Process process)
    : session_(&session), process_(std::move(process)) {}

void App::FindWindow(const std::string& name, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (process_.Exited())
            throw Failure("the program ended before its window appeared\n" + process_.Report());
        RunResult r = Run({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                           std::to_string(process_.Pid()), "--name", "^" + name + "$"},
                          Ms(5000), {{"DISPLAY", session_->Display()}});
        auto lines = CompleteLines(r.out);
        if (r.exitCode == 0 && !lines.empty()) {
            window_ = lines.front();
            return;
        }
        if (Clock::now() >= deadline) {
            RunResult tree =
                Run({"xwininfo", "-root", "-tree"}, Ms(5000), {{"DISPLAY", session_->Display()}});
            throw Failure("no visible window named \"" + name + "\" within " +
                          std::to_string(timeout.count()) + " ms\n" + process_.Report() + "\n" +
                          session_->LogTail() + "--- windows:\n" + tree.out);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void App::Focus(Ms timeout) {
    session_->Tool({"xdotool", "windowactivate", window_});
    bool focused = PollUntil([&] { return FocusedWindow() == window_; }, timeout);
    if (!focused)
        throw Failure("window " + window_ + " did not get the keyboard focus");
}

std::string App::FocusedWindow() const {
    // Fails while no window has the focus.
    RunResult r = Run({"xdotool", "getwindowfocus"}, Ms(5000), {{"DISPLAY", session_->Display()}});
    auto lines = CompleteLines(r.out);
    return r.exitCode != 0 || lines.empty() ? "none" : lines.front();
}

// The keys go to the focused window through XTEST, as from a keyboard. Named with --window,
// xdotool would check the focus before every event and send synthetic events to a window without
// it, and fail on the release of a key that ended the program; a window that lost the focus is a
// fault to see instead.
void App::RequireFocus(const std::string& keys) const {
    std::string focused = FocusedWindow();
    if (focused != window_)
        throw Failure("window " + window_ + " does not have the keyboard focus (" + focused +
                      " has it) for the keys \"" + keys + "\"");
}

void App::Key(const std::string& keys) {
    RequireFocus(keys);
    std::vector<std::string> argv = {"xdotool", "key"};
    std::istringstream names(keys);
    for (std::string name; names >> name;)
        argv.push_back(name);
    session_->Tool(argv, KeysTimeout(argv.size() - 2));
}

void App::KeyDown(const std::string& key) {
    RequireFocus(key);
    session_->Tool({"xdotool", "keydown", key});
}

void App::KeyUp(const std::string& key) {
    session_->Tool({"xdotool", "keyup", key});
}

void App::Type(const std::string& text) {
    RequireFocus(text);
    session_->Tool({"xdotool", "type", "--", text}, KeysTimeout(text.size()));
}

void App::Close() {
    session_->Tool({"wmctrl", "-i", "-c", window_});
}

namespace {

// Whether xwininfo's X error is about a window other than this one ("X Error: 9: Bad Drawable:
// 0x600140"), as xdotool names windows (in decimal).
bool AboutAnotherWindow(const std::string& err, const std::string& window) {
    for (const char* bad : {"Bad Drawable: 0x", "Bad Window: 0x"}) {
        const std::size_t at = err.find(bad);
        if (at != std::string::npos)
            return std::stoul(err.substr(at + std::strlen(bad)), nullptr, 16) != std::stoul(window);
    }
    return false;
}

} // namespace

Screenshot App::Contents() const {
    const Geometry g = WindowGeometry();
    RunResult r = session_->Tool({"import", "-window", window_, "-depth", "8", "rgb:-"}, Ms(10000));
    if (r.out.size() != static_cast<std::size_t>(g.width) * g.height * 3)
        throw Failure("the window's contents came as " + std::to_string(r.out.size()) +
                      " bytes, not as a picture of " + std::to_string(g.width) + "x" +
                      std::to_string(g.height));
    return Screenshot(g.width, g.height, std::vector<uint8_t>(r.out.begin(), r.out.end()));
}

Geometry App::WindowGeometry() const {
    // xwininfo reads the window manager's frame around the window too, with requests of its own:
    // a frame that the window manager destroys between them (as it takes the window into full
    // screen or out of it) fails the query, and the window is then looked at again where it is
    // now. An error about the window itself is a fault.
    const std::vector<std::string> argv = {"xwininfo", "-id", window_};
    RunResult r;
    for (int look = 1;; ++look) {
        r = Run(argv, Ms(5000), {{"DISPLAY", session_->Display()}});
        if (r.exitCode == 0)
            break;
        if (look == 5 || !AboutAnotherWindow(r.err, window_))
            throw Failure("`" + Joined(argv) + "` failed with " + std::to_string(r.exitCode) +
                          ": " + Tail(r.err));
        std::this_thread::sleep_for(kPollInterval);
    }
    Geometry g;
    int found = 0;
    for (const auto& line : CompleteLines(r.out)) {
        auto value = [&](const char* key, int& into) {
            auto at = line.find(key);
            if (at != std::string::npos) {
                into = std::stoi(line.substr(at + std::strlen(key)));
                ++found;
            }
        };
        value("Absolute upper-left X:", g.x);
        value("Absolute upper-left Y:", g.y);
        value("Width:", g.width);
        value("Height:", g.height);
    }
    if (found != 4)
        throw Failure("cannot read the geometry of window " + window_ + " from:\n" + r.out);
    return g;
}

Screenshot App::WaitForScreen(const std::function<bool(const Screenshot&)>& ok, Ms timeout,
                              const std::string& what) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Screenshot shot = session_->TakeScreenshot();
        if (ok(shot))
            return shot;
        if (process_.Exited())
            throw Failure("the program ended while waiting for " + what + "\n" + process_.Report());
        if (Clock::now() >= deadline) {
            // Outside the session's directory, which goes with the session.
            std::string keep = (std::filesystem::temp_directory_path() /
                                ("odhad-e2e-screen-" + std::to_string(getpid()) + ".ppm"))
                                   .string();
            shot.SavePpm(keep);
            throw Failure("timed out after " + std::to_string(timeout.count()) +
                          " ms waiting for " + what + " (last screen in " + keep + ")\n" +
                          process_.Report());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace e2e
