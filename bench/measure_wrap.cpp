// Timing probes for the window benchmarks, linked into a measured copy of the program with
//   -Wl,--wrap=<KeyboardPush>,--wrap=<BackendPresent>
// so that the program's own code is untouched. At exit it writes to standard error:
//   first-present-ns <CLOCK_MONOTONIC time of the first frame on the screen>
//   key-to-present-us <one figure per key: from the code's arrival to the next frame shown>
//   present-us <one figure per present: the backend's conversion and present alone>
#include "platform/backend.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// The mangled names of KeyboardPush(uint8_t) and BackendPresent(const uint8_t*, const DrawnRows&).
extern "C" void __real__Z12KeyboardPushh(uint8_t code);
extern "C" void __real__Z14BackendPresentPKhRK9DrawnRows(const uint8_t* framebuffer,
                                                         const DrawnRows& drawn);

namespace {

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t firstPresent = 0;
std::vector<int64_t> pending;                               // arrival times of codes not yet shown
std::vector<int64_t>* latencies = new std::vector<int64_t>; // kept alive until the report
std::vector<int64_t>* presents = new std::vector<int64_t>;

void Report() {
    std::fprintf(stderr, "first-present-ns %lld\n", static_cast<long long>(firstPresent));
    for (int64_t us : *latencies)
        std::fprintf(stderr, "key-to-present-us %lld\n", static_cast<long long>(us));
    for (int64_t us : *presents)
        std::fprintf(stderr, "present-us %lld\n", static_cast<long long>(us));
}

} // namespace

extern "C" void __wrap__Z12KeyboardPushh(uint8_t code) {
    pending.push_back(Now());
    __real__Z12KeyboardPushh(code);
}

extern "C" void __wrap__Z14BackendPresentPKhRK9DrawnRows(const uint8_t* framebuffer,
                                                         const DrawnRows& drawn) {
    int64_t start = Now();
    __real__Z14BackendPresentPKhRK9DrawnRows(framebuffer, drawn);
    int64_t now = Now();
    presents->push_back((now - start) / 1000);
    if (firstPresent == 0) {
        firstPresent = now;
        std::atexit(Report);
    }
    for (int64_t t : pending)
        latencies->push_back((now - t) / 1000);
    pending.clear();
}
