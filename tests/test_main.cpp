// Test runner: a failing test leaves a picture of the screen for its report.
#include "platform/graph.h"
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Acts only on failed tests, after each test ends.
class ScreenOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (!info.result()->Failed())
            return;
        std::filesystem::create_directories("test-screens");
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        // Names of parameterized tests contain slashes, which would be read as directories in the
        // path.
        for (char& c : name)
            if (c == '/')
                c = '_';
        std::string path = "test-screens/" + name + ".png";
        if (headless::SavePng(path, Framebuffer()))
            std::printf("screen of the failing test: %s\n", path.c_str());
    }
};

} // namespace

// The listener list takes ownership of the appended object, so it is not deleted here. It must be
// added before the tests run.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenOnFailure);
    return RUN_ALL_TESTS();
}
