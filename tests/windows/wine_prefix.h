// A Wine prefix of a test's own, for running the Windows program under Wine on Xvfb.
//
//     wine::Prefix prefix;                          // a copy of the run's prefix
//     App app = session.Launch(kWine, prefix.Options(kExe));
//
// Each prefix has its own wineserver, so tests on different displays run side by side: a
// wineserver keeps the display that its first program found.
#pragma once

#include "tests/e2e/process.h"
#include "tests/e2e/x_server.h"

#include <string>
#include <vector>

namespace wine {

class Prefix {
  public:
    // Copies the prefix named by ODHAD_WINE_TEMPLATE (files hard-linked where they can be, the
    // registry copied, as Wine rewrites it). Throws e2e::Failure when there is none.
    Prefix();
    // Ends its wineserver and removes the copy.
    ~Prefix();
    Prefix(const Prefix&) = delete;
    Prefix& operator=(const Prefix&) = delete;

    const std::string& Path() const { return path_; }
    // WINEPREFIX and quiet Wine.
    e2e::EnvChanges Env() const;
    // To launch a Windows program with these arguments under Wine.
    e2e::LaunchOptions Options(const std::string& exe, std::vector<std::string> args = {}) const;

  private:
    std::string path_;
};

// A Unix path as a Windows program under Wine names it (drive Z: is the root).
std::string WindowsPath(const std::string& unixPath);

} // namespace wine
