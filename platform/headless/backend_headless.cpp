// Headless backend: no window; keys and random numbers come from a test's script.
#include "platform/headless/headless.h"

#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/graph_internal.h"
#include "platform/png.h"

#include <deque>
#include <stdexcept>
#include <string>

namespace {

// Keys wait here, apart from the keyboard ring, until a pump moves one across. KeyPressed
// therefore does not see them before the program has really waited.
std::deque<uint8_t> scriptedKeys;
std::deque<int16_t> scriptedRandoms;
std::function<int16_t(int16_t)> randomHook;
std::function<std::string()> keySource;
std::vector<int16_t> randomRequests;
std::string console;
int presents = 0;
DrawnRows lastDrawn;
std::function<void(const uint8_t*, const DrawnRows&)> presentHook;
bool failNextOpen = false;

// Random asks the script first, from the start of the program.
const bool randomsScripted = (SetRandomOverride(BackendRandomOverride), true);

} // namespace

bool BackendOpen() {
    if (failNextOpen) {
        failNextOpen = false;
        return false;
    }
    return true;
}

void BackendClose() {}

void BackendPresent(const uint8_t* framebuffer, const DrawnRows& drawn) {
    ++presents;
    lastDrawn = drawn;
    if (presentHook)
        presentHook(framebuffer, drawn);
}

void BackendPump(int timeoutMs) {
    // Scripted keys are typed while the program waits, never during a poll that does not wait:
    // the menu's discarding of waiting keys must not swallow them.
    if (timeoutMs == 0)
        return;
    // The source is asked only once the queue has run dry, and its answer goes through the same
    // queue. An empty answer leaves the queue empty and falls through to the throw.
    if (scriptedKeys.empty() && keySource)
        headless::ScriptKeys(keySource());
    // ReadKey loops until a code arrives, so returning here with nothing typed would keep it
    // spinning for good. The exception unwinds out of it to RunScripted.
    if (scriptedKeys.empty())
        throw headless::ScriptExhausted{};
    uint8_t code = scriptedKeys.front();
    scriptedKeys.pop_front();
    KeyboardPush(code);
    // Both codes of an extended key arrive in one pump: "\0P" pushes 0 and then 80, so the read
    // after the 0 finds its second code without another wait. A 0 that ends the script is pushed
    // alone.
    if (code == 0 && !scriptedKeys.empty()) {
        KeyboardPush(scriptedKeys.front());
        scriptedKeys.pop_front();
    }
}

void BackendHalt(int code) {
    // Throwing instead of exiting keeps the test process alive and stops the program at this very
    // call.
    throw headless::ProgramHalted{code};
}

void BackendConsoleLine(std::string_view line) {
    console.append(line);
    console.push_back('\n');
}

bool BackendRandomOverride(int16_t n, int16_t& value) {
    // Recorded before an answer is chosen, so requests left to the generator are listed too.
    randomRequests.push_back(n);
    if (!scriptedRandoms.empty()) {
        value = scriptedRandoms.front();
        scriptedRandoms.pop_front();
        // For n = 6 the script may hold 0..5. A 6 throws, already taken from the queue, and
        // RunScripted does not catch this exception, so a script out of step with the program
        // shows up at once.
        if (value < 0 || value >= n)
            throw std::logic_error("scripted random " + std::to_string(value) + " is not below " +
                                   std::to_string(n));
        return true;
    }
    if (randomHook) {
        value = randomHook(n);
        return true;
    }
    return false;
}

namespace headless {

void Reset() {
    ResetGraphState();
    KeyboardClear();
    scriptedKeys.clear();
    scriptedRandoms.clear();
    randomHook = nullptr;
    keySource = nullptr;
    randomRequests.clear();
    console.clear();
    presents = 0;
    lastDrawn = DrawnRows{};
    presentHook = nullptr;
    failNextOpen = false;
}

// These go straight into the ring, so a poll that does not wait finds them. Codes beyond the
// ring's free room are dropped.
void TypeAhead(std::string_view codes) {
    for (char c : codes)
        KeyboardPush(static_cast<uint8_t>(c));
}

void ScriptKeys(std::string_view codes) {
    for (char c : codes)
        scriptedKeys.push_back(static_cast<uint8_t>(c));
}

std::size_t KeysLeft() {
    return scriptedKeys.size();
}

void SetKeySource(std::function<std::string()> source) {
    keySource = std::move(source);
}

void ScriptRandoms(const std::vector<int16_t>& values) {
    scriptedRandoms.insert(scriptedRandoms.end(), values.begin(), values.end());
}

std::size_t RandomsLeft() {
    return scriptedRandoms.size();
}

void SetRandomHook(std::function<int16_t(int16_t)> hook) {
    randomHook = std::move(hook);
}

const std::vector<int16_t>& RandomRequests() {
    return randomRequests;
}

int RunScripted(int (*program)()) {
    try {
        return program();
    } catch (const ScriptExhausted&) {
        return -1;
    } catch (const ProgramHalted& halted) {
        return halted.code;
    }
}

void FailNextOpen() {
    failNextOpen = true;
}

std::string ConsoleOutput() {
    return console;
}

int PresentCount() {
    return presents;
}

const DrawnRows& LastPresentedRows() {
    return lastDrawn;
}

void SetPresentHook(std::function<void(const uint8_t*, const DrawnRows&)> hook) {
    presentHook = std::move(hook);
}

bool SavePng(const std::string& path) {
    return SavePng(path, Framebuffer());
}

bool SavePng(const std::string& path, const uint8_t* framebuffer) {
    return WritePng(path, framebuffer, ScreenWidth, ScreenHeight);
}

} // namespace headless
