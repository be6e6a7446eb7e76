// libFuzzer target: the whole program on the headless backend, with the input's bytes as the
// key codes typed (from the front) and as the random numbers drawn (from the back). Every key
// wait checks the state's invariants; a broken one aborts, as a crash would.
#include "app/program_main.h"
#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "tools/driver/soak.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    headless::FreshRun();
    size_t front = 0;
    size_t back = size;
    headless::SetRandomHook([&](int16_t n) -> int16_t {
        if (back <= front || n <= 1)
            return 0;
        return static_cast<int16_t>(data[--back] % n);
    });
    headless::SetKeySource([&]() -> std::string {
        if (state.mode >= Decimal && state.mode <= Fractions && !InMenu()) {
            for (const std::string& broken : CheckInvariants(state.mode)) {
                std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
                std::abort();
            }
        }
        if (front >= back)
            return "";
        std::string press(1, static_cast<char>(data[front++]));
        if (press[0] == '\0' && front < back)
            press.push_back(static_cast<char>(data[front++]));
        return press;
    });
    // ESC in the menu ends it with 0; any other end is a fault.
    if (int code = headless::RunScripted(ProgramMain); code > 0) {
        std::fprintf(stderr, "the program ended with code %d\n", code);
        std::abort();
    }
    return 0;
}
