// The drawing primitives against memset of the same bytes, on the headless backend.
// The comparisons that matter: Bar of the whole screen against MemsetScreen, and PieSlice of
// radius 200 against MemsetPieBox (its 401x401 bounding box, row by row in a 640-wide buffer).
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/headless/headless.h"
#include "tools/driver/program_driver.h"
#include "platform/keyboard.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void OpenScreen() {
    headless::FreshRun();
    headless::OpenScreen();
}

uint8_t buffer[ScreenHeight * ScreenWidth];

void BarFullScreen(benchmark::State& state) {
    OpenScreen();
    int16_t colour = 1;
    for (auto _ : state) {
        SetFillStyle(SolidFill, colour);
        Bar(0, 0, 639, 479);
        benchmark::ClobberMemory();
        colour = static_cast<int16_t>(colour % 15 + 1);
    }
    benchmark::DoNotOptimize(GetPixel(320, 240));
    state.SetBytesProcessed(int64_t(state.iterations()) * ScreenWidth * ScreenHeight);
}
BENCHMARK(BarFullScreen);

void MemsetScreen(benchmark::State& state) {
    int colour = 1;
    for (auto _ : state) {
        std::memset(buffer, colour, sizeof buffer);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        colour = colour % 15 + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ScreenWidth * ScreenHeight);
}
BENCHMARK(MemsetScreen);

// The outline colour differs from the fill, so both passes over each row run.
void PieSlice200(benchmark::State& state) {
    const int end = static_cast<int>(state.range(0));
    OpenScreen();
    SetColor(0);
    SetFillStyle(SolidFill, 15);
    for (auto _ : state) {
        PieSlice(320, 240, 0, end, 200);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(GetPixel(320, 240));
}
BENCHMARK(PieSlice200)->Arg(360)->Arg(233);

void MemsetPieBox(benchmark::State& state) {
    int colour = 1;
    for (auto _ : state) {
        for (int y = 40; y <= 440; ++y)
            std::memset(&buffer[y * ScreenWidth + 120], colour, 401);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        colour = colour % 15 + 1;
    }
}
BENCHMARK(MemsetPieBox);

void OutTextLine(benchmark::State& state) {
    OpenScreen();
    RegisterBGIfont(LittFont, LittFontSize);
    const int16_t font = InstallUserFont("litt");
    SetTextStyle(font, HorizDir, 5);
    SetColor(1);
    const std::string line = "Kolik procent kruhu je vybarveno?  "; // 35 characters
    for (auto _ : state) {
        OutTextXY(10, 200, line);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(GetPixel(12, 210));
}
BENCHMARK(OutTextLine);

void KeyPressedWithAKeyWaiting(benchmark::State& state) {
    OpenScreen();
    headless::TypeAhead("a");
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyPressed());
}
BENCHMARK(KeyPressedWithAKeyWaiting);

} // namespace

BENCHMARK_MAIN();
