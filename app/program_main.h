// Start-up, the main loop and the task dispatch.
#pragma once

#include "platform/short_text.h"

// The program's entry: returns the exit code.
int ProgramMain();

void OpenGraphics();
void SelectFont();

// Writes "<resource>: <graphics error message>" on the console and ends with exit code 1.
[[noreturn]] void HaltOnGraphicsError(const ShortText<255>& resource);

// Draws one roll and runs the task it selects for the current mode (some rolls select none).
void DispatchTask();
