// The whole program on the headless backend: 10,000 scored attempts in percent practice,
// every task as it comes, answered at once, and the time one attempt takes.
#include "app/program_main.h"
#include "app/program_state.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "tools/driver/soak.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Plays `attempts` attempts: ENTER in adjustment tasks, "42" ENTER in typed ones, a key on
// every results screen.
void PlayAttempts(int16_t mode, int attempts, uint64_t seed) {
    headless::FreshRun();
    std::mt19937_64 rng(seed);
    headless::SetRandomHook([&rng](int16_t n) -> int16_t {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(0, n - 1)(rng));
    });
    int scored = 0;
    int16_t last = 0;
    headless::SetKeySource([&]() -> std::string {
        if (InMenu())
            return mode == Decimal   ? "\r"
                   : mode == Percent ? std::string("\0P\r", 3)
                                     : std::string("\0P\0P\r", 5);
        if (state.attempts != last) {
            scored += state.attempts > last ? state.attempts - last : 0;
            last = state.attempts;
            return scored >= attempts ? "" : "x"; // on the results: next task
        }
        if (GetPixel(441, 7) == 0 || GetPixel(281, 7) == 0 || GetPixel(311, 7) == 0)
            return "4\r"; // an answer field
        return "\r";
    });
    headless::RunScripted(ProgramMain);
    headless::SetKeySource(nullptr);
    headless::SetRandomHook(nullptr);
}

void BM_TenThousandAttempts(benchmark::State& st) {
    const int16_t mode = static_cast<int16_t>(st.range(0));
    for (auto _ : st)
        PlayAttempts(mode, 10000, 42);
    st.SetItemsProcessed(st.iterations() * 10000);
    st.SetLabel(mode == Decimal ? "decimal" : mode == Percent ? "percent" : "fractions");
}
BENCHMARK(BM_TenThousandAttempts)
    ->Arg(Decimal)
    ->Arg(Percent)
    ->Arg(Fractions)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
