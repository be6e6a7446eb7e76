// Checks on what a real window shows and which codes real keys give, for the window tests of
// every backend that runs under Xvfb.
#pragma once

#include "tests/e2e/app_window.h"
#include "tests/e2e/process.h"
#include "tests/e2e/screenshot.h"
#include "tests/e2e/temp_dir.h"
#include "tests/e2e/x_server.h"
#include "tests/key_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// 0xRRGGBB as six hex digits.
std::string Hex(uint32_t rgb);

// A frame of palette indices as the colours the screen shows.
std::vector<uint32_t> Colours(const std::vector<uint8_t>& frame);

// --- Screens and where the picture goes on them ---------------------------------------------

// A row of the table of where the picture goes on a screen of each size
// (tests/fit_picture_cases.txt), which the rule's unit test and the page's script read too.
struct ScreenCase {
    int width;
    int height;
    int scale;        // whole-number, 0 when stretched by a fraction
    Geometry picture; // where the picture must be
};

void PrintTo(const ScreenCase& c, std::ostream* out);

// A screen, and the size of the window that F11 switches to on it.
struct WindowCase {
    int width;
    int height;
    int windowWidth;
    int windowHeight;
};

void PrintTo(const WindowCase& c, std::ostream* out);

// "Screen1280x1024": the name of a test's row for a screen (a ScreenCase, a WindowCase).
struct ScreenName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return "Screen" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    }
};

// Every row of the table. Throws Failure when it cannot be read.
std::vector<ScreenCase> FitPictureCases();
// The table's rows of these screen sizes (width, height), in this order: a window test's
// screens are the table's, so that what it expects is what the rule's own tests expect. Throws
// Failure for a size the table lacks.
std::vector<ScreenCase> ScreenCases(const std::vector<std::pair<int, int>>& sizes);
// The one row of that size.
ScreenCase ScreenCaseOf(int width, int height);

// --- The probe ------------------------------------------------------------------------------

// The probe (window_probe.cpp, and its Windows build) draws a fixed picture with all 16 colours
// and single-pixel detail, writes that frame to the file its first argument names and then
// prints each code it reads, one a line, until ESC. This is its frame's file in dir.
std::string ProbeFrameFile(const TempDir& dir);
// The frame it wrote there: 640x480 palette indices, row by row. Throws Failure when the file
// holds anything else.
std::vector<uint8_t> ReadFrame(const TempDir& dir);
// Whether the probe has written its frame and the screen shows its top-left corner (white).
bool ProbeShown(const TempDir& dir, const Screenshot& shot);

// --- What the screen shows ------------------------------------------------------------------

// Every screen pixel of the area as the picture (0xRRGGBB, row by row) makes it: the picture
// pixel under the screen pixel's middle (at a whole-number scale, each picture pixel a block of
// its colour), black around the picture.
::testing::AssertionResult ShowsExactly(const Screenshot& shot, const PictureFit& fit,
                                        const std::vector<uint32_t>& picture, const Geometry& area);

// Every pixel of the screen is a palette colour (black borders included): nothing blended.
::testing::AssertionResult Crisp(const Screenshot& shot);

// Waits until the window's geometry is ok, and gives it; what says in a failure what it should
// have become.
Geometry WaitForGeometry(App& app, const std::function<bool(const Geometry&)>& ok,
                         const std::string& what,
                         std::chrono::milliseconds within = std::chrono::seconds(5));

// The key codes of the output lines [from, to), one decimal code a line.
std::vector<int> Codes(const std::vector<std::string>& lines, std::size_t from, std::size_t to);

// The codes of the digits 0 to 9.
std::vector<int> Digits();

enum class Send { Keys, Text };

struct KeyCase {
    std::string keys; // xdotool key names, or the text to type
    std::vector<int> codes;
    Send how = Send::Keys;
};

// Keys that give the same codes in every window: the arrows and the keys beside them, the
// function keys, ENTER, BACKSPACE, TAB, the space and S.
const std::vector<KeyCase>& CommonKeys();

// Sends each case's keys followed by a marker key and expects exactly the case's codes before
// the marker's: a code delivered twice, or one too many, shows up between them. The program
// prints each code it reads on a line of its own.
void ExpectCodes(App& app, const std::vector<KeyCase>& cases,
                 std::chrono::milliseconds each = std::chrono::seconds(5));

struct HeldKey {
    std::string key;       // an xdotool key name
    std::vector<int> once; // the codes of one press
};

// Holds each key until the server's auto-repeat has repeated it a few times, then sends the
// marker key, and expects the codes before the marker's to be whole repeats of one press.
void ExpectHeldKeysRepeat(App& app, const std::vector<HeldKey>& keys,
                          std::chrono::milliseconds each = std::chrono::seconds(5));

// Holds the key down until the server has sent the window its press and auto-repeats, three
// presses in all, then lets it go: for a key whose repeats the program may ignore.
void HoldUntilRepeated(const XvfbSession& session, App& app, const std::string& key,
                       std::chrono::milliseconds within = std::chrono::seconds(5));

// Holds the key until the server has given exactly this many presses of it (its press and then
// its auto-repeats, slowed down so that the key is let go between two of them), then lets it go.
void HoldForPresses(const XvfbSession& session, App& app, const std::string& key, int presses,
                    std::chrono::milliseconds within = std::chrono::seconds(10));

// The table of key cases (tests/key_cases.txt).
std::vector<key_cases::KeyCase> KeyCases();

// Sends each case of the table as real key events on the session's layout and expects its codes.
// A held key stays down until the server's auto-repeat has repeated it at least three times
// (for one whose repeats give nothing, as another client watching the window sees): then its
// press's codes and whole repeats follow. The program prints each code it reads and ESC does
// not end it.
void ExpectKeyCases(const XvfbSession& session, App& app,
                    const std::vector<key_cases::KeyCase>& cases,
                    std::chrono::milliseconds each = std::chrono::seconds(5));

// Where the key cases' keys go, for a window that is not the X server's own (a Wayland
// compositor's client): how keys are sent, held and released, and the program that prints the
// codes. holdUntilRepeated holds a key until the display would have repeated it three times.
struct KeyTarget {
    std::function<void(const std::string&)> key; // xdotool key names, space-separated
    std::function<void(const std::string&)> keyDown;
    std::function<void(const std::string&)> keyUp;
    std::function<void(const std::string&)> holdUntilRepeated;
    Process* program = nullptr;
};

void ExpectKeyCases(KeyTarget& target, const std::vector<key_cases::KeyCase>& cases,
                    std::chrono::milliseconds each = std::chrono::seconds(5));

} // namespace e2e
