/*
 * Starts the graphics, then runs two nested loops: the outer one shows the menu and resets the
 * score, the inner one repaints the frame and rolls a task until leaveExercise is set. Menu, loops
 * and tasks share the one state record, so both loop flags are cleared before the code that may
 * set them. Quitting from the menu returns 0, while a failed registration ends the run with code
 * 1.
 */
#include "app/program_main.h"

#include "app/exercise_screen.h"
#include "app/menu.h"
#include "app/program_state.h"
#include "assets/resources.h"
#include "exercises/bar_adjust_task.h"
#include "exercises/estimate_tasks.h"
#include "exercises/fraction_tasks.h"
#include "exercises/pie_adjust_task.h"
#include "platform/console.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/random.h"

#include <string>

void OpenGraphics() {
    state.graphDriver = 9; // VGA
    state.graphMode = 2;   // 640x480, 16 colours
    InitGraph(state.graphDriver, state.graphMode, "");
}

void SelectFont() {
    state.fontId = InstallUserFont("litt");
    SetTextStyle(state.fontId, HorizDir, 5);
}

// Takes the failure code from GraphResult, so it has to run straight after the failed call, before
// another graphics call replaces that code.
void HaltOnGraphicsError(const ShortText<255>& resource) {
    WriteConsoleLine(std::string(resource.view()) + ": " + GraphErrorMsg(GraphResult()));
    Halt(1);
}

namespace {

enum class Task { None, BarAdjust, BarEstimate, PieAdjust, PieEstimate, FractionPie, FractionBar };

// The task of each roll, by kind of practice: decimal numbers and percentages roll 1 to 9,
// fractions 1 to 11. A fraction's 4 and 5 have no task: the next pass follows at once.
constexpr Task kDecimalOrPercentTasks[10] = {
    Task::None,        Task::BarAdjust, Task::BarAdjust, Task::BarAdjust,   Task::BarEstimate,
    Task::BarEstimate, Task::PieAdjust, Task::PieAdjust, Task::PieEstimate, Task::PieEstimate,
};
constexpr Task kFractionTasks[12] = {
    Task::None,        Task::BarAdjust,   Task::BarAdjust,   Task::BarAdjust,
    Task::None,        Task::None,        Task::PieAdjust,   Task::PieAdjust,
    Task::FractionPie, Task::FractionPie, Task::FractionBar, Task::FractionBar,
};

} // namespace

void DispatchTask() {
    const bool fractions = state.mode == Fractions;
    // Random(n) yields 0 to n - 1, so the added 1 gives exactly the used indexes of the tables,
    // whose entry 0 is a filler. In fractions, for example, a 7 from Random becomes roll 8, a
    // FractionPie.
    state.taskRoll = static_cast<int16_t>(Random(fractions ? 11 : 9) + 1);
    // Called directly, not through a pointer: the page's build makes only direct calls ready to
    // wait for a key.
    switch (fractions ? kFractionTasks[state.taskRoll] : kDecimalOrPercentTasks[state.taskRoll]) {
    case Task::BarAdjust:
        BarAdjustTask();
        break;
    case Task::BarEstimate:
        BarEstimateTask();
        break;
    case Task::PieAdjust:
        PieAdjustTask();
        break;
    case Task::PieEstimate:
        PieEstimateTask();
        break;
    case Task::FractionPie:
        FractionPieTask();
        break;
    case Task::FractionBar:
        FractionBarTask();
        break;
    case Task::None:
        break;
    }
}

int ProgramMain() {
    // The driver and the font are registered before OpenGraphics and SelectFont, which need them.
    // A negative result means failure.
    if (RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize) < 0)
        HaltOnGraphicsError("EGA/VGA");
    if (RegisterBGIfont(LittFont, LittFontSize) < 0)
        HaltOnGraphicsError("Litt");
    OpenGraphics();
    SelectFont();
    Randomize();
    // Items 1 to 4 stand in the order of the ExerciseMode values, Decimal to Quit.
    state.menuItems[1] = "Desetinné číslo"_k;
    state.menuItems[2] = "Procenta"_k;
    state.menuItems[3] = "Zlomky"_k;
    state.menuItems[4] = "Konec (<ESC>)"_k;
    SetFillStyle(SolidFill, 7);
    Bar(0, 0, 640, 480);

    for (;;) {
        state.quitProgram = false;
        ShowMenu();
        DrawExerciseScreen();
        state.attempts = 0;
        state.deviationSum = 0;
        if (state.quitProgram)
            break;
        state.leaveExercise = false;
        // These are the bounds of history itself: an index of 0 or 41 would abort the program.
        for (state.counter = 1; state.counter <= 40; ++state.counter)
            state.history[state.counter] = " ";
        do {
            DrawTaskFrame();
            DispatchTask();
        } while (!state.leaveExercise);
    }
    CloseGraph();
    return 0;
}
