// A tiny program on the window backend for its tests: it draws a fixed picture, then prints every
// key code it reads, one decimal number a line, until ESC.
//
//     window_probe [frame-file [--every-key]]
//
// With a frame file it also writes the drawn 640x480 colour numbers there before reading keys, so
// a test can compare the screen with what was drawn. With --every-key ESC does not end it either:
// closing the window does.
#include "assets/resources.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/keyboard.h"

#include <cstdio>
#include <cstring>

namespace {

void DrawPattern() {
    // All 16 colours side by side.
    for (int c = 0; c < 16; ++c) {
        SetFillStyle(SolidFill, static_cast<int16_t>(c));
        Bar(c * 40, 16, c * 40 + 39, 95);
    }
    // Single-pixel detail: any blending or offset in the scaling shows up here.
    for (int y = 110; y < 190; ++y)
        for (int x = 16; x < 96; ++x)
            PutPixel(x, y, (x + y) % 2 == 0 ? 15 : 1);
    for (int x = 110; x < 190; x += 3)
        PutPixel(x, 150, 14);
    // Distinct corners catch a mirrored or shifted picture.
    PutPixel(0, 0, 15);
    PutPixel(639, 0, 12);
    PutPixel(0, 479, 10);
    PutPixel(639, 479, 9);

    SetColor(4);
    SetFillStyle(SolidFill, 14);
    PieSlice(320, 320, 30, 250, 100);
    SetColor(13);
    Line(20, 460, 620, 220);

    SetTextStyle(InstallUserFont("litt"), HorizDir, 5);
    SetColor(15);
    OutTextXY(440, 120, "Odhad: žluťoučký kůň"_k);
}

bool WriteFrame(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(Framebuffer(), 1, ScreenWidth * ScreenHeight, file) ==
              static_cast<std::size_t>(ScreenWidth * ScreenHeight);
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize);
    RegisterBGIfont(LittFont, LittFontSize);
    int16_t driver = 9;
    int16_t mode = 2;
    InitGraph(driver, mode, "");
    DrawPattern();
    if (argc > 1 && !WriteFrame(argv[1])) {
        std::perror(argv[1]);
        CloseGraph();
        return 2;
    }
    const bool everyKey = argc > 2 && std::strcmp(argv[2], "--every-key") == 0;
    for (;;) {
        uint8_t code = ReadKey();
        std::printf("%d\n", code);
        std::fflush(stdout);
        if (code == keys::Esc && !everyKey)
            break;
    }
    CloseGraph();
    return 0;
}
