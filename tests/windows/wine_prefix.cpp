#include "tests/windows/wine_prefix.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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

// Debian's Wine keeps the name of the wineserver's folder in the prefix's file "wineserver",
// written by whichever of the first Wine processes gets there first; the others of a start can
// lose that race and end with 1. So each copy is given a name of its own (mode 0400, as Wine
// writes it) before anything starts in it; the server makes the folder itself.
void NameServerDirectory(const fs::path& prefix) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::string name;
    do {
        name = "wine-";
        for (int i = 0; i < 6; ++i)
            name += letters[pick(random)];
    } while (fs::exists(fs::temp_directory_path() / name));
    const fs::path file = prefix / "wineserver";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << name;
        if (!out)
            throw e2e::Failure("cannot write " + file.string());
    }
    fs::permissions(file, fs::perms::owner_read);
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
            if (entry.path().filename() != "wineserver") // the template's server: named below
                fs::copy_file(entry.path(), target);
        } else {
            fs::copy(entry.path(), target,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
    NameServerDirectory(to);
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
