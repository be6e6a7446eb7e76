/*
 * Reads the expected picture placements and key codes from tables, drives a window with real key
 * events, and compares the screen and the program's output with them. The picture checks turn a
 * frame file into colours and hold a screenshot against them pixel by pixel. The key checks share
 * one scheme: they count the output lines already there, send keys, send an x as a marker, and
 * take the codes printed in between. That count, `seen`, moves past the marker after a successful
 * read, so cases must run one after another on the same program. Keys whose repeats print nothing
 * are watched through xev instead.
 */
#include "tests/e2e/window_checks.h"

#include "platform/palette.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

std::vector<ScreenCase> FitPictureCases() {
    std::ifstream in(ODHAD_FIT_CASES);
    if (!in)
        throw Failure(std::string("cannot read ") + ODHAD_FIT_CASES);
    std::vector<ScreenCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // A row is seven numbers: width, height, scale, then the picture's x, y, width and height.
        // With fewer, the stream fails and the row is refused below; anything after the seventh is
        // ignored.
        std::istringstream row(line);
        ScreenCase c{};
        row >> c.width >> c.height >> c.scale >> c.picture.x >> c.picture.y >> c.picture.width >>
            c.picture.height;
        if (!row)
            throw Failure(std::string("unreadable row in ") + ODHAD_FIT_CASES + ": " + line);
        cases.push_back(c);
    }
    return cases;
}

std::vector<ScreenCase> ScreenCases(const std::vector<std::pair<int, int>>& sizes) {
    const std::vector<ScreenCase> table = FitPictureCases();
    std::vector<ScreenCase> cases;
    for (const auto& size : sizes) {
        // Not a structured binding: clang 14 cannot capture one in the lambda.
        const int width = size.first;
        const int height = size.second;
        // The first matching row wins if the table holds a size twice.
        auto row = std::find_if(table.begin(), table.end(), [&](const ScreenCase& c) {
            return c.width == width && c.height == height;
        });
        if (row == table.end())
            throw Failure("no row for " + std::to_string(width) + "x" + std::to_string(height) +
                          " in " + ODHAD_FIT_CASES);
        // One row goes in for each size asked for, so the result is as long as `sizes` and a
        // repeated size gives a repeated row.
        cases.push_back(*row);
    }
    return cases;
}

ScreenCase ScreenCaseOf(int width, int height) {
    // The list has exactly one row here, since a size without a row throws before front() is
    // reached.
    return ScreenCases({{width, height}}).front();
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

std::string ProbeFrameFile(const TempDir& dir) {
    return dir.File("frame");
}

std::vector<uint8_t> ReadFrame(const TempDir& dir) {
    // A file that cannot be opened reads as no bytes at all and is reported by the size check
    // below as having 0 bytes.
    std::ifstream in(ProbeFrameFile(dir), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::vector<uint8_t> frame((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (frame.size() != static_cast<std::size_t>(PictureWidth) * PictureHeight)
        throw Failure("the probe's frame file has " + std::to_string(frame.size()) + " bytes");
    // Indices beyond the palette's would read past it in Colours.
    if (std::any_of(frame.begin(), frame.end(), [](uint8_t c) { return c >= 16; }))
        throw Failure("the probe's frame file holds a colour outside the palette");
    return frame;
}

bool ProbeShown(const TempDir& dir, const Screenshot& shot) {
    // The file is looked for first, so a white corner on the screen does not count until the probe
    // has written its frame.
    return std::filesystem::exists(ProbeFrameFile(dir)) && shot.At(0, 0) == 0xFFFFFF;
}

std::string Hex(uint32_t rgb) {
    // The mask leaves at most six digits, which with the ending zero take 7 of the 9 bytes. Short
    // values are padded: 0xAA gives "0000AA".
    char text[9];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

// The indices are not checked here. A frame must hold values below 16, which ReadFrame makes sure
// of.
std::vector<uint32_t> Colours(const std::vector<uint8_t>& frame) {
    std::vector<uint32_t> picture;
    picture.reserve(frame.size());
    for (uint8_t index : frame)
        picture.push_back(kPalette[index]);
    return picture;
}

::testing::AssertionResult ShowsExactly(const Screenshot& shot, const PictureFit& fit,
                                        const std::vector<uint32_t>& picture,
                                        const Geometry& area) {
    // The far edges are exclusive: an area 640 wide at x 0 fits a screen 640 wide, at x 1 it does
    // not. The check comes first because the loops below read the screenshot at every pixel of the
    // area.
    if (area.x < 0 || area.y < 0 || area.x + area.width > shot.Width() ||
        area.y + area.height > shot.Height())
        return ::testing::AssertionFailure()
               << "the area " << area.width << "x" << area.height << " at " << area.x << ","
               << area.y << " is not all on the screen";
    const std::set<uint32_t> palette(std::begin(kPalette), std::end(kPalette));
    const Geometry bounds = fit.Bounds();
    long wrong = 0;
    // Counted apart from `wrong` to tell the kinds of failure apart: blended pixels have colours
    // outside the palette, while a shifted picture differs in colours that are in it.
    long foreign = 0;
    std::ostringstream first;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            // Black, which stays the expected colour for a pixel outside the picture's bounds.
            uint32_t want = 0;
            // Each screen pixel shows the picture pixel under its middle: at a whole-number scale
            // a square block of it.
            if (x >= bounds.x && x < bounds.x + bounds.width && y >= bounds.y &&
                y < bounds.y + bounds.height) {
                // With bounds 1280 wide and a picture of 640, offsets 2 and 3 give 2.5 * 640 /
                // 1280 = 1.25 and 1.75, both cut to picture column 1. The last offset, 1279, gives
                // 639.75 and so column 639, still inside the row.
                const auto px =
                    static_cast<std::size_t>((x - bounds.x + 0.5) * PictureWidth / bounds.width);
                const auto py =
                    static_cast<std::size_t>((y - bounds.y + 0.5) * PictureHeight / bounds.height);
                want = picture[py * PictureWidth + px];
            }
            uint32_t got = shot.At(x, y);
            if (!palette.contains(got))
                ++foreign;
            // `wrong` goes up for every differing pixel, as the comparison on its left is
            // evaluated first, but only the first five are written out.
            if (got != want && wrong++ < 5)
                first << "\n  screen " << x << "," << y << ": " << Hex(got) << ", expected "
                      << Hex(want);
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, " << foreign
                                         << " of them in no palette colour; first:" << first.str();
}

::testing::AssertionResult Crisp(const Screenshot& shot) {
    // This looks at colours alone and stops at the first foreign one. A sharp picture in the wrong
    // place passes, so where it stands is for ShowsExactly to check.
    const std::set<uint32_t> palette(std::begin(kPalette), std::end(kPalette));
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (!palette.contains(shot.At(x, y)))
                return ::testing::AssertionFailure() << "blended colour at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

Geometry WaitForGeometry(App& app, const std::function<bool(const Geometry&)>& ok,
                         const std::string& what, std::chrono::milliseconds within) {
    Geometry g;
    auto deadline = std::chrono::steady_clock::now() + within;
    // The geometry is read and tested before the deadline is looked at, so even a zero wait makes
    // one attempt. `g` keeps the last reading for the failure message and the result.
    while (!ok(g = app.WindowGeometry())) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw Failure("the window did not become " + what + "; it is " +
                          std::to_string(g.width) + "x" + std::to_string(g.height) + " at " +
                          std::to_string(g.x) + "," + std::to_string(g.y));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return g;
}

// `to` must not exceed the number of lines, as the index is not checked. A line that does not
// begin with a number makes std::stoi throw.
std::vector<int> Codes(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::vector<int> codes;
    for (std::size_t i = from; i < to; ++i)
        codes.push_back(std::stoi(lines[i]));
    return codes;
}

std::vector<int> Digits() {
    std::vector<int> codes;
    for (int c = '0'; c <= '9'; ++c)
        codes.push_back(c);
    return codes;
}

const std::vector<KeyCase>& CommonKeys() {
    // Many of these keys give two codes, a 0 and then the key's own: Down is 0, 80. The F1 to F10
    // entry sends ten keys in one go and expects their twenty codes in order. S and shift+s must
    // both give 83.
    static const std::vector<KeyCase> keys = {
        {"Down", {0, 80}},
        {"Up", {0, 72}},
        {"Left", {0, 75}},
        {"Right", {0, 77}},
        {"Delete", {0, 83}},
        {"Home", {0, 71}},
        {"End", {0, 79}},
        {"Prior", {0, 73}},
        {"Next", {0, 81}},
        {"Insert", {0, 82}},
        {"F1 F2 F3 F4 F5 F6 F7 F8 F9 F10",
         {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
        {"F12", {0, 134}},
        {"Return", {13}},
        {"KP_Enter", {13}},
        {"BackSpace", {8}},
        {"Tab", {9}},
        {"space", {32}},
        {"S", {83}},
        {"s", {115}},
        {"shift+s", {83}},
    };
    return keys;
}

namespace {

// The codes the probe printed from line `seen` on, up to the code of an x sent after the keys
// (and `seen` past it): all that the keys gave, once the program has read them.
std::vector<int> CodesUpToMarker(const std::function<void(const std::string&)>& key,
                                 Process& program, std::size_t& seen,
                                 std::chrono::milliseconds within, const std::string& what) {
    // The marker's code is 120. A case whose own codes hold 120 cannot be read this way, since the
    // search would end there.
    constexpr int kMarker = 'x';
    // Sent after the case's keys, so that once its code is printed the program has read everything
    // before it. This also bounds the wait for a key that should give no codes.
    key("x");
    std::vector<int> got;
    program.WaitForStdout(
        [&](const std::string& out) {
            auto lines = CompleteLines(out);
            for (std::size_t i = seen; i < lines.size(); ++i)
                if (std::stoi(lines[i]) == kMarker) {
                    got = Codes(lines, seen, i);
                    seen = i + 1;
                    return true;
                }
            return false;
        },
        within, what);
    return got;
}

std::vector<int> CodesUpToMarker(App& app, std::size_t& seen, std::chrono::milliseconds within,
                                 const std::string& what) {
    return CodesUpToMarker([&](const std::string& keys) { app.Key(keys); }, app.Proc(), seen,
                           within, what);
}

} // namespace

void ExpectCodes(App& app, const std::vector<KeyCase>& cases, std::chrono::milliseconds each) {
    // Lines printed before this point, whatever they are, stay out of the first case.
    std::size_t seen = CompleteLines(app.Proc().Stdout()).size();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        if (c.how == Send::Keys)
            app.Key(c.keys);
        else
            app.Type(c.keys);
        // A mismatch does not stop the loop: `seen` is already past this case's marker, so the
        // next case starts from its own codes.
        EXPECT_EQ(CodesUpToMarker(app, seen, each, "the codes of \"" + c.keys + "\""), c.codes);
    }
}

// `once` must not be empty, because its size is the divisor below.
void ExpectHeldKeysRepeat(App& app, const std::vector<HeldKey>& keys,
                          std::chrono::milliseconds each) {
    std::size_t seen = CompleteLines(app.Proc().Stdout()).size();
    for (const HeldKey& held : keys) {
        SCOPED_TRACE(held.key);
        const std::vector<int>& once = held.once;
        app.KeyDown(held.key);
        app.Proc().WaitForStdout(
            [&](const std::string& out) {
                // For a key of codes 0, 80 this waits for 6 new lines. `seen` is not moved, so the
                // same lines are read again as codes after the release.
                return CompleteLines(out).size() >= seen + 3 * once.size();
            },
            each, "repeats of " + held.key);
        app.KeyUp(held.key);
        // The key is up by now, so no further repeat can come after the marker and be taken for
        // the next key's.
        const std::vector<int> got = CodesUpToMarker(app, seen, each, "the marker key");
        ASSERT_GE(got.size(), 3 * once.size());
        // For a key of two codes, 8 codes are four presses, while 7 mean that one was lost or
        // doubled. ASSERT leaves the function, so the remaining keys are not tried.
        ASSERT_EQ(got.size() % once.size(), 0u);
        for (std::size_t i = 0; i < got.size(); i += once.size())
            EXPECT_EQ(std::vector<int>(got.begin() + i, got.begin() + i + once.size()), once);
    }
}

std::vector<key_cases::KeyCase> KeyCases() {
    return key_cases::Read(ODHAD_KEY_CASES);
}

namespace {

// xdotool's name of a key by its place, on a layout: the X key symbol that the layout puts there.
std::string XKeyName(const key_cases::KeyCase& c) {
    // Places whose symbol is taken to be the same on both layouts. They are looked up first,
    // before the patterns for letters, digits and function keys.
    static const std::map<std::string, std::string> named = {
        {"Enter", "Return"},     {"NumpadEnter", "KP_Enter"},
        {"Escape", "Escape"},    {"Backspace", "BackSpace"},
        {"Tab", "Tab"},          {"ArrowUp", "Up"},
        {"ArrowDown", "Down"},   {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"}, {"Delete", "Delete"},
        {"Home", "Home"},        {"End", "End"},
        {"PageUp", "Prior"},     {"PageDown", "Next"},
        {"Insert", "Insert"},    {"Space", "space"},
        {"Comma", "comma"},      {"Period", "period"},
    };
    static const std::map<std::string, std::map<std::string, std::string>> byLayout = {
        {"us", {{"Slash", "slash"}, {"Semicolon", "semicolon"}, {"BracketLeft", "bracketleft"}}},
        {"cz", {{"Slash", "minus"}, {"Semicolon", "uring"}, {"BracketLeft", "uacute"}}},
    };
    // Indexed by the digit in the place's name, so 0 comes first although its key is at the end of
    // the row. Digit2 is "2" on us and "ecaron" on cz. A layout missing here makes at() throw.
    static const std::map<std::string, std::vector<std::string>> numberRow = {
        {"us", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"cz",
         {"eacute", "plus", "ecaron", "scaron", "ccaron", "rcaron", "zcaron", "yacute", "aacute",
          "iacute"}},
    };
    std::string name;
    if (auto it = named.find(c.place); it != named.end())
        name = it->second;
    else if (c.place.size() == 4 && c.place.starts_with("Key"))
        name = std::string(1, static_cast<char>(std::tolower(c.place[3])));
    else if (c.place.size() == 6 && c.place.starts_with("Digit"))
        name = numberRow.at(c.layout).at(static_cast<std::size_t>(c.place[5] - '0'));
    else if (c.place.size() >= 2 && c.place[0] == 'F' && std::isdigit(c.place[1]))
        name = c.place;
    else if (auto row = byLayout.at(c.layout).find(c.place); row != byLayout.at(c.layout).end())
        name = row->second;
    else
        throw std::runtime_error("no X key for " + c.place);
    return name;
}

// xdotool's names of the case's modifier keys.
std::vector<std::string> XModifiers(const key_cases::KeyCase& c) {
    // The order is fixed, whatever the order in the case. The caller both joins these names into
    // one chord and presses them one by one.
    std::vector<std::string> names;
    for (const char* modifier : {"shift", "ctrl", "alt"})
        if (c.Has(modifier))
            names.push_back(modifier);
    if (c.Has("altgr"))
        names.push_back("ISO_Level3_Shift");
    if (c.Has("logo"))
        names.push_back("super");
    return names;
}

} // namespace

void HoldUntilRepeated(const XvfbSession& session, App& app, const std::string& key,
                       std::chrono::milliseconds within) {
    // Another client that watches the window's key presses sees them as the program gets them.
    Process watcher = Process::Spawn({"xev", "-id", app.Window(), "-event", "keyboard"},
                                     {{{"DISPLAY", session.Display()}}, "", -1});
    // Presses that come before xev is listening are not counted, but the repeats go on until it
    // has reported three.
    app.KeyDown(key);
    try {
        watcher.WaitForStdout(
            [&](const std::string& out) {
                int presses = 0;
                for (auto at = out.find("KeyPress event"); at != std::string::npos;
                     at = out.find("KeyPress event", at + 1))
                    ++presses;
                return presses >= 3;
            },
            within, "the server to repeat " + key);
    } catch (...) {
        // The key must go up on failure too, or the server would keep repeating it into whatever
        // runs next.
        app.KeyUp(key);
        throw;
    }
    app.KeyUp(key);
}

namespace {

// The presses (or releases) of a key that xev reported, by the key symbol's name.
int Reported(const std::string& out, const std::string& event, const std::string& key) {
    // xev ends each event with a blank line and names the symbol as in "(keysym 0xffe1, Shift_L)".
    // Matching the comma before and the bracket after the name keeps F1 from matching F12. The
    // last event may still be incomplete; it is searched as far as it goes, and a later call
    // counts afresh from the start.
    int count = 0;
    std::size_t at = 0;
    while ((at = out.find(event + " event", at)) != std::string::npos) {
        const std::size_t end = out.find("\n\n", at);
        if (out.substr(at, end == std::string::npos ? std::string::npos : end - at)
                .find(", " + key + ")") != std::string::npos)
            ++count;
        at = end == std::string::npos ? out.size() : end;
    }
    return count;
}

} // namespace

void HoldForPresses(const XvfbSession& session, App& app, const std::string& key, int presses,
                    std::chrono::milliseconds within) {
    // Repeats half a second apart: time enough to let go between two of them on a busy
    // machine.
    session.Tool({"xset", "r", "rate", "400", "2"});
    Process watcher = Process::Spawn({"xev", "-id", app.Window(), "-event", "keyboard"},
                                     {{{"DISPLAY", session.Display()}}, "", -1});
    // Watching once it reports a key of no use to the program. A key before xev has asked for
    // the window's keys goes unreported, so another follows until one is.
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Waiting for the release rather than the press means that Shift is up again before the key
    // under test goes down.
    while (Reported(watcher.Stdout(), "KeyRelease", "Shift_L") == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            throw Failure("xev did not report the window's keys\n" + watcher.Report());
        app.Key("Shift_L");
        PollUntil([&] { return Reported(watcher.Stdout(), "KeyRelease", "Shift_L") > 0; }, Ms(500));
    }
    // The repeats start after 400 ms and then come twice a second. For three presses, they fall at
    // about 0, 400 and 900 ms, and the release has to arrive before the next at 1400.
    app.KeyDown(key);
    try {
        watcher.WaitForStdout(
            [&](const std::string& out) { return Reported(out, "KeyPress", key) >= presses; },
            within, "the server to repeat " + key);
    } catch (...) {
        app.KeyUp(key);
        throw;
    }
    app.KeyUp(key);
    // xev reports events in order, so once the release is there all the presses before it have
    // been reported too, and the count below is final.
    watcher.WaitForStdout(
        [&](const std::string& out) { return Reported(out, "KeyRelease", key) >= 1; }, within,
        "the release of " + key);
    const int got = Reported(watcher.Stdout(), "KeyPress", key);
    if (got != presses)
        throw Failure(key + " was pressed " + std::to_string(got) + " times, not " +
                      std::to_string(presses) + ": let go too late");
}

void ExpectKeyCases(const XvfbSession& session, App& app,
                    const std::vector<key_cases::KeyCase>& cases, std::chrono::milliseconds each) {
    // The lambdas hold references to this call's arguments, which is enough as the target is used
    // only until the call returns.
    KeyTarget target;
    target.key = [&](const std::string& keys) { app.Key(keys); };
    target.keyDown = [&](const std::string& key) { app.KeyDown(key); };
    target.keyUp = [&](const std::string& key) { app.KeyUp(key); };
    target.holdUntilRepeated = [&](const std::string& key) {
        HoldUntilRepeated(session, app, key, each);
    };
    target.program = &app.Proc();
    ExpectKeyCases(target, cases, each);
}

void ExpectKeyCases(KeyTarget& target, const std::vector<key_cases::KeyCase>& cases,
                    std::chrono::milliseconds each) {
    constexpr std::size_t kRepeats = 3;
    Process& program = *target.program;
    auto lines = [&] { return CompleteLines(program.Stdout()).size(); };
    std::size_t seen = lines();
    for (const key_cases::KeyCase& c : cases) {
        SCOPED_TRACE(c.Name());
        const std::vector<std::string> modifiers = XModifiers(c);
        std::string key;
        // A chord such as "shift+ctrl+F5". Held cases use it only in messages, since their keys
        // are pressed one at a time.
        for (const std::string& modifier : modifiers)
            key += modifier + "+";
        key += XKeyName(c);
        if (c.held) {
            // The modifiers go down first and up last: a repeat between the key's release and
            // theirs would be the key's without them.
            for (const std::string& modifier : modifiers)
                target.keyDown(modifier);
            // A key whose repeats print nothing gives no lines to wait for, so the wait has to be
            // on the display's side.
            if (c.repeat.empty()) {
                target.holdUntilRepeated(XKeyName(c));
            } else {
                target.keyDown(XKeyName(c));
                // The first press may give other codes than a repeat, so the two are counted
                // apart. With `seen` at 10, two codes for the press and two for a repeat, the wait
                // is for 10 + 2 + 3 * 2 = 18 lines.
                const std::size_t until = seen + c.press.size() + kRepeats * c.repeat.size();
                program.WaitForStdout(
                    [&](const std::string& out) { return CompleteLines(out).size() >= until; },
                    each, "the press and repeats of " + key);
                target.keyUp(XKeyName(c));
            }
            for (const std::string& modifier : modifiers)
                target.keyUp(modifier);
        } else {
            target.key(key);
        }
        // By now the modifiers are up as well. A marker sent with one still down could give a code
        // other than 120 and would not be found.
        const std::vector<int> got =
            CodesUpToMarker(target.key, program, seen, each, "the codes of " + key);
        if (!c.held) {
            EXPECT_EQ(got, c.press);
            continue;
        }
        // Needed before the slices below, which would otherwise run past the end of a short
        // result.
        ASSERT_GE(got.size(), c.press.size());
        EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + c.press.size()), c.press);
        std::vector<int> repeats(got.begin() + c.press.size(), got.end());
        // This case has to leave the loop here, as the remainder below would divide by zero.
        if (c.repeat.empty()) {
            EXPECT_EQ(repeats, std::vector<int>{}) << "its repeats count";
            continue;
        }
        EXPECT_GE(repeats.size(), kRepeats * c.repeat.size());
        ASSERT_EQ(repeats.size() % c.repeat.size(), 0u);
        // The remainder was zero, so every slice is a whole repeat. Each is compared by itself,
        // which shows the first one that went wrong instead of one long list.
        for (std::size_t i = 0; i < repeats.size(); i += c.repeat.size())
            EXPECT_EQ(std::vector<int>(repeats.begin() + i, repeats.begin() + i + c.repeat.size()),
                      c.repeat);
    }
}

} // namespace e2e
