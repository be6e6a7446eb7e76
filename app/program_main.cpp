/*
 * Brings up the graphics, then alternates between the menu and a run of random tasks until the
 * menu asks to quit. The driver and the font are registered before they are opened and installed,
 * and the menu needs the resulting fontId. Tasks return nothing: they end a run by setting
 * leaveExercise in the shared state.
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

void HaltOnGraphicsError(const ShortText<255>& resource) {
    WriteConsoleLine(std::string(resource.view()) + ": " + GraphErrorMsg(GraphResult()));
    Halt(1);
}

void DispatchTask() {
    // The roll is 1 to 11 here: bar adjustment gets three of the eleven, and the three other tasks
    // get two each.
    if (state.mode == Fractions) {
        state.taskRoll = static_cast<int16_t>(Random(11) + 1);
        switch (state.taskRoll) {
        case 1:
        case 2:
        case 3:
            BarAdjustTask();
            break;
        case 6:
        case 7:
            PieAdjustTask();
            break;
        case 8:
        case 9:
            FractionPieTask();
            break;
        case 10:
        case 11:
            FractionBarTask();
            break;
        default: // 4 and 5: no task, the next pass follows at once
            break;
        }
        return;
    }
    // Here the roll is 1 to 9, and 8 and 9 reach the default, so pie estimates get two of nine
    // like the other two-roll tasks.
    state.taskRoll = static_cast<int16_t>(Random(9) + 1);
    switch (state.taskRoll) {
    case 1:
    case 2:
    case 3:
        BarAdjustTask();
        break;
    case 4:
    case 5:
        BarEstimateTask();
        break;
    case 6:
    case 7:
        PieAdjustTask();
        break;
    default:
        PieEstimateTask();
        break;
    }
}

int ProgramMain() {
    if (RegisterBGIdriver(EgaVgaDriver, EgaVgaDriverSize) < 0)
        HaltOnGraphicsError("EGA/VGA");
    if (RegisterBGIfont(LittFont, LittFontSize) < 0)
        HaltOnGraphicsError("Litt");
    OpenGraphics();
    SelectFont();
    Randomize();
    // The index is also the ExerciseMode value that ShowMenu stores in mode, so reordering these
    // texts would change which exercise each one starts.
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
        // Both totals restart with each menu choice, so results of one exercise do not carry over
        // into the next.
        state.attempts = 0;
        state.deviationSum = 0;
        if (state.quitProgram)
            break;
        state.leaveExercise = false;
        for (state.counter = 1; state.counter <= 40; ++state.counter)
            state.history[state.counter] = " ";
        // leaveExercise is tested only after a task has returned, so at least one pass runs and a
        // task must end by itself once it sets the flag.
        do {
            DrawTaskFrame();
            DispatchTask();
        } while (!state.leaveExercise);
    }
    CloseGraph();
    return 0;
}
