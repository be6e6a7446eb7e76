#include "tests/windows/wine_prefix.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace wine {

namespace {

std::atomic<int> counter{0};

std::string Template() {
    const char* path = std::getenv("ODHAD_WINE_TEMPLATE");
    if (path == nullptr || *path == '\0')
        throw e2e::Failure("ODHAD_WINE_TEMPLATE names no Wine prefix (ctest sets it)");
    if (!fs::exists(fs::path(path) / "system.reg"))
        throw e2e::Failure(std::string("no Wine prefix in ") + path +
                           " (the test windows.prefix makes it)");
    return path;
}

} // namespace

Prefix::Prefix() {
    const fs::path from = Template();
    const fs::path to = fs::path(from.string() + "-copies") /
                        (std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(to);
    fs::create_directories(to);
    path_ = to.string();
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory() && entry.path().filename() == "drive_c") {
            std::error_code linked;
            fs::copy(entry.path(), target,
                     fs::copy_options::recursive | fs::copy_options::create_hard_links |
                         fs::copy_options::copy_symlinks,
                     linked);
            if (linked) {
                fs::remove_all(target);
                fs::copy(entry.path(), target,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            }
        } else if (entry.is_regular_file() && !entry.is_symlink()) {
            if (entry.path().filename() != "wineserver")
                fs::copy_file(entry.path(), target);
        } else {
            fs::copy(entry.path(), target,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
}

Prefix::~Prefix() {
    try {
        e2e::Run({ODHAD_WINESERVER, "--kill"}, std::chrono::milliseconds(10000), Env());
    } catch (const e2e::Failure&) {
        // Its programs are gone with the test; the server ends by itself soon after.
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

e2e::EnvChanges Prefix::Env() const {
    return {{"WINEPREFIX", path_}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

e2e::LaunchOptions Prefix::Options(const std::string& exe, std::vector<std::string> args) const {
    e2e::LaunchOptions options;
    options.args = {exe};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = Env();
    // A fresh wineserver and its desktop first.
    options.timeout = std::chrono::milliseconds(30000);
    return options;
}

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

} // namespace wine
