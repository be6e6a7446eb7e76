/*
 * Each object creates its own uniquely named directory and deletes it on destruction.
 */
#include "tests/e2e/temp_dir.h"

#include "tests/e2e/failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace e2e {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "odhad-e2e-XXXXXX").string();
    // Fills in the X's in place, so pattern then names the real directory.
    if (mkdtemp(pattern.data()) == nullptr)
        throw Failure("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace e2e
